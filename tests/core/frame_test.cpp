// The main frame: its commands and their enable rules, the visual style kept in the per-user store, the module
// windows (one per module), the active view, and hiding to the notification area with the handover dialog.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QGroupBox>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "core/ui/ChildFrm.h"
#include "platform/ado/adoconn.h"
#include "station/ui/DlgSafeConnect.h"
#include "station/ui/DlgTCherKQin.h"
#include "station/ui/DlgVoice.h"
#include "station/ui/TovraneView.h"
#include "tests/core/frame_fixture.h"
#include "tests/testmain/screenshot.h"

namespace {

using frametest::FrameRun;

TEST(MainFrame, CommandsEnabledAsTheFlagsSayAndTheDisabledOnesStayDisabled) {
  FrameRun run;
  CMainFrame* frame = run.openFrame();
  for (int command : {32775, 32783, 32784, 32785, 32786, 32789, 32790, 32791, 32796, 57664, 57665, 215, 219})
    EXPECT_TRUE(run.enabled(command)) << command;
  for (int command : {32792, 32793, 32794, 32795, 60001}) EXPECT_FALSE(run.enabled(command)) << command;
  // A disabled command given anyway does nothing: no login is asked for and no window opens.
  EXPECT_TRUE(frame->RunCommand(32793));
  EXPECT_TRUE(run.windows().isEmpty());
  EXPECT_FALSE(frame->RunCommand(12345));
  EXPECT_EQ(frame->StatusPaneText(kStatusPaneId), "Kelvanu");
  EXPECT_EQ(frame->windowTitle(), "Kelvanu");
  testsupport::SaveScreenshot(frame, "main_frame");
}

TEST(MainFrame, RibbonHasTheCategoriesPanelsAndCommandsOfItsTable) {
  FrameRun run;
  QTabWidget* ribbon = run.openFrame()->Ribbon();
  QStringList categories;
  for (int i = 0; i < ribbon->count(); ++i) categories << ribbon->tabText(i);
  EXPECT_EQ(categories, (QStringList{"幼儿交接", "教师考勤", "智能卡", "学校信息", "广播管理"}));
  // Each panel's caption with the captions of its buttons.
  QStringList panels;
  for (QGroupBox* panel : ribbon->widget(2)->findChildren<QGroupBox*>()) {
    QStringList buttons;
    for (QToolButton* b : panel->findChildren<QToolButton*>()) buttons << b->text();
    panels << panel->title() + ":" + buttons.join(',');
  }
  EXPECT_EQ(panels, (QStringList{"配卡:家长卡,教师卡", "智能卡管理:智能卡"}));
  // The application menu: its commands, the empty recent-document list and the exit at the bottom.
  auto* appButton = qobject_cast<QToolButton*>(ribbon->cornerWidget(Qt::TopLeftCorner));
  ASSERT_NE(appButton, nullptr);
  QStringList menu;
  for (QAction* a : appButton->menu()->actions())
    if (!a->isSeparator()) menu << a->text();
  EXPECT_EQ(menu, (QStringList{"数据配置", "设备管理", "语音设置", "用户管理", "密码修改", "退出", "最近使用的文档",
                               "退出(&X)"}));
}

TEST(MainFrame, EachSpeechCommandOpensANewSettingsDialog) {
  FrameRun run;
  CMainFrame* frame = run.openFrame();
  frame->RunCommand(32796);
  frame->RunCommand(32796);
  const QList<CDlgVoice*> dialogs = frame->findChildren<CDlgVoice*>();
  ASSERT_EQ(dialogs.size(), 2);
  for (CDlgVoice* dlg : dialogs) EXPECT_TRUE(dlg->isVisible());
}

TEST(MainFrame, StyleSurvivesARestartAndCarriesTheRadioMark) {
  FrameRun run;
  CMainFrame* frame = run.openFrame();
  EXPECT_EQ(theApp.m_nLookCommandId, kDefaultLook);  // nothing stored yet
  ASSERT_TRUE(frame->RunCommand(218));
  frame = run.openFrame();
  EXPECT_EQ(theApp.m_nLookCommandId, 218);
  frame->UpdateCommandUI();
  for (int look = 215; look <= 219; ++look) {
    ASSERT_EQ(frame->CommandActions(look).size(), 1);
    EXPECT_EQ(frame->CommandActions(look).front()->isChecked(), look == 218) << look;
  }
  EXPECT_EQ(platform::GetProfileInt(kWorkspaceSection, kApplicationLookEntry, 0), 218);
  testsupport::SaveScreenshot(frame, "main_frame_aqua");
}

TEST(MainFrame, AModuleCommandOpensOneWindowAndOnlyRetitlesIt) {
  FrameRun run;
  CMainFrame* frame = run.openFrame();
  theApp.m_bLoggedIn = TRUE;
  frame->RunCommand(32789);
  frame->RunCommand(32789);
  ASSERT_EQ(run.titles(), QStringList{"安全交接"});
  frame->RunCommand(32784);  // the title, not the ribbon caption "教职工管理"
  EXPECT_EQ(run.titles(), (QStringList{"安全交接", "教师管理"}));
  QMdiSubWindow* staff = frame->MdiArea()->currentSubWindow();
  EXPECT_EQ(frame->windowTitle(), "教师管理 - Kelvanu");
  // Given again while the other window is in front: nothing visible changes.
  run.windows().front()->setWindowTitle("renamed");
  frame->RunCommand(32789);
  EXPECT_EQ(frame->MdiArea()->currentSubWindow(), staff);
  EXPECT_EQ(run.titles(), (QStringList{"安全交接", "教师管理"}));
  // A closed window's command opens a fresh one.
  staff->close();
  QTest::qWait(10);
  ASSERT_EQ(run.windows().size(), 1);
  frame->RunCommand(32784);
  EXPECT_EQ(run.titles(), (QStringList{"安全交接", "教师管理"}));
  EXPECT_NE(frame->MdiArea()->currentSubWindow(), staff);
}

TEST(MainFrame, ActiveViewIsTheCurrentChildsViewAlsoWhileADialogHasTheFocus) {
  FrameRun run;
  CMainFrame* frame = run.openFrame();
  EXPECT_EQ(frame->GetActiveView(), nullptr);
  theApp.m_bLoggedIn = TRUE;
  frame->RunCommand(32789);
  frame->RunCommand(32783);
  auto* current = dynamic_cast<CChildFrame*>(frame->MdiArea()->currentSubWindow());
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(current->GetActiveDocument()->GetTitle(), "学生管理");
  EXPECT_EQ(frame->GetActiveView(), current->GetActiveView());
  QDialog other;
  other.show();
  other.activateWindow();
  QTest::qWait(10);
  EXPECT_EQ(frame->GetActiveView(), current->GetActiveView());
  EXPECT_NE(frame->ActiveViewOf<platform::CWnd>(), nullptr);
  // Views of modules that are not built yet are no windows that take messages (the web page, which no command
  // opens).
  ASSERT_TRUE(theApp.OpenModuleDocument(theApp.m_pTplBrowser, QString()));
  EXPECT_EQ(frame->ActiveViewOf<platform::CWnd>(), nullptr);
}

// In a frame of 800 by 600 pixels the handover history window scrolls instead of letting its buttons cover the
// filters: every control keeps its place, and a scroll brings "开始交接" into view; the tab row cuts no title; the
// record windows opened beside it scroll as well rather than let a button cover a filter.
TEST(MainFrame, WindowsInASmallFrameScrollAndNoButtonCoversAFilter) {
  FrameRun run;
  CMainFrame* frame = run.openFrame();
  frame->showNormal();
  frame->resize(800, 600);
  theApp.m_bLoggedIn = TRUE;
  frame->RunCommand(32789);
  frame->RunCommand(32783);  // a second tab, so that the tab row shows both titles
  frame->MdiArea()->setActiveSubWindow(frame->MdiArea()->subWindowList().front());
  QTest::qWait(20);
  auto* view = dynamic_cast<CTovraneView*>(frame->GetActiveView());
  ASSERT_NE(view, nullptr);
  auto* scroller = qobject_cast<QScrollArea*>(view->parentWidget()->parentWidget());
  ASSERT_NE(scroller, nullptr);
  EXPECT_LT(scroller->viewport()->width(), view->width());  // narrower than the form: it scrolls
  testsupport::SaveScreenshot(frame, "main_frame_800x600_history");
  // Seven windows: the tab row still shows every title whole, none scrolled out at its left end.
  for (int command : {32775, 32784, 32785, 32790, 32786}) frame->RunCommand(command);
  QTest::qWait(20);
  testsupport::SaveScreenshot(frame, "main_frame_800x600_seven_tabs");
  auto* tabs = frame->MdiArea()->findChild<QTabBar*>();
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->count(), 7);
  for (int i = 0; i < tabs->count(); ++i) {
    const QRect tab = tabs->tabRect(i);
    EXPECT_GE(tab.left(), 0) << tabs->tabText(i).toStdString();
    EXPECT_LE(tab.left(), tabs->width()) << tabs->tabText(i).toStdString();
    EXPECT_GT(tab.width(), tabs->fontMetrics().horizontalAdvance(tabs->tabText(i))) << tabs->tabText(i).toStdString();
  }
  // No window lets a button slide over another control: the record windows place theirs from the right edge.
  for (QMdiSubWindow* window : frame->MdiArea()->subWindowList()) {
    frame->MdiArea()->setActiveSubWindow(window);
    QTest::qWait(10);
    auto* form = dynamic_cast<QWidget*>(frame->GetActiveView());
    ASSERT_NE(form, nullptr);
    const QList<QWidget*> controls = form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* button : controls) {
      if (!qobject_cast<QPushButton*>(button) || button->isHidden()) continue;
      for (QWidget* other : controls) {
        if (other == button || other->isHidden() || qobject_cast<QLabel*>(other) ||
            qobject_cast<QAbstractItemView*>(other))
          continue;
        EXPECT_FALSE(button->geometry().intersects(other->geometry()))
            << window->windowTitle().toStdString() << ": \"" << qobject_cast<QPushButton*>(button)->text().toStdString()
            << "\" covers a " << other->metaObject()->className();
      }
    }
  }
  frame->MdiArea()->setActiveSubWindow(frame->MdiArea()->subWindowList().front());

  auto* start = view->DlgItem<QPushButton>(CTovraneView::IDC_START);
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->text(), "开始交接");
  scroller->ensureWidgetVisible(start);
  EXPECT_FALSE(start->visibleRegion().isEmpty());
  for (int button : {CTovraneView::IDC_STATS, CTovraneView::IDC_START, CTovraneView::IDC_QUERY,
                     CTovraneView::IDC_DELETE, CTovraneView::IDC_EXPORT}) {
    for (int filter : {CTovraneView::IDC_STUNO, CTovraneView::IDC_STUNAME, CTovraneView::IDC_GRADE,
                       CTovraneView::IDC_CLASS, CTovraneView::IDC_DATE})
      EXPECT_FALSE(view->GetDlgItem(button)->geometry().intersects(view->GetDlgItem(filter)->geometry()))
          << button << " covers " << filter;
  }
}

