#include "core/ui/MainFrm.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScreen>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include "core/ui/ChildFrm.h"
#include "core/ui/DocTemplates.h"
#include "core/TovraneApp.h"
#include "platform/registry.h"
#include "platform/ui/controls.h"
#include "records/DlgOperator.h"
#include "station/ui/DlgConnect.h"
#include "station/ui/DlgSafeConnect.h"
#include "station/ui/DlgTCherKQin.h"
#include "station/ui/DlgVoice.h"
#include "station/ui/TovraneView.h"

namespace {

constexpr int kAppExit = 57665;
constexpr int kAppAbout = 57664;
constexpr int kDbConfig = 32792;
constexpr int ID_NEXT_PANE = 57680;
constexpr int ID_PREV_PANE = 57681;

// Accelerator table 128: the standard keys whose commands this program serves. The other standard keys (new,
// open, save, undo, cut, copy, paste) have no command here, so they are left to the control with the focus.
struct Accelerator {
  QKeyCombination key;
  int command;
};
constexpr Accelerator kAccelerators[] = {
    {Qt::CTRL | Qt::Key_P, ID_FILE_PRINT},
    {QKeyCombination(Qt::Key_F6), ID_NEXT_PANE},
    {Qt::SHIFT | Qt::Key_F6, ID_PREV_PANE},
};

// The ribbon (resource 307): where each element sits, its command, caption and prompt (status text, then after
// "\n" the tool tip). Enable rules are the commands' own (CMainFrame::LoadFrame).
enum class Place { AppMenu, AppMenuBottom, StyleMenu, TabRow, Panel };
struct RibbonElement {
  Place place;
  int command;
  const char* caption;
  const char* prompt;
  const char* category = "";
  const char* panel = "";
};
const RibbonElement kRibbon[] = {
    {Place::AppMenu, kDbConfig, "数据配置", "数据库配置"},
    {Place::AppMenu, 32791, "设备管理", "设备管理\n设备"},
    {Place::AppMenu, 32796, "语音设置", "语音设置"},
    {Place::AppMenu, 32794, "用户管理", "用户管理"},
    {Place::AppMenu, 32795, "密码修改", "密码修改"},
    {Place::AppMenu, kAppExit, "退出", "退出应用程序；提示保存文档\n退出"},
    {Place::AppMenuBottom, kAppExit, "退出(&X)", "退出应用程序；提示保存文档\n退出"},
    {Place::StyleMenu, 215, "Office 2007 (蓝色样式)(&B)", ""},
    {Place::StyleMenu, 216, "Office 2007 (黑色样式)(&L)", ""},
    {Place::StyleMenu, 217, "Office 2007 (银色样式)(&S)", ""},
    {Place::StyleMenu, 218, "Office 2007 (水绿色样式)(&A)", ""},
    {Place::StyleMenu, 219, "Windows 7(&D)", ""},
    {Place::TabRow, kAppAbout, "&A", "显示程序信息、版本号和版权信息\n关于"},
    {Place::Panel, 32789, "安全交接", "", "幼儿交接", "安全管理"},
    {Place::Panel, 32790, "职工考勤", "", "教师考勤", "考勤管理"},
    {Place::Panel, 32785, "家长卡", "", "智能卡", "配卡"},
    {Place::Panel, 32786, "教师卡", "", "智能卡", "配卡"},
    {Place::Panel, 32793, "智能卡", "", "智能卡", "智能卡管理"},
    {Place::Panel, 32775, "班级管理", "班级、年级信息管理", "学校信息", "学校"},
    {Place::Panel, 32783, "学生管理", "", "学校信息", "学生"},
    {Place::Panel, 32784, "教职工管理", "", "学校信息", "教职工"},
    {Place::Panel, 60001, "广播", "", "广播管理", "广播"},
};

// The visual styles: the ribbon's colours under each. 211 to 214 keep the Office 2007 scheme last set.
struct Look {
  int command;
  const char* background;
  const char* text;
};
const Look kLooks[] = {
    {205, "#f0f0f0", "#000000"}, {206, "#e8e6e1", "#000000"}, {207, "#ece9d8", "#000000"}, {208, "#c3daf9", "#000000"},
    {209, "#ebe8de", "#000000"}, {210, "#e9ecee", "#000000"}, {215, "#bfdbff", "#15428b"}, {216, "#535353", "#ffffff"},
    {217, "#d0d4dd", "#000000"}, {218, "#c9d7e2", "#000000"}, {219, "#dfe9f5", "#1e395b"},
};
int g_lastOffice2007Scheme = 215;

const Look* FindLook(int command) {
  if (command >= 211 && command <= 214) command = g_lastOffice2007Scheme;
  for (const Look& look : kLooks)
    if (look.command == command) return &look;
  return nullptr;
}

QString Caption(const char* text) { return QString::fromUtf8(text); }

// Shows a new modeless dialog that owns itself, centred; it deletes itself when it closes.
void OpenOwnDialog(platform::CDialog* dlg) {
  if (!dlg->Create()) {
    delete dlg;  // no window was made, so none would ever delete it
    return;
  }
  dlg->ShowWindow(platform::SW_SHOW);
  dlg->CenterWindow();
}

}  // namespace

