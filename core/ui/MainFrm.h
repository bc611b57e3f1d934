#pragma once
// The main frame: the one top-level window of the station program. Module windows (DocTemplates.h) sit as tabs
// in its MDI area under the ribbon, the status bar is below; the frame applies and keeps the visual style, opens
// its work dialogs, and hides itself with the two station dialogs in the notification area when minimised.
//
// The frame opens every subsystem's windows, so only the composition root includes this header; other code
// reaches the frame and its active view as theApp.m_pMainWnd (MainWnd.h).
#include <QHash>
#include <QMultiHash>
#include <functional>

#include "core/ui/MainWnd.h"

class CChildFrame;
class QAction;
class QLabel;
class QMdiArea;
class QSystemTrayIcon;
class QTabWidget;

// The notification icon's call-back message; lParam carries the mouse message.
constexpr platform::UINT WM_MAINFRAME_TRAY_NOTIFY = platform::WM_USER + 0xCA;
constexpr platform::LPARAM WM_LBUTTONDOWN = 0x0201;
constexpr platform::LPARAM WM_LBUTTONDBLCLK = 0x0203;
constexpr platform::LPARAM WM_RBUTTONDOWN = 0x0204;

constexpr int kTrayIconId = 376;
constexpr int kStatusPaneId = 121;
constexpr int kDefaultLook = 215;  // ID_VIEW_APPLOOK_OFF_2007_BLUE
// Where the visual style is kept in the per-user store.
inline constexpr char kWorkspaceSection[] = "Workspace";
inline constexpr char kApplicationLookEntry[] = "ApplicationLook";

class CMainFrame : public CMainWnd {
 public:
  // Reads the stored visual style into theApp.m_nLookCommandId.
  CMainFrame();
  ~CMainFrame() override;

  // The creation: style, tabbed MDI area, ribbon, status bar, caption and the notification icon's record.
  // False when the frame could not be made (start-up then ends).
  bool LoadFrame();
  // Shows the frame maximised: over the screen's available area, also where no window manager acts on the state.
  void ShowMaximized();

  QMdiArea* MdiArea() const { return m_mdiArea; }
  CChildFrame* MDIGetActive() const;
  QWidget* GetActiveView() const override;

  // Runs a command as its ribbon element or key does (a disabled command does nothing); false for an unknown
  // one. The print commands go to the active child frame (CChildFrame::OnCmdMsg).
  bool RunCommand(int id);
  // Commands 32794 and 32795, which the ribbon keeps disabled; the window tool opens them directly. Each opens a
  // new dialog.
  void OnOperatorManage();
  void OnModifyPassword();
  // The ribbon elements of a command (the application menu may hold two for one command).
  QList<QAction*> CommandActions(int id) const;
  // Re-evaluates every command's enable state and radio mark.
  void UpdateCommandUI();

  void ApplyAppLook(int id);

  // Minimise: hides the frame and the station dialogs and adds the notification icon. Only used when the
  // icon can really be shown; otherwise the frame minimises normally, so that it can never be lost.
  void HideToNotificationArea();
  // WM_MAINFRAME_TRAY_NOTIFY: a left button going down restores all; other mouse messages do nothing.
  platform::LRESULT OnTrayIcon(platform::WPARAM wParam, platform::LPARAM lParam);
  bool IsInNotificationArea() const { return m_bInTray; }
  static bool NotificationAreaAvailable();

  QString StatusPaneText(int id) const;
  QTabWidget* Ribbon() const { return m_wndRibbonBar; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  struct CommandRule {
    std::function<void()> run;
    std::function<bool()> enabled;  // empty: always enabled
  };
  void BuildRibbon();
  void BuildStatusBar();
  void AddCommand(int id, std::function<void()> run, std::function<bool()> enabled = {});
  QAction* NewCommandAction(int id, const QString& caption, const QString& prompt);
  void UpdateCaption();
  void OnDeviceManage();
  void OnVoiceConfig();

  QMdiArea* m_mdiArea = nullptr;
  QTabWidget* m_wndRibbonBar = nullptr;
  QLabel* m_statusPane = nullptr;
  QSystemTrayIcon* m_trayIcon = nullptr;  // the notification icon's record: added only on a minimise
  bool m_bInTray = false;
  QHash<int, CommandRule> m_commands;
  QMultiHash<int, QAction*> m_actions;
};
