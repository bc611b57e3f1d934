#include "core/TovraneApp.h"

#include <memory>

#include "core/Config.h"
#include "core/MySQLConn.h"
#include "core/SuperLog.h"
#include "core/ui/DocTemplates.h"
#include "core/ui/MainFrm.h"
#include "core/ui/SplashWindow.h"
#include "platform/ado/adoconn.h"
#include "platform/registry.h"
#include "station/ThreadInfoProc.h"
#include "station/VoiceSetup.h"

// The application object's start-up, which shows the splash window, registers the document templates and builds
// the main frame; the rest of the object's life is in core/TovraneApp.cpp, which needs no window.

BOOL CTovraneApp::InitInstance() {
  // Common controls and the restart manager have no counterpart here.
  // The single-instance lock is taken by main before anything else, so that a second instance touches no file,
  // database, log or window.
  // The command switches of every start: modules and deletes enabled, administration and the database link not.
  m_bEnableAdminCmds = FALSE;
  m_bEnableDbConfig = FALSE;
  m_bEnableModules = TRUE;
  m_bCanDelete = TRUE;
  // The terminal service. Whether it listens is not examined: without it no terminal is found and handovers still run.
  m_tcpServer.StartServer(QStringLiteral("5678"));
  // The discovery responder, which starts its thread only when its socket could be bound.
  m_udpServer.Start(QStringLiteral("9766"));
  // The platform database client, not connected.
  m_pMySql = std::make_unique<MySQLConn>();
  // No COM here.
  // The paths of the two configuration files.
  m_strIniPath = config::MainIniPath();
  m_strCtrlIniPath = config::ControllerIniPath();
  // The class code of each relay channel.
  for (int channel = 1; channel <= config::kRelayChannels; ++channel)
    m_strClassNo[channel - 1] = config::Read(config::ClassNoKey(channel), m_strCtrlIniPath);
  // The splash window, shown until the voice is set up.
  CSplashWindow splash;
  splash.Create();
  splash.ShowSplash();
  // The card reader's port and speed.
  m_readerStartReq.baud = config::ReaderSpeedFromText(config::Read(config::kBound, m_strIniPath));
  m_readerStartReq.port = config::Read(config::kReaderCom, m_strIniPath);
  m_readerStartReq.action = QStringLiteral("连接");
  // A device worker connects the reader quietly (failures are logged) and publishes m_hReader.
  StartDeviceWorker(WM_DEVTHREAD_READER, kDeviceRequestQuiet, [this](CThreadInfoProc& worker) {
    worker.m_nReaderPort = m_readerStartReq.port;
    worker.m_nReaderBaud = m_readerStartReq.baud;
    worker.m_strReaderAction = m_readerStartReq.action;
  });
  // The relay controller driver.
  m_hCtrlDll = platform::LoadProgramLibrary(QString::fromLatin1(kRelayDriverFile));
  SuperLog::Write(1, m_hCtrlDll ? QStringLiteral("加载控制器驱动库成功") : QStringLiteral("加载控制器驱动库失败"));
  // The controller's serial port and bus address.
  m_nCtrlPort = config::CtrlPortFromText(config::Read(config::kCtrlPort, m_strIniPath), m_nCtrlPort);
  m_nCtrlAddr = config::CtrlAddrFromText(config::Read(config::kCtrlBid, m_strIniPath), m_nCtrlAddr);
  // The controller's start request.
  m_ctrlStartReq.port = m_nCtrlPort;
  m_ctrlStartReq.zero = 0;
  m_ctrlStartReq.action = QStringLiteral("连接");
  // A second worker opens the controller's port quietly and publishes the driver's relay entry.
  StartDeviceWorker(WM_DEVTHREAD_OPEN_CONTROLLER, kDeviceRequestQuiet, [this](CThreadInfoProc& worker) {
    worker.m_nCtrlPort = m_ctrlStartReq.port;
    worker.m_strCtrlAction = m_ctrlStartReq.action;
  });
  // Sockets need no start-up here.
  // The speech voice; the saved rate, volume and voice are applied by the set-up itself.
  StartupVoice startup = SetUpStartupVoice(m_strIniPath);
  m_pVoice = std::move(startup.voice);
  m_pStartupVoiceToken = startup.startupToken;
  // The splash goes, once it has been shown its least time.
  splash.CloseSplash();
  // The per-user store of the visual style and the context menus; the framework's managers have no counterpart here.
  platform::SetRegistryKey(QStringLiteral("应用程序向导生成的本地应用程序"));
  PreLoadState();
  // The ten document templates.
  if (!RegisterDocTemplates()) return FALSE;
  // The main frame, which becomes the main window.
  auto* frame = new CMainFrame;
  if (!frame->LoadFrame()) {
    delete frame;
    return FALSE;
  }
  m_pMainWnd = frame;
  m_destroyMainWnd = [this] { delete m_pMainWnd; };
  // The command line opens no document.
  // The frame shown maximised.
  frame->ShowMaximized();
  frame->update();
  // Start-up is complete.
  SuperLog::Write(1, QStringLiteral("程序启动成功。"));
  // The updater, started from a thread of its own.
  StartUpdateLauncher();
  return TRUE;
}
