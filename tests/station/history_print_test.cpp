// Printing the handover history window from the main frame: the print commands and their keys reach the active
// module window, its child frame serves them while the print preview is shown, and F6 steps through the windows.
// The print dialog is answered by the test and prints to a PDF file in the scratch folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTest>

#include "core/ui/ChildFrm.h"
#include "station/ui/TovraneView.h"
#include "tests/core/frame_fixture.h"

namespace {

class HistoryPrint : public ::testing::Test, public frametest::FrameRun {
 protected:
  void SetUp() override {
    main = openFrame();
    theApp.m_bLoggedIn = TRUE;
    ASSERT_TRUE(main->RunCommand(32789));
    historyFrame = main->MDIGetActive();
    ASSERT_NE(historyFrame, nullptr);
    history = dynamic_cast<CTovraneView*>(historyFrame->GetActiveView());
    ASSERT_NE(history, nullptr);
    ASSERT_TRUE(main->RunCommand(32784));
    otherFrame = main->MDIGetActive();
    ASSERT_NE(otherFrame, historyFrame);
    CTovraneView::SetPrintDialogRunner([this](QPrinter& printer, QWidget*) {
      ++asked;
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(file("print.pdf"));
      return true;
    });
  }
  void TearDown() override {
    CTovraneView::SetPrintDialogRunner(nullptr);
    main->MdiArea()->closeAllSubWindows();
    QApplication::processEvents();
  }

  void Activate(CChildFrame* child) { main->MdiArea()->setActiveSubWindow(child); }
  bool Printed() const {
    QFile pdf(file("print.pdf"));
    return pdf.open(QIODevice::ReadOnly) && pdf.readAll().startsWith("%PDF");
  }
  // Opens the history window's preview through the frame.
  QPrintPreviewDialog* OpenPreview() {
    Activate(historyFrame);
    main->RunCommand(ID_FILE_PRINT_PREVIEW);
    return historyFrame->PrintPreview();
  }

  CMainFrame* main = nullptr;
  CChildFrame* historyFrame = nullptr;
  CChildFrame* otherFrame = nullptr;
  CTovraneView* history = nullptr;
  int asked = 0;
};

TEST_F(HistoryPrint, CommandsReachOnlyTheActiveHistoryWindow) {
  // Another module's window prints nothing and previews nothing.
  for (int command : {ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW}) EXPECT_TRUE(main->RunCommand(command));
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(historyFrame->PrintPreview(), nullptr);
  EXPECT_FALSE(otherFrame->OnCmdMsg(ID_FILE_PRINT));

  Activate(historyFrame);
  main->RunCommand(ID_FILE_PRINT);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(Printed());

  QPrintPreviewDialog* preview = OpenPreview();
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->parentWidget(), history);
  EXPECT_EQ(asked, 1);
}

TEST_F(HistoryPrint, PreviewIsCheckedExactlyWhileShown) {
  EXPECT_FALSE(historyFrame->IsCommandChecked(ID_FILE_PRINT_PREVIEW));
  ASSERT_NE(OpenPreview(), nullptr);
  EXPECT_TRUE(historyFrame->IsCommandChecked(ID_FILE_PRINT_PREVIEW));
  EXPECT_FALSE(historyFrame->IsCommandChecked(ID_FILE_PRINT));
  EXPECT_FALSE(otherFrame->IsCommandChecked(ID_FILE_PRINT_PREVIEW));
  // Closed by the operator rather than by the command.
  historyFrame->PrintPreview()->close();
  EXPECT_FALSE(historyFrame->IsCommandChecked(ID_FILE_PRINT_PREVIEW));
}

TEST_F(HistoryPrint, DuringPreviewTheChildFramePrintsFromItOrClosesIt) {
  const struct {
    int command;
    int asks;  // print and quick print both ask the print dialog
  } cases[] = {{ID_FILE_PRINT, 1}, {ID_FILE_PRINT_DIRECT, 1}, {ID_FILE_PRINT_PREVIEW, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    QFile::remove(file("print.pdf"));
    asked = 0;
    ASSERT_NE(OpenPreview(), nullptr);
    main->RunCommand(c.command);
    // Posted: the preview is still shown when the command returns.
    EXPECT_NE(historyFrame->PrintPreview(), nullptr);
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !historyFrame->PrintPreview(); }, 5000));
    QApplication::processEvents();
    EXPECT_EQ(asked, c.asks);
    EXPECT_EQ(Printed(), c.asks == 1);
    EXPECT_FALSE(historyFrame->IsCommandChecked(ID_FILE_PRINT_PREVIEW));
  }
}

TEST_F(HistoryPrint, PrintAskedTwiceDuringPreviewPrintsOnce) {
  ASSERT_NE(OpenPreview(), nullptr);
  main->RunCommand(ID_FILE_PRINT);
  main->RunCommand(ID_FILE_PRINT_DIRECT);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !historyFrame->PrintPreview(); }, 5000));
  QApplication::processEvents();
  EXPECT_EQ(asked, 1);
}

TEST_F(HistoryPrint, KeysPrintTheActiveWindowAndStepThroughTheWindows) {
  main->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(main));
  QTest::keyClick(main, Qt::Key_P, Qt::ControlModifier);
  EXPECT_EQ(asked, 0);  // the other module's window is in front

  QTest::keyClick(main, Qt::Key_F6);  // from the last window round to the first
  EXPECT_EQ(main->MDIGetActive(), historyFrame);
  QTest::keyClick(main, Qt::Key_P, Qt::ControlModifier);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(Printed());

  // Three windows tell next from previous.
  ASSERT_TRUE(main->RunCommand(32783));
  CChildFrame* third = main->MDIGetActive();
  const struct {
    Qt::KeyboardModifiers modifiers;
    CChildFrame* then;
  } steps[] = {{Qt::NoModifier, historyFrame},
               {Qt::NoModifier, otherFrame},
               {Qt::ShiftModifier, historyFrame},
               {Qt::ShiftModifier, third},
               {Qt::ShiftModifier, otherFrame}};
  for (const auto& step : steps) {
    QTest::keyClick(main, Qt::Key_F6, step.modifiers);
    EXPECT_EQ(main->MDIGetActive(), step.then);
  }
}

}  // namespace