CMainFrame::CMainFrame() {
  theApp.m_nLookCommandId = platform::GetProfileInt(kWorkspaceSection, kApplicationLookEntry, kDefaultLook);
  MapMessage(WM_MAINFRAME_TRAY_NOTIFY, [this](platform::WPARAM w, platform::LPARAM l) { return OnTrayIcon(w, l); });
}

CMainFrame::~CMainFrame() {
  // The module windows go after this part of the frame: their signals must no longer reach it.
  if (m_mdiArea) {
    QObject::disconnect(m_mdiArea, nullptr, this, nullptr);
    for (QMdiSubWindow* window : m_mdiArea->subWindowList()) QObject::disconnect(window, nullptr, this, nullptr);
  }
  if (theApp.m_pMainWnd == this) theApp.m_pMainWnd = nullptr;
}

bool CMainFrame::LoadFrame() {
  setAttribute(Qt::WA_DeleteOnClose);  // closing the frame ends the program
  setWindowIcon(QIcon(platform::IconResource(128)));
  // The commands and their enable rules: the modules and the device command by m_bEnableModules, the
  // administration commands by m_bEnableAdminCmds, the database link by m_bEnableDbConfig (the last two are
  // never set, so those commands stay disabled for the whole run).
  const auto modules = [] { return theApp.m_bEnableModules != FALSE; };
  const auto admin = [] { return theApp.m_bEnableAdminCmds != FALSE; };
  for (const ModuleCommand& command : kModuleCommands) {
    const bool restricted = command.commandId == 32793 || command.commandId == 60001;
    AddCommand(
        command.commandId, [id = command.commandId] { theApp.OpenModuleCommand(id); },
        restricted ? std::function<bool()>(admin) : std::function<bool()>(modules));
  }
  AddCommand(
      kDbConfig, [] { theApp.OnDatabaseConfig(); }, [] { return theApp.m_bEnableDbConfig != FALSE; });
  AddCommand(
      32791, [this] { OnDeviceManage(); }, modules);
  AddCommand(
      32794, [this] { OnOperatorManage(); }, admin);
  AddCommand(
      32795, [this] { OnModifyPassword(); }, admin);
  AddCommand(32796, [this] { OnVoiceConfig(); });
  AddCommand(kAppAbout, [] { theApp.ShowAboutBox(); });
  AddCommand(kAppExit, [this] { close(); });
  for (int look = 205; look <= 219; ++look) AddCommand(look, [this, look] { ApplyAppLook(look); });
  // The print commands belong to the active module window; the panes are the module windows.
  for (int print : {ID_FILE_PRINT, ID_FILE_PRINT_DIRECT, ID_FILE_PRINT_PREVIEW}) {
    AddCommand(print, [this, print] {
      if (CChildFrame* child = MDIGetActive()) child->OnCmdMsg(print);
    });
  }
  AddCommand(ID_NEXT_PANE, [this] { m_mdiArea->activateNextSubWindow(); });
  AddCommand(ID_PREV_PANE, [this] { m_mdiArea->activatePreviousSubWindow(); });
  for (const Accelerator& accelerator : kAccelerators) {
    QAction* action = NewCommandAction(accelerator.command, QString(), QString());
    action->setShortcut(QKeySequence(accelerator.key));
    addAction(action);
  }

  // The stored visual style.
  ApplyAppLook(theApp.m_nLookCommandId);
  // Module windows as tabs with a close button.
  m_mdiArea = new QMdiArea(this);
  m_mdiArea->setViewMode(QMdiArea::TabbedView);
  m_mdiArea->setDocumentMode(true);
  m_mdiArea->setTabsClosable(true);
  m_mdiArea->setTabsMovable(true);
  // A full tab row gives each tab less room instead of scrolling, which cut the first title at its left end.
  if (auto* tabs = m_mdiArea->findChild<QTabBar*>()) tabs->setUsesScrollButtons(false);
  setCentralWidget(m_mdiArea);
  QObject::connect(m_mdiArea, &QMdiArea::subWindowActivated, this, [this] { UpdateCaption(); });
  // The ribbon.
  BuildRibbon();
  // The status bar with its pane.
  BuildStatusBar();
  // Docking panes, menu images and the window manager dialog have no counterpart: no pane is ever made and the
  // window list is the tab row itself.
  // The caption: the active window's title before the program's.
  UpdateCaption();
  // The notification icon's record; the icon is added only when the frame hides there.
  m_trayIcon = new QSystemTrayIcon(this);
  m_trayIcon->setIcon(QIcon(platform::IconResource(kTrayIconId)));
  m_trayIcon->setToolTip(QStringLiteral("Kelvanu"));
  QObject::connect(m_trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason why) {
    if (why == QSystemTrayIcon::Trigger) SendMessage(WM_MAINFRAME_TRAY_NOTIFY, kTrayIconId, WM_LBUTTONDOWN);
  });
  UpdateCommandUI();
  return true;
}

