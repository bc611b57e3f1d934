#include "cloud/ui/DlgLogin.h"

#include "cloud/ui/DlgQRCode.h"
#include "cloud/LogicProcess.h"
#include "cloud/PlatformLogin.h"
#include "cloud/PlatformServer.h"
#include "core/Config.h"
#include "core/MD5.h"
#include "core/SuperLog.h"
#include "core/TovraneApp.h"
#include "station/ThreadInfoProc.h"

CDlgLogin::CDlgLogin(QWidget* parent) : CDialog(336, parent) {
  MapControl(1093, platform::EN_CHANGE, [this] { SaveUserName(); });
  MapControl(1117, platform::BN_CLICKED, [this] { ShowSignUpQrCode(); });
}

bool CDlgLogin::OnInitDialog() {
  m_strPhone = config::Read(config::kUsrName, theApp.m_strIniPath);
  SetDlgItemText(1093, m_strPhone);
  return true;
}

void CDlgLogin::SaveUserName() {
  m_strPhone = GetDlgItemText(1093);
  m_strPassword = GetDlgItemText(1094);
  config::Write(config::kUsrName, m_strPhone, theApp.m_strIniPath);
}

void CDlgLogin::ShowSignUpQrCode() {
  auto* dlg = new CDlgQRCode(this);
  if (!dlg->Create()) {
    delete dlg;  // no window was made: nothing to show, and no pointer left to a dead one
    return;
  }
  m_pDlgQrCode = dlg;
  m_pDlgQrCode->ShowWindow(platform::SW_SHOW);
  m_pDlgQrCode->CenterWindow();
}

void CDlgLogin::DoLogin() {
  m_strPhone = GetDlgItemText(1093);
  m_strPassword = GetDlgItemText(1094);
  if (m_strPhone.isEmpty()) {
    platform::MessageBox(this, QStringLiteral("主人，您没有输入手机号呢."));
    return;
  }
  if (m_strPassword.isEmpty()) {
    platform::MessageBox(this, QStringLiteral("主人，您还没输入密码呢."));
    return;
  }
  QString message;
  const bool loggedIn = CheckAccount(CMD5().MD5Hex(m_strPassword), &message);
  if (!message.isEmpty()) platform::MessageBox(this, message);
  if (loggedIn) EndDialog(platform::IDOK);
}

void CDlgLogin::ShowImportText(const QString& text) { platform::MessageBox(nullptr, text); }

bool CDlgLogin::CheckAccount(const QString& digest, QString* message) {
  const PlatformLogin login =
      CheckPlatformAccount(theApp.m_pMySql.get(), PlatformServer::Of(theApp), *theApp.m_adoConn, m_strPhone, digest);
  platform::ShowBoxes(login.databaseTexts);
  *message = login.message;
  if (login.AccountMatched()) theApp.m_strLoginTel = m_strPhone;
  if (login.superUser) {
    theApp.m_bIsAdmin = TRUE;
    theApp.m_bCanDelete = TRUE;
  }
  if (login.outcome != PlatformLoginOutcome::LoggedIn) return false;
  theApp.m_strNuid = m_strPhone;
  // The platform import runs on a device worker of its own. Without one the login still stands: the import
  // comes with the next login.
  const QString phone = m_strPhone;
  if (!StartDeviceWorker(WM_DEVTHREAD_CLOUD_SYNC, 0, [&phone](CThreadInfoProc& worker) {
        worker.m_pLogic = std::make_unique<LogicProcess>(&CDlgLogin::ShowImportText);
        worker.m_strPhone = phone;
      }))
    SuperLog::Write(2, QStringLiteral("无法启动导入线程，平台数据未导入。"));
  return true;
}
