/*
 * Runs the handover history window inside a real main frame, together with the handover dialog
 * that feeds it. A card or a platform pick-up processed by the dialog is stored and then refreshes
 * the history window if that window is the active one. The tests therefore switch the active MDI
 * window between two otherwise equal calls and compare the list and its source. Further tests
 * cover the start button and the right-click menu.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QPointer>

#include "core/ui/ChildFrm.h"
#include "core/ui/DocTemplates.h"
#include "core/ui/MainFrm.h"
#include "platform/registry.h"
#include "station/ui/DlgSafeConnect.h"
#include "tests/station/history_fixture.h"
#include "tests/testmain/screenshot.h"

namespace {

// The main frame as start-up leaves it, after a login: the handover records command opens the history
// window, the staff records command another module's window. The handover dialog sends to the frame's active view.
class HistoryInFrame : public HistoryTest {
 protected:
  // The base class comes first because the card row needs its database connection. CARD-A is given
  // the number of parent U1's card, so a swipe of it counts as a handover by U1.
  void SetUp() override {
    HistoryTest::SetUp();
    Run("insert into Tab_ElecLabelInfo (ElecLabel, ElecLabelNo, CardTypeCode, CardStatus) values (?, ?, ?, ?)",
        {"CARD-A", kCard1, "02", "1"});
    ASSERT_NO_FATAL_FAILURE(frame.Open(dir));
    main = frame.main;
    ASSERT_TRUE(main->RunCommand(32789));
    historyFrame = main->MDIGetActive();
    ASSERT_NE(historyFrame, nullptr);
    history = dynamic_cast<CTovraneView*>(historyFrame->GetActiveView());
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(historyFrame->windowTitle(), "安全交接");
    // The second window becomes the active one, so a test that needs the history window active
    // must switch back to it.
    ASSERT_TRUE(main->RunCommand(32784));
    otherFrame = main->MDIGetActive();
    ASSERT_NE(otherFrame, historyFrame);
  }
  // The frame closes first, so that the dialog and the windows end while the database connection
  // still exists.
  void TearDown() override {
    frame.Close();
    HistoryTest::TearDown();
  }
  // The base class's Listed() reads its own view, which is not created here; this one reads the
  // window that the frame owns.
  QStringList ListedInFrame() const {
    QStringList times;
    for (int r = 0; r < history->List().GetItemCount(); ++r) times << history->List().GetItemText(r, 9);
    return times;
  }

  LoggedInFrame frame;
  CMainFrame* main = nullptr;
  CTovraneView* history = nullptr;
  CChildFrame* historyFrame = nullptr;
  CChildFrame* otherFrame = nullptr;
};

TEST_F(HistoryInFrame, CardHandoverRefreshesOnlyTheActiveHistoryWindow) {
  auto* dlg = new CDlgSafeConnect(main);
  ASSERT_TRUE(dlg->Create());
  // Setting the global pointer lets the frame's Close() end this dialog.
  theApp.m_pDlgSafeConnect = dlg;

  main->MdiArea()->setActiveSubWindow(otherFrame);
  // The handover is stored although no window shows it; it turns up in the second refresh below.
  ASSERT_TRUE(dlg->ProcessCard("CARD-A"));
  EXPECT_TRUE(ListedInFrame().isEmpty());
  EXPECT_TRUE(history->Source().isEmpty());

  main->MdiArea()->setActiveSubWindow(historyFrame);
  ASSERT_TRUE(dlg->ProcessCard("CARD-A"));
  // The day's card handovers, both new ones included; the platform's event is not a card event.
  EXPECT_EQ(history->Source(), "device");
  // Both swipes fall on the fixed clock's 10:00:00, hence two equal times without padding. The
  // staff attendance at 08:06 is left out although it shares a handover's number.
  EXPECT_EQ(ListedInFrame(), (QStringList{"2024-3-5 8:5:9", "2024-3-5 16:30:0", "2024-3-5 9:0:0", "2024-3-5 10:0:0",
                                          "2024-3-5 10:0:0"}));
  EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join('|').toStdString();
  QApplication::processEvents();
  testsupport::SaveScreenshot(main, "history_in_main_frame");
}

TEST_F(HistoryInFrame, PlatformPickUpRefreshesOnlyTheActiveHistoryWindowWithCardAndPlatformHandovers) {
  auto* dlg = new CDlgSafeConnect(main);
  ASSERT_TRUE(dlg->Create());
  theApp.m_pDlgSafeConnect = dlg;

  main->MdiArea()->setActiveSubWindow(otherFrame);
  ASSERT_TRUE(dlg->ProcessRemoteItem("U1:S1"));
  EXPECT_TRUE(ListedInFrame().isEmpty());
  EXPECT_TRUE(history->Source().isEmpty());

  main->MdiArea()->setActiveSubWindow(historyFrame);
  ASSERT_TRUE(dlg->ProcessRemoteItem("U1:S1"));
  EXPECT_EQ(history->Source(), "weixin");
  const QStringList listed = ListedInFrame();
  for (const char* time : {"2024-3-5 8:5:9", "2024-3-5 17:0:0", "2024-3-5 10:0:0"})  // card, platform, the new ones
    EXPECT_TRUE(listed.contains(time)) << time << ' ' << listed.join('|').toStdString();
  // One is from the pick-up made while the other window was active, one from the second.
  EXPECT_EQ(listed.count("2024-3-5 10:0:0"), 2);
  EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join('|').toStdString();
}

TEST_F(HistoryInFrame, StartOpensOneHandoverDialogThatOutlivesTheWindow) {
  history->DlgItem<QPushButton>(CTovraneView::IDC_START)->click();
  QPointer<CDlgSafeConnect> dlg = theApp.m_pDlgSafeConnect;
  ASSERT_TRUE(dlg);
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_EQ(dlg->windowTitle(), "安全交接");
  // The main frame is the parent, so closing the history window below leaves the dialog open.
  EXPECT_EQ(dlg->parentWidget(), main);

  history->DlgItem<QPushButton>(CTovraneView::IDC_START)->click();
  EXPECT_EQ(theApp.m_pDlgSafeConnect, dlg.data());
  EXPECT_EQ(main->findChildren<CDlgSafeConnect*>().size(), 1);

  historyFrame->close();
  QApplication::processEvents();
  EXPECT_TRUE(dlg);
  EXPECT_EQ(theApp.m_pDlgSafeConnect, dlg.data());
}

TEST_F(HistoryInFrame, RightClickShowsTheEditMenuWithoutCommands) {
  theApp.PreLoadState();
  history->ShowEditMenu(history->mapToGlobal(QPoint(700, 20)));
  // The menu is still open as a child of the view when ShowEditMenu() returns, so it can be
  // inspected and must be closed here.
  auto* menu = history->findChild<QMenu*>();
  ASSERT_NE(menu, nullptr);
  QStringList items;
  for (QAction* action : menu->actions()) {
    items << action->text();
    EXPECT_FALSE(action->isEnabled());
  }
  EXPECT_EQ(items, (QStringList{"剪切(&T)\tCtrl+X", "复制(&C)\tCtrl+C", "粘贴(&P)\tCtrl+V"}));
  menu->close();
}

}  // namespace
