#pragma once
// CDialog: a dialog built from its template in resources/dialogs/<id>.dlg (the form is in dlgtemplate.h).
//
// Defining a dialog:
//
//   constexpr UINT WM_HELLO_SHOW = WM_USER + 0x10;          // private messages live beside their users
//
//   class CDlgHello : public platform::CDialog {
//    public:
//     explicit CDlgHello(QWidget* parent = nullptr) : CDialog(371, parent) {
//       MapControl(1001, BN_CLICKED, [this] { OnSayHello(); });   // ON_BN_CLICKED(1001, OnSayHello)
//       MapControl(1002, EN_CHANGE, [this] { m_strName = GetDlgItemText(1002); });
//       MapMessage(WM_HELLO_SHOW, [this](WPARAM, LPARAM) -> LRESULT { return 1; });
//     }
//    protected:
//     bool OnInitDialog() override {                  // the controls exist here
//       SetDlgItemReadOnly(1003);
//       AddString(1004, "小一班", QVariant(7));       // combo entry with item data, sorted when styled so
//       SetTimer(1, 1000);
//       return true;
//     }
//     void OnTimer(UINT_PTR id) override { ... }      // ticks on the user-interface thread
//     void OnOK() override { ...; CDialog::OnOK(); }  // "确定" or Enter; OnCancel: button 2, Escape, close box
//    private:
//     void OnSayHello();
//     QString m_strName;
//   };
//
// Modal:    CDlgHello dlg(owner); if (dlg.DoModal() == IDOK) ...
// Modeless: auto* dlg = new CDlgHello(owner); dlg->Create(); dlg->ShowWindow(SW_SHOW); dlg->CenterWindow();
//           a modeless dialog that owns itself ends with DestroyWindow() and deletes itself in PostNcDestroy().
//
// Keys and the close box behave as in Windows dialogs: Enter clicks the focused push button, else the default
// button, else gives command IDOK; Escape gives command IDCANCEL; the close box calls OnClose, which gives
// command IDCANCEL. A command runs the handler mapped to its id (BN_CLICKED); IDOK and IDCANCEL without one
// run OnOK and OnCancel, which end the dialog (a modeless one is hidden). Override any of them.
// Controls are Qt widgets: DlgItem<QComboBox>(1103), DlgItem<QSlider>(1104), DlgItem<CStaticFrame>(1067).
// Photographs are drawn by the frame they appear in: give it a painter once in OnInitDialog,
//   DlgItem<CStaticFrame>(1067)->SetPainter([this](QPainter& p, const QRect& r) { m_picChild.DrawInRect(&p, r); });
// and call GetDlgItem(1067)->update() whenever the picture changes.
#include <QDialog>
#include <optional>

#include "platform/ui/controls.h"
#include "platform/ui/window.h"

namespace platform {

class CDialog : public QDialog, public CWnd {
 public:
  explicit CDialog(int templateId, QWidget* parent = nullptr);
  CDialog(const DialogTemplate& t, QWidget* parent = nullptr);  // a template not in the resources (tests)

  // Builds the controls, runs OnInitDialog and shows the dialog until it ends; returns the EndDialog value,
  // or -1 when the template could not be built.
  int DoModal();
  // Modeless: builds the controls and runs OnInitDialog; the dialog appears with ShowWindow (or at once when
  // the template has the "visible" style). False when the template could not be built.
  bool Create();
  void EndDialog(int result);

  int TemplateId() const { return template_ ? template_->id : 0; }

 protected:
  virtual bool OnInitDialog() { return true; }
  virtual void OnOK() { EndDialog(IDOK); }
  virtual void OnCancel() { EndDialog(IDCANCEL); }
  virtual void OnClose() { OnCommand(IDCANCEL); }
  bool OnCommand(int id) override;

  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  bool Build();

  std::optional<DialogTemplate> template_;
  bool built_ = false;
};

}  // namespace platform
