#include "platform/msgbox.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>
#include <atomic>
#include <mutex>

#include "platform/diag.h"

namespace platform {
namespace {

std::mutex g_mutex;
BoxAnswerer g_answerer;
std::atomic<bool> g_unattended{false};

// The answer of a box closed without a choice (its close box or Escape).
int DismissedAnswer(unsigned type) {
  switch (type & 0x0F) {
    case MB_OK: return IDOK;
    case MB_YESNO: return IDNO;
    default: return IDCANCEL;
  }
}

int ShowQtBox(const BoxRequest& r) {
  QMessageBox box(r.owner);
  box.setWindowTitle(r.caption.isEmpty() ? QApplication::applicationDisplayName() : r.caption);
  box.setText(r.text);
  switch (r.type & 0xF0) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  switch (r.type & 0x0F) {
    case MB_OKCANCEL: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case MB_YESNOCANCEL: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel); break;
    case MB_YESNO: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    default: box.setStandardButtons(QMessageBox::Ok); break;
  }
  switch (box.exec()) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    default: return DismissedAnswer(r.type);
  }
}

}  // namespace

void AnswerBoxesUnattended() { g_unattended = true; }
void ResetBoxesUnattendedForTests() { g_unattended = false; }

int MessageBox(QWidget* owner, const QString& text, const QString& caption, unsigned type) {
  if (g_unattended) {
    Diag(1, text);
    return DismissedAnswer(type);
  }
  BoxRequest request{owner, text, caption, type};
  BoxAnswerer answerer;
  {
    std::lock_guard lock(g_mutex);
    answerer = g_answerer;
  }
  if (answerer) return answerer(request);
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return IDCANCEL;
  if (QThread::currentThread() == app->thread()) return ShowQtBox(request);
  // A worker's box has no owner and is shown by the user-interface thread while the worker waits.
  request.owner = nullptr;
  int answer = IDCANCEL;
  QMetaObject::invokeMethod(app, [&] { answer = ShowQtBox(request); }, Qt::BlockingQueuedConnection);
  return answer;
}

void InstallBoxAnswerer(BoxAnswerer answerer) {
  std::lock_guard lock(g_mutex);
  g_answerer = std::move(answerer);
}

}  // namespace platform
