#include "core/TovraneApp.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include "core/Config.h"
#include "core/MySQLConn.h"
#include "core/StationDatabase.h"
#include "core/StationSettings.h"
#include "core/SuperLog.h"
#include "devices/cardreader/cardreader.h"
#include "devices/led/ledscreens.h"
#include "platform/ado/adoconn.h"
#include "platform/appfolder.h"
#include "platform/codepage.h"
#include "station/ThreadInfoProc.h"

CTovraneApp theApp;

CTovraneApp::CTovraneApp() {
  SetDefaults();
  m_xmlDoc.m_strDoc.clear();
  m_xmlDoc.Parse();
}

CTovraneApp::~CTovraneApp() = default;

void CTovraneApp::SetDefaults() {
  m_adoConn.reset();
  m_pMySql.reset();
  m_szRemoteHost.clear();
  m_szRemoteUser.clear();
  m_nRemotePort = 3306;
  m_szRemotePassword.clear();
  m_szRemoteDb.clear();
  m_strLoginTel.clear();
  m_strNuid.clear();
  m_bLoggedIn = m_bEnableModules = m_bEnableAdminCmds = m_bEnableDbConfig = m_bCanDelete = m_bIsAdmin = FALSE;
  m_pMainWnd = nullptr;
  m_destroyMainWnd = nullptr;
  m_showBox = nullptr;
  m_readerStartReq = {};
  m_pDlgSafeConnect = nullptr;
  m_pDlgTCherKQin = nullptr;
  m_pTplCardMng = m_pTplTeCherCardMng = m_pTplTeCherKQMng = m_pTplHandoverRecords = m_pTplClassMng = nullptr;
  m_pTplStuMng = m_pTplTeacherMng = m_pTplFamilyMng = m_pTplBroadCastMng = m_pTplBrowser = nullptr;
  m_strIniPath.clear();
  m_strCtrlIniPath.clear();
  m_strClassNo.fill(QString());
  m_hReader = 0;
  ForgetDriverEntries();
  m_hCtrlDll = nullptr;
  m_nCtrlAddr = m_nCtrlPort = 1;
  m_ctrlStartReq = {};
  m_pVoice.reset();
  m_pSpeakToken.reset();
  m_pStartupVoiceToken.reset();
  m_nLedCount = 0;
  m_nLookCommandId = 0;
  m_bHiColorToolbarImages = TRUE;
  m_updateLauncher.reset();
}

void CTovraneApp::Create() {
  // A file of an earlier version is brought up to today's form before any connection uses it; a file that
  // cannot be opened is left to the connection, which logs why (OpenError() is shown by the start-up).
  const QString database = platform::AppFolder() + QStringLiteral("nersery.mdb");
  QString upgradeError;
  const bool upgraded = !QFileInfo::exists(database) || UpgradeStationDatabase(database, &upgradeError);
  m_adoConn = std::make_unique<ADOConn>();
  if (!upgraded && m_adoConn->OpenError().isEmpty()) SuperLog::Write(2, upgradeError);
  m_szRemoteHost = platform::ToAnsi(station_settings::Read(station_settings::kPlatformHost));
  m_szRemoteUser = platform::ToAnsi(station_settings::Read(station_settings::kPlatformUser));
  m_nRemotePort = station_settings::Read(station_settings::kPlatformPort);
  m_szRemotePassword = platform::ToAnsi(station_settings::Read(station_settings::kPlatformPassword));
  m_szRemoteDb = platform::ToAnsi(station_settings::PlatformDatabase());
  m_nLedCount = station_settings::Read(station_settings::kLedScreenCount);
}

void CTovraneApp::Destroy() {
  if (m_hCtrlDll) platform::FreeLibrary(m_hCtrlDll);  // only after a start-up whose exit routine did not run
  m_udpServer.Stop();
  m_tcpServer.Stop();
  SetDefaults();
}

