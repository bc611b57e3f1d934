#include "cloud/ui/DlgLogin.h"

#include <mutex>

#include "cloud/ui/DlgQRCode.h"
#include "cloud/LogicProcess.h"
#include "core/Config.h"
#include "core/MD5.h"
#include "core/MySQLConn.h"
#include "core/StationSettings.h"
#include "core/SuperLog.h"
#include "core/TovraneApp.h"
#include "platform/ado/adoconn.h"
#include "platform/codepage.h"
#include "station/ThreadInfoProc.h"

namespace {

// The account whose login also sets the super-user flags.
constexpr char kSuperUserTel[] = "sorel";

// The columns of the platform's account row that the login reads.
struct PlatformAccountRow {
  QString id, tel, password, fullname, sex, year, addr;
};

QString Field(const MySQLConn& conn, const char* name) {
  const char* value = conn.GetField(0, name);
  return value ? platform::FromAnsi(value) : QString();
}

}  // namespace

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

bool CDlgLogin::CheckAccount(const QString& digest, QString* message) {
  PlatformAccountRow row;
  {
    // The remote client is held from the connect to the close of this attempt. The connection is closed and the
    // lock released before the local copy, so that no message box is ever shown while the lock is held; the
    // import, started afterwards, then finds the client free.
    MySQLConn* conn = theApp.m_pMySql.get();
    if (!conn) {
      *message = QStringLiteral("主人，是不是网络出问题了？");
      return false;
    }
    std::lock_guard lock(conn->m_lock);
    const int timeout = station_settings::Read(station_settings::kPlatformConnectTimeout);
    if (conn->Connect(theApp.m_szRemoteHost, theApp.m_szRemoteUser, theApp.m_szRemotePassword, theApp.m_szRemoteDb,
                      theApp.m_nRemotePort, timeout) != 1) {
      *message = QStringLiteral("主人，是不是网络出问题了？");
      return false;
    }
    conn->FreeResult();
    conn->Query("select * from wp_user where tel = ?", {platform::ToAnsi(m_strPhone)});
    row = {Field(*conn, "id"),  Field(*conn, "tel"),  Field(*conn, "password"), Field(*conn, "fullname"),
           Field(*conn, "sex"), Field(*conn, "year"), Field(*conn, "addr")};
    conn->FreeResult();
    mysql_close(&conn->m_mysql);
  }
  if (row.tel != m_strPhone) {  // also when no row came back
    *message = QStringLiteral("主人，手机号错了.");
    return false;
  }
  if (row.password != digest) {
    *message = QStringLiteral("主人，密码错了.");
    return false;
  }
  theApp.m_strLoginTel = row.tel;
  if (row.tel == QLatin1String(kSuperUserTel)) {
    theApp.m_bIsAdmin = TRUE;
    theApp.m_bCanDelete = TRUE;
  }
  // The local copy: one row per account that ever logged in here, never changed afterwards. A failed count has
  // shown the database's description (the shared connection shows it) and ends the attempt; a failed insert
  // has shown its message and the login goes on.
  const AdoRecordsetPtr rs = theApp.m_adoConn->OpenQuery("select * from [wp_user] where tel = ?", {row.tel});
  if (!rs->IsOpen()) return false;
  long known = 0;
  for (; !rs->IsEOF(); rs->MoveNext()) ++known;
  rs->Close();
  if (known == 0)
    theApp.m_adoConn->RunSql("insert into [wp_user] (id, fullname, sex, year, tel, addr) values (?, ?, ?, ?, ?, ?)",
                             {row.id, row.fullname, row.sex, row.year, row.tel, row.addr});
  theApp.m_strNuid = m_strPhone;
  // The platform import runs on a device worker of its own. Without one the login still stands: the import
  // comes with the next login.
  const QString phone = m_strPhone;
  if (!StartDeviceWorker(WM_DEVTHREAD_CLOUD_SYNC, 0, [&phone](CThreadInfoProc& worker) {
        worker.m_pLogic = std::make_unique<LogicProcess>();
        worker.m_strPhone = phone;
      }))
    SuperLog::Write(2, QStringLiteral("无法启动导入线程，平台数据未导入。"));
  return true;
}
