#include "core/TovraneApp.h"

#include <QFileInfo>
#include <QProcess>

#include "core/Config.h"
#include "core/ui/DocTemplates.h"
#include "core/ui/MainFrm.h"
#include "core/MySQLConn.h"
#include "core/ui/SplashWindow.h"
#include "core/StationDatabase.h"
#include "core/StationSettings.h"
#include "core/SuperLog.h"
#include "devices/cardreader/cardreader.h"
#include "devices/led/ledscreens.h"
#include "platform/ado/adoconn.h"
#include "platform/appfolder.h"
#include "platform/codepage.h"
#include "platform/registry.h"
#include "platform/msgbox.h"
#include "station/ThreadInfoProc.h"
#include "station/VoiceSetup.h"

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
  // cannot be opened is left to the connection, which says why.
  const QString database = platform::AppFolder() + QStringLiteral("nersery.mdb");
  QString upgradeError;
  if (QFileInfo::exists(database) && !UpgradeStationDatabase(database, &upgradeError)) SuperLog::Write(2, upgradeError);
  m_adoConn = std::make_unique<ADOConn>();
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

BOOL CTovraneApp::InitInstance() {
  // The shared connection was opened before the log started: a failure that its box showed is logged now.
  if (const QString why = m_adoConn ? m_adoConn->OpenError() : QString(); !why.isEmpty())
    SuperLog::Write(2, QStringLiteral("打开数据库失败：") + why);
  // 1. Common controls and the restart manager have no counterpart here.
  // 2. The single-instance lock is taken by main before anything else, so that a second instance touches no
  //    file, database, log or window.
  // 3.
  m_bEnableAdminCmds = FALSE;
  m_bEnableDbConfig = FALSE;
  m_bEnableModules = TRUE;
  m_bCanDelete = TRUE;
  // 4. Whether the service listens is not examined: without it no terminal is found and handovers still run.
  m_tcpServer.StartServer(QStringLiteral("5678"));
  // 5. The responder starts its thread only when its socket could be bound.
  m_udpServer.Start(QStringLiteral("9766"));
  // 6.
  m_pMySql = std::make_unique<MySQLConn>();
  // 7. No COM here.
  // 8.
  m_strIniPath = config::MainIniPath();
  m_strCtrlIniPath = config::ControllerIniPath();
  // 9.
  for (int channel = 1; channel <= config::kRelayChannels; ++channel)
    m_strClassNo[channel - 1] = config::Read(config::ClassNoKey(channel), m_strCtrlIniPath);
  // 10.
  CSplashWindow splash;
  splash.Create();
  splash.ShowSplash();
  // 11.
  m_readerStartReq.baud = config::ReaderSpeedFromText(config::Read(config::kBound, m_strIniPath));
  m_readerStartReq.port = config::Read(config::kReaderCom, m_strIniPath);
  m_readerStartReq.action = QStringLiteral("连接");
  // 12. A device worker connects the reader quietly (failures are logged) and publishes m_hReader.
  StartDeviceWorker(WM_DEVTHREAD_READER, kDeviceRequestQuiet, [this](CThreadInfoProc& worker) {
    worker.m_nReaderPort = m_readerStartReq.port;
    worker.m_nReaderBaud = m_readerStartReq.baud;
    worker.m_strReaderAction = m_readerStartReq.action;
  });
  // 13.
  m_hCtrlDll = platform::LoadProgramLibrary(QString::fromLatin1(kRelayDriverFile));
  SuperLog::Write(1, m_hCtrlDll ? QStringLiteral("加载控制器驱动库成功") : QStringLiteral("加载控制器驱动库失败"));
  // 14.
  m_nCtrlPort = config::CtrlPortFromText(config::Read(config::kCtrlPort, m_strIniPath), m_nCtrlPort);
  m_nCtrlAddr = config::CtrlAddrFromText(config::Read(config::kCtrlBid, m_strIniPath), m_nCtrlAddr);
  // 15.
  m_ctrlStartReq.port = m_nCtrlPort;
  m_ctrlStartReq.zero = 0;
  m_ctrlStartReq.action = QStringLiteral("连接");
  //     A second worker opens the controller's port quietly and publishes the driver's relay entry.
  StartDeviceWorker(WM_DEVTHREAD_OPEN_CONTROLLER, kDeviceRequestQuiet, [this](CThreadInfoProc& worker) {
    worker.m_nCtrlPort = m_ctrlStartReq.port;
    worker.m_strCtrlAction = m_ctrlStartReq.action;
  });
  // 16. Sockets need no start-up here.
  // 17. The saved rate, volume and voice are applied by the set-up itself.
  StartupVoice startup = SetUpStartupVoice(m_strIniPath);
  m_pVoice = std::move(startup.voice);
  m_pStartupVoiceToken = startup.startupToken;
  // 18.
  splash.CloseSplash();
  // 19. The per-user store of the visual style; the framework's managers have no counterpart here.
  platform::SetRegistryKey(QStringLiteral("应用程序向导生成的本地应用程序"));
  PreLoadState();
  // 20.
  if (!RegisterDocTemplates()) return FALSE;
  // 21.
  auto* frame = new CMainFrame;
  if (!frame->LoadFrame()) {
    delete frame;
    return FALSE;
  }
  m_pMainWnd = frame;
  // 22. The command line opens no document.
  // 23.
  m_pMainWnd->showMaximized();
  m_pMainWnd->update();
  // 24.
  SuperLog::Write(1, QStringLiteral("程序启动成功。"));
  // 25.
  StartUpdateLauncher();
  return TRUE;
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
  const QString program = config::Read(config::kUpdate, iniPath);
  const QFileInfo info(program);
  if (program.isEmpty() || !info.isAbsolute() || !info.isFile() || !info.isExecutable()) return 0;
  QProcess::startDetached(program, QStringList());
  return 0;
}