// The notification area: the hide and restore that a minimise and a click on the icon run.
TEST(MainFrame, HidingTakesTheHandoverDialogAlongAndALeftClickBringsAllBack) {
  FrameRun run;
  CMainFrame* frame = run.openFrame();
  frame->showNormal();
  auto* handover = new CDlgSafeConnect(frame);
  theApp.m_pDlgSafeConnect = handover;
  handover->show();
  auto* attendance = new CDlgTCherKQin(frame);
  theApp.m_pDlgTCherKQin = attendance;
  attendance->show();
  frame->HideToNotificationArea();
  EXPECT_FALSE(frame->isVisible());
  EXPECT_FALSE(handover->isVisible());
  EXPECT_FALSE(attendance->isVisible());
  EXPECT_TRUE(frame->IsInNotificationArea());
  for (platform::LPARAM ignored : {WM_RBUTTONDOWN, WM_LBUTTONDBLCLK}) {
    EXPECT_EQ(frame->SendMessage(WM_MAINFRAME_TRAY_NOTIFY, kTrayIconId, ignored), 1);
    EXPECT_FALSE(frame->isVisible());
  }
  EXPECT_EQ(frame->SendMessage(WM_MAINFRAME_TRAY_NOTIFY, kTrayIconId, WM_LBUTTONDOWN), 1);
  EXPECT_TRUE(frame->isVisible());
  EXPECT_TRUE(frame->isMaximized());
  EXPECT_EQ(frame->frameGeometry(), frame->screen()->availableGeometry());
  EXPECT_TRUE(handover->isVisible());
  EXPECT_TRUE(attendance->isVisible());
  EXPECT_FALSE(frame->IsInNotificationArea());
  delete handover;
  delete attendance;
  EXPECT_EQ(theApp.m_pDlgSafeConnect, nullptr);
  EXPECT_EQ(theApp.m_pDlgTCherKQin, nullptr);
}