void CMainFrame::AddCommand(int id, std::function<void()> run, std::function<bool()> enabled) {
  m_commands.insert(id, {std::move(run), std::move(enabled)});
}

QAction* CMainFrame::NewCommandAction(int id, const QString& caption, const QString& prompt) {
  auto* action = new QAction(caption, this);
  action->setStatusTip(prompt.section('\n', 0, 0));
  action->setToolTip(prompt.contains('\n') ? prompt.section('\n', 1) : caption);
  QObject::connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
  m_actions.insert(id, action);
  return action;
}

void CMainFrame::BuildRibbon() {
  m_wndRibbonBar = new QTabWidget(this);
  m_wndRibbonBar->setObjectName(QStringLiteral("ribbon"));
  m_wndRibbonBar->setDocumentMode(true);
  m_wndRibbonBar->setMaximumHeight(120);

  auto* appButton = new QToolButton(m_wndRibbonBar);
  appButton->setText(QStringLiteral("文件"));
  appButton->setPopupMode(QToolButton::InstantPopup);
  auto* appMenu = new QMenu(appButton);
  appButton->setMenu(appMenu);
  m_wndRibbonBar->setCornerWidget(appButton, Qt::TopLeftCorner);

  auto* tabRow = new QWidget(m_wndRibbonBar);
  auto* tabRowLayout = new QHBoxLayout(tabRow);
  tabRowLayout->setContentsMargins(0, 0, 0, 0);
  auto* styleButton = new QToolButton(tabRow);
  styleButton->setText(QStringLiteral("样式(&S)"));
  styleButton->setPopupMode(QToolButton::InstantPopup);
  auto* styleMenu = new QMenu(styleButton);
  styleButton->setMenu(styleMenu);
  tabRowLayout->addWidget(styleButton);
  m_wndRibbonBar->setCornerWidget(tabRow, Qt::TopRightCorner);

  QMenu* recent = nullptr;
  QHash<QString, QWidget*> categories;
  QHash<QString, QGroupBox*> panels;
  for (const RibbonElement& e : kRibbon) {
    QAction* action = NewCommandAction(e.command, Caption(e.caption), Caption(e.prompt));
    switch (e.place) {
      case Place::AppMenu:
        appMenu->addAction(action);
        break;
      case Place::AppMenuBottom:
        if (!recent) {
          // The recent-document list stays empty: no document is ever opened from a file.
          recent = appMenu->addMenu(QStringLiteral("最近使用的文档"));
          recent->setEnabled(false);
          appMenu->addSeparator();
        }
        appMenu->addAction(action);
        break;
      case Place::StyleMenu:
        action->setCheckable(true);
        styleMenu->addAction(action);
        break;
      case Place::TabRow: {
        auto* button = new QToolButton(tabRow);
        button->setDefaultAction(action);
        button->setText(action->toolTip());
        tabRowLayout->addWidget(button);
        break;
      }
      case Place::Panel: {
        const QString categoryName = Caption(e.category);
        QWidget*& category = categories[categoryName];
        if (!category) {
          category = new QWidget(m_wndRibbonBar);
          new QHBoxLayout(category);
          category->layout()->setContentsMargins(4, 2, 4, 2);
          qobject_cast<QHBoxLayout*>(category->layout())->addStretch();
          m_wndRibbonBar->addTab(category, categoryName);
        }
        const QString panelKey = categoryName + '/' + Caption(e.panel);
        QGroupBox*& panel = panels[panelKey];
        if (!panel) {
          panel = new QGroupBox(Caption(e.panel), category);
          panel->setAlignment(Qt::AlignHCenter);
          new QHBoxLayout(panel);
          auto* layout = qobject_cast<QHBoxLayout*>(category->layout());
          layout->insertWidget(layout->count() - 1, panel);
        }
        auto* button = new QToolButton(panel);
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIcon(windowIcon());
        button->setIconSize(QSize(32, 32));
        panel->layout()->addWidget(button);
        break;
      }
    }
  }
  setMenuWidget(m_wndRibbonBar);
}