int CTovraneApp::ExitInstance() {
  try {
    // The main frame goes first, with its module windows, as when the message loop ends with it.
    delete m_pMainWnd;
    m_pMainWnd = nullptr;
    // No device worker may still be touching the reader, the driver or this object: running ones are awaited
    // (an import finishes the step it is in).
    const bool workersEnded = AwaitDeviceWorkers(kThreadJoinBound);
    // 1. No OLE here.
    // 2.
    if (m_hReader != 0) {
      if (rf_exit(m_hReader) != 0) {
        platform::MessageBox(nullptr, QStringLiteral("设备断开连接失败!"));
        return 0;
      }
      platform::MessageBox(nullptr, QStringLiteral("设备断开连接成功!"));
      m_hReader = 0;
    }
    // 3.
    const ClosePortFn closePort = platform::GetProc<ClosePortFn>(m_hCtrlDll, "ClosePort");
    m_pfnClosePort = closePort;
    if (!closePort || closePort() != 0) SuperLog::Write(1, QStringLiteral("关闭控制器串口失败."));
    // 4. A worker that did not end within its bound may still be inside the driver: the driver then stays
    //    loaded (the process ends soon anyway), since unloading it would pull its code from under that thread.
    if (m_hCtrlDll && workersEnded) {
      ForgetDriverEntries();
      platform::FreeLibrary(m_hCtrlDll);
    }
    m_hCtrlDll = nullptr;
    // 5.
    m_pSpeakToken.reset();
    m_pStartupVoiceToken.reset();
    m_pVoice.reset();
    // 6. No COM here.
    // 7.
    CloseLedScreens();
    // 8. The terminal service and the discovery responder stop, and their threads are joined, before the
    //    objects they use go with the application object.
    m_tcpServer.Stop();
    m_udpServer.Stop();
    //    No thread of ours outlives the exit routine: the update launcher ends by itself, within a bound.
    if (m_updateLauncher) {
      m_updateLauncher->Join(kThreadJoinBound);
      m_updateLauncher.reset();
    }
    // 9.
    SuperLog::Write(1, QStringLiteral("程序退出成功。"));
    // 10.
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
    platform::MessageBox(nullptr, QStringLiteral("LED屏关闭异常"));
  }
  return 1;
}
