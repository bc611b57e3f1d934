#include "platform/msgbox.h"

#include <QCoreApplication>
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
std::atomic<BoxShower> g_shower{nullptr};

}  // namespace

int DismissedAnswer(unsigned type) {
  switch (type & 0x0F) {
    case MB_OK: return IDOK;
    case MB_YESNO: return IDNO;
    default: return IDCANCEL;
  }
}

void InstallBoxShower(BoxShower shower) { g_shower = shower; }

void AnswerBoxesUnattended() { g_unattended = true; }
void ResetBoxesUnattendedForTests() { g_unattended = false; }

int MessageBox(QObject* owner, const QString& text, const QString& caption, unsigned type) {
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
  const BoxShower shower = g_shower;
  if (!shower) {
    Diag(1, text);
    return DismissedAnswer(type);
  }
  if (QThread::currentThread() == app->thread()) return shower(request);
  // A worker's box has no owner and is shown by the user-interface thread while the worker waits.
  request.owner = nullptr;
  int answer = IDCANCEL;
  QMetaObject::invokeMethod(app, [&] { answer = shower(request); }, Qt::BlockingQueuedConnection);
  return answer;
}

void ShowBoxes(const QStringList& texts) {
  for (const QString& text : texts) MessageBox(nullptr, text, QString(), MB_OK);
}

void InstallBoxAnswerer(BoxAnswerer answerer) {
  std::lock_guard lock(g_mutex);
  g_answerer = std::move(answerer);
}

}  // namespace platform
