#pragma once
// The application object: the process-wide state of the station program and its start-up and exit routines.
// Every part of the program reaches it as `theApp`. The start-up, which builds the windows, is the windows'
// (core/ui/TovraneAppStartup.cpp); the rest of its life needs none.
//
// Its life in the process (see StationProcess.h), in this order: the single-instance lock; the log; Create (the
// shared connection, settings, remote client); InitInstance; the event loop; ExitInstance; the log stops;
// Destroy. A C++ constructor that touched files would run before the single-instance lock, so the global object
// is built with defaults only and Create/Destroy do the rest.
#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "cloud/TCPSocket.h"
#include "cloud/UDPSocket.h"
#include "core/XmlDoc.h"
#include "devices/relay/relay_driver.h"
#include "platform/dynlib.h"
#include "platform/speech/voice.h"
#include "platform/thread_queue.h"

class ADOConn;
class MySQLConn;
class CDlgSafeConnect;
class CDlgTCherKQin;
class CDocTemplate;
class CMainWnd;

using BOOL = int;
constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

// The application title (string 57344), which also names the single-instance lock.
inline constexpr char kApplicationTitle[] = "Tovrane";
// The relay controller driver in the program folder.
inline constexpr char kRelayDriverFile[] = "XZXNYN.so";

// Thread messages to the device workers (wParam 1: act without message boxes, lParam 0).
constexpr unsigned WM_DEVTHREAD_READER = platform::WM_USER + 0x7A;
constexpr unsigned WM_DEVTHREAD_OPEN_CONTROLLER = platform::WM_USER + 0xCB;
constexpr unsigned WM_DEVTHREAD_CLOSE_CONTROLLER = platform::WM_USER + 0xCC;
constexpr unsigned WM_DEVTHREAD_CLOUD_SYNC = platform::WM_USER + 0xCE;

struct ReaderStartRequest {
  int32_t port = 0;  // index 0..3 (COM1..COM4)
  int32_t baud = 0;
  QString action;
};

struct CtrlStartRequest {
  int32_t port = 0;  // number 1..4 (COM1..COM4)
  int32_t zero = 0;
  QString action;
};

class CTovraneApp {
 public:
  CTovraneApp();
  ~CTovraneApp();
  CTovraneApp(const CTovraneApp&) = delete;
  CTovraneApp& operator=(const CTovraneApp&) = delete;

  // What building the object does beyond its defaults: opens the shared local connection (its failure is logged,
  // then shown before any window) and reads the remote database settings and the LED count from "Station.ini".
  void Create();
  // What destroying it does: closes the shared connection, releases the remote client and returns every member
  // to its default, as built.
  void Destroy();

  BOOL InitInstance();
  int ExitInstance();
  // Closes the LED screens; returns 1.
  int CloseLedScreens();

  // The module commands, the database-link and about commands, and the context menus (DocTemplates.cpp).
  void OpenModuleCommand(int commandId);
  // The login gate of the module commands: true once a login of this run has succeeded, asking for it first.
  bool LogIn();
  bool OpenModuleDocument(CDocTemplate* docTemplate, const QString& title);
  void OnDatabaseConfig();
  void ShowAboutBox();
  BOOL PreLoadState();

  CMainWnd* m_pMainWnd = nullptr;  // the main frame from start-up until it is closed (core/ui/MainWnd.h)
  // Deletes the main frame with its module windows: set by the start-up that builds the frame, which knows it
  // as a window; the exit routine, which knows no window, calls it.
  std::function<void()> m_destroyMainWnd;
  // Shows one text of the exit routine in a box: set by the program's set-up, which knows the windows; without
  // one the text goes to the log.
  std::function<void(const QString& text)> m_showBox;