void CTovraneApp::ForgetDriverEntries() {
  m_pfnOpenPort = nullptr;
  m_pfnClosePort = nullptr;
  m_pfnSetCoil = nullptr;
  m_pfnGetCoil = nullptr;
  m_pfnSetMultCoil = nullptr;
  m_pfnBitValueOfInt = nullptr;
}

void CTovraneApp::StartUpdateLauncher() {
  m_updateLauncher = std::make_unique<platform::MessageThread>();
  // The thread gets its own copy of the path and touches nothing of the application object.
  m_updateLauncher->Start([iniPath = m_strIniPath](platform::ThreadQueue&) { LaunchUpdater(iniPath); });
}

int LaunchUpdater(const QString& iniPath) {
  const QString value = config::Read(config::kUpdate, iniPath);
  if (value.isEmpty()) return 0;
  // A relative path names a program of this program folder, so that the folder can be copied or moved whole.
  const QFileInfo program(QDir(platform::AppFolder()).filePath(value));
  if (!program.isFile() || !program.isExecutable()) return 0;
  QProcess::startDetached(program.filePath(), QStringList());
  return 0;
}

void CTovraneApp::ShowBox(const QString& text) const {
  if (m_showBox)
    m_showBox(text);
  else
    SuperLog::Write(1, text);
}

int CTovraneApp::ExitInstance() {
  try {
    // The main frame goes first, with its module windows, as when the message loop ends with it.
    if (m_destroyMainWnd) m_destroyMainWnd();
    m_pMainWnd = nullptr;
    // No device worker may still be touching the reader, the driver or this object: running ones are awaited
    // (an import finishes the step it is in).
    const bool workersEnded = AwaitDeviceWorkers(kThreadJoinBound);
    // No OLE here.
    // The card reader closes; a failure ends the routine here.
    if (m_hReader != 0) {
      if (rf_exit(m_hReader) != 0) {
        ShowBox(QStringLiteral("设备断开连接失败!"));
        return 0;
      }
      ShowBox(QStringLiteral("设备断开连接成功!"));
      m_hReader = 0;
    }
    // The controller's serial port closes.
    const ClosePortFn closePort = platform::GetProc<ClosePortFn>(m_hCtrlDll, "ClosePort");
    m_pfnClosePort = closePort;
    if (!closePort || closePort() != 0) SuperLog::Write(1, QStringLiteral("关闭控制器串口失败."));
    // The driver is unloaded. A worker that did not end within its bound may still be inside it: the driver
    // then stays loaded (the process ends soon anyway), since unloading it would pull its code from under that
    // thread.
    if (m_hCtrlDll && workersEnded) {
      ForgetDriverEntries();
      platform::FreeLibrary(m_hCtrlDll);
    }
    m_hCtrlDll = nullptr;
    // The speech voice goes, with its tokens.
    m_pSpeakToken.reset();
    m_pStartupVoiceToken.reset();
    m_pVoice.reset();
    // No COM here.
    // The LED screens close.
    CloseLedScreens();
    // The terminal service and the discovery responder stop, and their threads are joined, before the objects
    // they use go with the application object.
    m_tcpServer.Stop();
    m_udpServer.Stop();
    // No thread of ours outlives the exit routine: the update launcher ends by itself, within a bound.
    if (m_updateLauncher) {
      m_updateLauncher->Join(kThreadJoinBound);
      m_updateLauncher.reset();
    }
    // The last line of an exit in order.
    SuperLog::Write(1, QStringLiteral("程序退出成功。"));
    // The framework's own exit processing has nothing to do here: the exit code is 0.
    return 0;
  } catch (...) {
    return 0;  // a failing step ends the routine there, without a message
  }
}

int CTovraneApp::CloseLedScreens() {
  try {
    for (int screen = 1; screen <= m_nLedCount; ++screen)
      if (User_RealtimeDisConnect(screen) != 0) User_CloseScreen(screen);
  } catch (const std::exception&) {
    // Memory and file troubles end the loop silently.
  } catch (...) {
    ShowBox(QStringLiteral("LED屏关闭异常"));
  }
  return 1;
}
