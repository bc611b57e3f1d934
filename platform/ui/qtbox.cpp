/*
 * Turns a box request into a modal Qt message box and its outcome into a Windows answer code;
 * InstallQtBoxes registers that with the message-box seam.
 */
#include "platform/ui/qtbox.h"

#include <QApplication>
#include <QMessageBox>

#include "platform/msgbox.h"

namespace platform {
namespace {

int ShowQtBox(const BoxRequest& r) {
  // An owner that is not a widget casts to null, and the box then has no parent.
  QMessageBox box(qobject_cast<QWidget*>(r.owner));
  box.setWindowTitle(r.caption.isEmpty() ? QApplication::applicationDisplayName() : r.caption);
  box.setText(r.text);
  // The type packs two fields: MB_ICONQUESTION | MB_YESNO is split so that this switch sees the
  // icon bits and the next one the button bits.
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
    // Cancel lands here too, and the type tells DismissedAnswer which buttons were on offer.
    default: return DismissedAnswer(r.type);
  }
}

}  // namespace

void InstallQtBoxes() { InstallBoxShower(ShowQtBox); }

}  // namespace platform