TEST(MainFrame, WithoutANotificationAreaAMinimiseMinimisesNormally) {
  FrameRun run;
  ASSERT_FALSE(CMainFrame::NotificationAreaAvailable());  // the offscreen platform has none
  CMainFrame* frame = run.openFrame();
  auto* handover = new CDlgSafeConnect(frame);
  theApp.m_pDlgSafeConnect = handover;
  handover->show();
  frame->showMinimized();
  QTest::qWait(20);
  EXPECT_TRUE(frame->isMinimized());
  EXPECT_TRUE(frame->isVisible());
  EXPECT_TRUE(handover->isVisible());
  EXPECT_FALSE(frame->IsInNotificationArea());
  delete handover;
}

TEST(MainFrame, StartUpShowsTheFrameMaximisedWithTheTenTemplatesAndExitRemovesIt) {
  FrameRun run;
  QString error;
  ASSERT_TRUE(platform::ado::CreateDatabaseFile(run.file("nersery.mdb"), QString(), &error));
  theApp.Create();
  ASSERT_EQ(theApp.InitInstance(), TRUE);
  CMainFrame* frame = static_cast<CMainFrame*>(theApp.m_pMainWnd);
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->isVisible());
  EXPECT_TRUE(frame->isMaximized());
  // It covers the screen's available area at once: the offscreen platform acts on the maximised state only when
  // its events are handled, as a window manager would, and a screen without a window manager never does.
  EXPECT_EQ(frame->frameGeometry(), frame->screen()->availableGeometry());
  QList<int> registered;
  for (CDocTemplate* t : {theApp.m_pTplCardMng, theApp.m_pTplTeCherCardMng, theApp.m_pTplTeCherKQMng,
                          theApp.m_pTplHandoverRecords, theApp.m_pTplFamilyMng, theApp.m_pTplTeacherMng,
                          theApp.m_pTplClassMng, theApp.m_pTplStuMng, theApp.m_pTplBroadCastMng, theApp.m_pTplBrowser})
    registered << (t ? t->ResourceId() : 0);
  EXPECT_EQ(registered, (QList<int>{364, 370, 361, 360, 362, 363, 366, 365, 375, 375}));
  QPointer<CMainFrame> alive(frame);
  theApp.ExitInstance();
  EXPECT_TRUE(alive.isNull());
  EXPECT_EQ(theApp.m_pMainWnd, nullptr);
  theApp.Destroy();
}

}  // namespace
