#include "platform/ui/dialog.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>

namespace platform {
namespace {

Qt::WindowFlags FlagsOf(const std::optional<DialogTemplate>& t) {
  Qt::WindowFlags flags = Qt::Dialog;
  if (!t) return flags;
  if (t->has("toolwindow")) flags = Qt::Tool;  // a small window without a taskbar entry
  if (!t->has("caption")) return flags | Qt::FramelessWindowHint;
  flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (t->has("sysmenu")) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (t->has("minimizebox")) flags |= Qt::WindowMinimizeButtonHint;
  return flags;
}

}  // namespace

CDialog::CDialog(int templateId, QWidget* parent)
    : QDialog(parent), CWnd(this), template_(LoadDialogTemplate(templateId)) {
  setWindowFlags(FlagsOf(template_));
}

CDialog::CDialog(const DialogTemplate& t, QWidget* parent) : QDialog(parent), CWnd(this), template_(t) {
  setWindowFlags(FlagsOf(template_));
}

bool CDialog::Build() {
  if (built_) return true;
  if (!template_) return false;
  built_ = true;
  setWindowTitle(template_->caption);
  BuildControls(*template_);
  setFixedSize(size());
  OnInitDialog();
  return true;
}

int CDialog::DoModal() {
  if (!Build()) return -1;
  // As in Windows, only EndDialog ends a modal run: QDialog::exec would end it when the dialog is hidden, and
  // would show a dialog that hid itself in OnInitDialog.
  bool ended = false;
  QEventLoop loop;
  const auto connection = connect(this, &QDialog::finished, &loop, [&] {
    ended = true;
    loop.quit();
  });
  setWindowModality(Qt::ApplicationModal);
  if (!testAttribute(Qt::WA_WState_ExplicitShowHide) || !isHidden()) show();
  QPointer<QDialog> guard(this);
  if (!ended) loop.exec(QEventLoop::DialogExec);
  if (!guard) return IDCANCEL;
  disconnect(connection);
  return result();
}

bool CDialog::Create() {
  if (!Build()) return false;
  if (template_->has("center")) CenterWindow();
  if (template_->has("visible")) show();
  return true;
}

void CDialog::EndDialog(int result) { done(result); }

bool CDialog::OnCommand(int id) {
  if (CWnd::OnCommand(id)) return true;
  if (id == IDOK) {
    OnOK();
    return true;
  }
  if (id == IDCANCEL) {
    OnCancel();
    return true;
  }
  return false;
}

void CDialog::keyPressEvent(QKeyEvent* event) {
  if (event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) return QWidget::keyPressEvent(event);
  switch (event->key()) {
    case Qt::Key_Escape:
      OnCommand(IDCANCEL);
      return;
    case Qt::Key_Enter:
    case Qt::Key_Return: {
      // A focused push button has taken Enter itself; here the default button, or IDOK, acts.
      for (QPushButton* b : findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) {
        if (b->isDefault()) {
          if (b->isEnabled() && b->isVisible()) b->click();
          return;
        }
      }
      OnCommand(IDOK);
      return;
    }
    default:
      QWidget::keyPressEvent(event);
  }
}

void CDialog::closeEvent(QCloseEvent* event) {
  event->ignore();  // OnClose decides whether and how the dialog ends
  OnClose();
}

}  // namespace platform
