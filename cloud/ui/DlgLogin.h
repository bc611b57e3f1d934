#pragma once
// The login with the kindergarten's platform account (dialog 336), run modally by the first module command of a
// run. The phone and the MD5 digest of the password are checked against the platform's wp_user; a successful
// login records the account in theApp, keeps a local copy of its row in [wp_user] and ends with IDOK. Failures
// are told in message boxes and the dialog stays open with the texts typed. The password is kept nowhere.
#include <QString>

#include "platform/ui/dialog.h"

class CDlgQRCode;

class CDlgLogin : public platform::CDialog {
 public:
  explicit CDlgLogin(QWidget* parent = nullptr);

  // "登录" and Enter.
  void DoLogin();
  // Every change of the phone edit: the phone is kept as [SETION15] UsrName.
  void SaveUserName();
  // "免费注册": one more sign-up picture window each time.
  void ShowSignUpQrCode();
  // How the import that a login starts tells the person: a box without an owner window, which the worker's
  // thread waits for.
  static void ShowImportText(const QString& text);

  QString m_strPhone;
  QString m_strPassword;
  CDlgQRCode* m_pDlgQrCode = nullptr;  // the picture window opened last; owned by the dialog's window

 protected:
  bool OnInitDialog() override;
  void OnOK() override { DoLogin(); }

 private:
  // The platform's account check and local copy (cloud/PlatformLogin.h) and, once they stand, the login's record
  // in theApp and the start of the import; the message to show (empty for none).
  bool CheckAccount(const QString& digest, QString* message);
};