void CMainFrame::BuildStatusBar() {
  m_statusPane = new QLabel(QStringLiteral("Kelvanu"), statusBar());
  m_statusPane->setObjectName(QString::number(kStatusPaneId));
  statusBar()->addPermanentWidget(m_statusPane);
}

QString CMainFrame::StatusPaneText(int id) const {
  return id == kStatusPaneId && m_statusPane ? m_statusPane->text() : QString();
}

bool CMainFrame::RunCommand(int id) {
  const auto rule = m_commands.constFind(id);
  if (rule == m_commands.constEnd()) return false;
  if (!rule->enabled || rule->enabled()) rule->run();
  // A command may have closed the frame; its state is only updated while it lives.
  QTimer::singleShot(0, this, [this] { UpdateCommandUI(); });
  return true;
}

QList<QAction*> CMainFrame::CommandActions(int id) const { return m_actions.values(id); }

void CMainFrame::UpdateCommandUI() {
  for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it) {
    const auto rule = m_commands.constFind(it.key());
    it.value()->setEnabled(rule != m_commands.constEnd() && (!rule->enabled || rule->enabled()));
    if (it.value()->isCheckable()) it.value()->setChecked(it.key() == theApp.m_nLookCommandId);
  }
}

void CMainFrame::ApplyAppLook(int id) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  theApp.m_nLookCommandId = id;
  if (id >= 215 && id <= 218) g_lastOffice2007Scheme = id;
  if (const Look* look = FindLook(id)) {
    // A disabled command reads grey on every style, as the framework draws it.
    setStyleSheet(QStringLiteral("QTabWidget#ribbon, QTabWidget#ribbon QWidget { background: %1; color: %2; }"
                                 " QTabWidget#ribbon QWidget:disabled { color: #8c8c8c; }")
                      .arg(QString::fromLatin1(look->background), QString::fromLatin1(look->text)));
  }
  update();
  platform::WriteProfileInt(kWorkspaceSection, kApplicationLookEntry, id);
  UpdateCommandUI();
  QApplication::restoreOverrideCursor();
}

