#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QPointer>

#include "core/ChildFrm.h"
#include "core/DocTemplates.h"
#include "station/DlgSafeConnect.h"
#include "tests/station/history_fixture.h"

namespace {

// The history window and another module's view as two windows of a main frame; the handover dialog sends to
// the view of the current one, as the frame gives it.
class HistoryInFrame : public HistoryTest {
 protected:
  void SetUp() override {
    HistoryTest::SetUp();
    theApp.m_strIniPath = dir.file("Quorbel.ini");
    Run("insert into Tab_ElecLabelInfo (ElecLabel, ElecLabelNo, CardTypeCode, CardStatus) values (?, ?, ?, ?)",
        {"CARD-A", kCard1, "02", "1"});
    main.setCentralWidget(area);
    history = new CTovraneView;
    ASSERT_TRUE(history->Create());
    historyFrame = AddFrame(history);
    platform::DialogTemplate empty;
    empty.size = QSize(100, 50);
    other = new platform::CFormView(empty);
    ASSERT_TRUE(other->Create());
    otherFrame = AddFrame(other);
    main.resize(1300, 800);
    main.show();
    CDlgSafeConnect::SetActiveViewSource([this]() -> platform::CWnd* {
      QMdiSubWindow* current = area->currentSubWindow();
      return current ? dynamic_cast<platform::CWnd*>(current->widget()) : nullptr;
    });
  }
  void TearDown() override {
    CDlgSafeConnect::SetActiveViewSource(nullptr);
    if (theApp.m_pDlgSafeConnect) theApp.m_pDlgSafeConnect->OnEndHandover();
    QApplication::processEvents();
    theApp.m_strIniPath.clear();
    HistoryTest::TearDown();
  }
  CChildFrame* AddFrame(QWidget* viewWidget) {
    auto* frame = new CChildFrame(new CDocument(nullptr), viewWidget);
    area->addSubWindow(frame);
    frame->show();
    return frame;
  }
  QStringList ListedInFrame() const {
    QStringList times;
    for (int r = 0; r < history->List().GetItemCount(); ++r) times << history->List().GetItemText(r, 9);
    return times;
  }

  QMainWindow main;
  QMdiArea* area = new QMdiArea;
  CTovraneView* history = nullptr;
  platform::CFormView* other = nullptr;
  CChildFrame* historyFrame = nullptr;
  CChildFrame* otherFrame = nullptr;
};

TEST_F(HistoryInFrame, CardHandoverRefreshesOnlyTheActiveHistoryWindow) {
  auto* dlg = new CDlgSafeConnect(&main);
  ASSERT_TRUE(dlg->Create());
  theApp.m_pDlgSafeConnect = dlg;

  area->setActiveSubWindow(otherFrame);
  ASSERT_TRUE(dlg->ProcessCard("CARD-A"));
  EXPECT_TRUE(ListedInFrame().isEmpty());
  EXPECT_TRUE(history->Source().isEmpty());

  area->setActiveSubWindow(historyFrame);
  ASSERT_TRUE(dlg->ProcessCard("CARD-A"));
  // The day's card handovers, both new ones included; the platform's event is not a card event.
  EXPECT_EQ(history->Source(), "device");
  EXPECT_EQ(ListedInFrame(), (QStringList{"2024-3-5 8:5:9", "2024-3-5 16:30:0", "2024-3-5 9:0:0", "2024-3-5 10:0:0",
                                          "2024-3-5 10:0:0"}));
  EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join('|').toStdString();
}

TEST_F(HistoryInFrame, StartOpensOneHandoverDialogThatOutlivesTheWindow) {
  history->DlgItem<QPushButton>(CTovraneView::IDC_START)->click();
  QPointer<CDlgSafeConnect> dlg = theApp.m_pDlgSafeConnect;
  ASSERT_TRUE(dlg);
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_EQ(dlg->windowTitle(), "安全交接");
  EXPECT_EQ(dlg->parentWidget(), &main);

  history->DlgItem<QPushButton>(CTovraneView::IDC_START)->click();
  EXPECT_EQ(theApp.m_pDlgSafeConnect, dlg.data());
  EXPECT_EQ(main.findChildren<CDlgSafeConnect*>().size(), 1);

  historyFrame->close();
  QApplication::processEvents();
  EXPECT_TRUE(dlg);
  EXPECT_EQ(theApp.m_pDlgSafeConnect, dlg.data());
}

TEST_F(HistoryInFrame, RightClickShowsTheEditMenuWithoutCommands) {
  theApp.PreLoadState();
  history->ShowEditMenu(history->mapToGlobal(QPoint(700, 20)));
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