  std::unique_ptr<ADOConn> m_adoConn;   // the shared local database connection, open from Create to Destroy
  std::unique_ptr<MySQLConn> m_pMySql;  // created by start-up, not connected
  std::string m_szRemoteHost;           // code page 936, as the remote client takes them
  std::string m_szRemoteUser;
  int32_t m_nRemotePort = 3306;
  std::string m_szRemotePassword;  // a secret: never logged or shown
  std::string m_szRemoteDb;
  QString m_strLoginTel;
  QString m_strNuid;
  BOOL m_bLoggedIn = FALSE;
  BOOL m_bEnableModules = FALSE;
  BOOL m_bEnableAdminCmds = FALSE;
  BOOL m_bEnableDbConfig = FALSE;
  BOOL m_bCanDelete = FALSE;
  BOOL m_bIsAdmin = FALSE;  // set by a login of the super-user account; nothing reads it
  ReaderStartRequest m_readerStartReq;
  CDlgSafeConnect* m_pDlgSafeConnect = nullptr;
  CDlgTCherKQin* m_pDlgTCherKQin = nullptr;
  CDocTemplate* m_pTplCardMng = nullptr;
  CDocTemplate* m_pTplTeCherCardMng = nullptr;
  CDocTemplate* m_pTplTeCherKQMng = nullptr;
  CDocTemplate* m_pTplHandoverRecords = nullptr;
  CDocTemplate* m_pTplClassMng = nullptr;
  CDocTemplate* m_pTplStuMng = nullptr;
  CDocTemplate* m_pTplTeacherMng = nullptr;
  CDocTemplate* m_pTplFamilyMng = nullptr;
  CDocTemplate* m_pTplBroadCastMng = nullptr;
  CDocTemplate* m_pTplBrowser = nullptr;
  CXmlDoc m_xmlDoc;  // emptied and parsed once when the object is made; nothing reads it
  QString m_strIniPath;
  QString m_strCtrlIniPath;
  std::array<QString, 16> m_strClassNo;
  // Written by device workers, read by the user-interface thread: one atomic store each; 0 / null: none.
  std::atomic<long> m_hReader{0};
  std::atomic<OpenPortFn> m_pfnOpenPort{nullptr};
  std::atomic<ClosePortFn> m_pfnClosePort{nullptr};
  SetCoilFn m_pfnSetCoil = nullptr;
  GetCoilFn m_pfnGetCoil = nullptr;
  std::atomic<SetMultCoilFn> m_pfnSetMultCoil{nullptr};
  BitValueOfIntFn m_pfnBitValueOfInt = nullptr;
  platform::LibraryHandle m_hCtrlDll = nullptr;
  std::atomic<int32_t> m_nCtrlAddr{1};
  int32_t m_nCtrlPort = 1;
  CtrlStartRequest m_ctrlStartReq;
  // The one speech voice; none when it could not be created (the station dialogs then do without speech).
  std::unique_ptr<platform::SpeechVoice> m_pVoice;
  std::optional<platform::VoiceToken> m_pSpeakToken;  // the voice current at the last announcement
  std::optional<platform::VoiceToken> m_pStartupVoiceToken;  // the voice [SETION9] VOICE named at start-up
  // The voice chosen in the speech settings dialog is kept by that dialog (CDlgVoice::ChosenToken): a token is a
  // plain value here, with nothing to release.
  int32_t m_nLedCount = 0;
  int32_t m_nLookCommandId = 0;
  BOOL m_bHiColorToolbarImages = TRUE;
  CTCPSocket m_tcpServer;  // the terminal service: started by start-up, stopped and joined by the exit routine
  CUDPSocket m_udpServer;  // the discovery responder: the same

  // How long the exit routine waits for a thread it started.
  static constexpr std::chrono::milliseconds kThreadJoinBound{5000};

 private:
  void SetDefaults();
  // The driver's entries point into its library: they go before the library does.
  void ForgetDriverEntries();
  void StartUpdateLauncher();
  void ShowBox(const QString& text) const;  // through m_showBox

  std::unique_ptr<platform::MessageThread> m_updateLauncher;
};

extern CTovraneApp theApp;

// The update launcher thread's work: starts the program that [SETION23] `update` of `iniPath` names, directly
// (no shell, no arguments). A relative path is taken from the program folder (the installation's "Fennork"), a
// full path as it stands; one that is empty or names no executable file starts nothing. Returns 0.
int LaunchUpdater(const QString& iniPath);