CChildFrame* CMainFrame::MDIGetActive() const {
  return m_mdiArea ? dynamic_cast<CChildFrame*>(m_mdiArea->currentSubWindow()) : nullptr;
}

QWidget* CMainFrame::GetActiveView() const {
  CChildFrame* child = MDIGetActive();
  return child ? child->GetActiveView() : nullptr;
}

void CMainFrame::UpdateCaption() {
  CChildFrame* child = MDIGetActive();
  const QString program = QStringLiteral("Kelvanu");
  setWindowTitle(child && !child->windowTitle().isEmpty() ? child->windowTitle() + " - " + program : program);
  if (child) {
    // A re-titled window changes the caption too.
    QObject::disconnect(child, &QWidget::windowTitleChanged, this, nullptr);
    QObject::connect(child, &QWidget::windowTitleChanged, this, [this] { UpdateCaption(); });
  }
}

bool CMainFrame::NotificationAreaAvailable() { return QSystemTrayIcon::isSystemTrayAvailable(); }

void CMainFrame::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange || !isMinimized() || !NotificationAreaAvailable()) return;
  // Hidden to the notification area instead of minimised; done after the state change has been handled.
  QTimer::singleShot(0, this, [this] {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    HideToNotificationArea();
  });
}

void CMainFrame::HideToNotificationArea() {
  hide();
  if (theApp.m_pDlgTCherKQin) theApp.m_pDlgTCherKQin->hide();
  if (theApp.m_pDlgSafeConnect) theApp.m_pDlgSafeConnect->hide();
  m_trayIcon->show();
  m_bInTray = true;
}

void CMainFrame::ShowMaximized() {
  // The maximised state is only a wish to the window manager; a kiosk session has none, and the frame would keep
  // the size it was made with. So it takes the area itself, its window made first so that its border is known.
  create();
  if (const QScreen* place = screen())
    setGeometry(place->availableGeometry().marginsRemoved(windowHandle()->frameMargins()));
  showMaximized();
}

platform::LRESULT CMainFrame::OnTrayIcon(platform::WPARAM, platform::LPARAM lParam) {
  if (lParam != WM_LBUTTONDOWN) return 1;
  m_trayIcon->hide();
  m_bInTray = false;
  ShowMaximized();
  if (theApp.m_pDlgTCherKQin) {
    theApp.m_pDlgTCherKQin->showNormal();
    theApp.m_pDlgTCherKQin->update();
  }
  if (theApp.m_pDlgSafeConnect) {
    theApp.m_pDlgSafeConnect->showNormal();
    theApp.m_pDlgSafeConnect->update();
  }
  update();
  return 1;
}

void CMainFrame::OnDeviceManage() {
  // A new modeless dialog on every click, owned by the frame; it deletes itself when it closes.
  auto* dlg = new CDlgConnect(this);
  if (!dlg->Create()) {
    delete dlg;  // no window was made, so none would ever delete it
    return;
  }
  dlg->ShowWindow(platform::SW_SHOW);
  dlg->CenterWindow();
}

void CMainFrame::OnOperatorManage() { OpenOwnDialog(new CDlgOperator(this)); }

void CMainFrame::OnModifyPassword() { OpenOwnDialog(new CDlgModPwd(this)); }

void CMainFrame::OnVoiceConfig() {
  // A new modeless dialog on every click, owned by the frame; it deletes itself when it ends.
  auto* dlg = new CDlgVoice(theApp.m_pVoice.get(), this);
  if (!dlg->Create()) {
    delete dlg;  // no window was made, so none would ever delete it
    return;
  }
  dlg->ShowWindow(platform::SW_SHOW);
  dlg->CenterWindow();
}
