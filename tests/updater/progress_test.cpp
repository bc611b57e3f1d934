// The updater's progress bar: its text, when it repaints, and what it draws.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPixmap>
#include <QProgressBar>
#include <QWidget>
#include <thread>

#include "platform/ui/dialog.h"
#include "tests/testmain/screenshot.h"
#include "updater/ui/TextProgressCtrl.h"

namespace {

using namespace platform;

struct PaintCounter : QObject {
  int paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// A shown window with a progress control bound to the text bar, `width` pixels wide.
struct BoundBar {
  QWidget window;
  // Owned by `window` as its child. `window` is declared before `bar`, so the control is destroyed
  // while the widget still exists.
  QProgressBar* widget = new QProgressBar(&window);
  CTextProgressCtrl bar;
  PaintCounter counter;
  explicit BoundBar(int width = 100) {
    widget->setGeometry(0, 0, width, 20);
    window.resize(width, 20);
    bar.SubclassWindow(widget);
    widget->installEventFilter(&counter);  // sees each paint before the control does
    window.show();
    QApplication::processEvents();
    counter.paints = 0;
  }
  // Red stands for "nothing drawn": the widget is rendered without its own background, so a pixel
  // it leaves alone keeps the fill colour.
  QColor PixelAt(int x, QRgb background = qRgb(255, 0, 0)) {
    QPixmap surface(widget->size());
    surface.fill(QColor(background));
    widget->render(&surface, QPoint(), QRegion(), QWidget::RenderFlags());  // no background of its own
    return surface.toImage().pixelColor(x, widget->height() / 2);
  }
};

TEST(TextProgress, ShowsThePercentageCutTowardZero) {
  BoundBar b;
  // The share is worked out in floating point and then cut: 0.29 * 100 is 28.999..., so 29 shows
  // as 28%, while 33 comes out whole. A position past the range is not held back, so 120 gives
  // 120%.
  const std::pair<int, const char*> cases[] = {{29, "28%"}, {57, "56%"},   {58, "57%"}, {33, "33%"},
                                               {99, "99%"}, {100, "100%"}, {0, "0%"},   {120, "120%"}};
  for (const auto& [position, text] : cases) {
    b.bar.SetPos(position);
    EXPECT_EQ(b.bar.DisplayText(), QString::fromLatin1(text)) << position;
  }
}

TEST(TextProgress, SetPosBeforeBindingStoresNothing) {
  CTextProgressCtrl bar;
  EXPECT_EQ(bar.SetPos(40), -1);
  QProgressBar widget;
  bar.SubclassWindow(&widget);
  // SetPos returns the position before the call: 0 here shows that the 40 was not kept for later.
  EXPECT_EQ(bar.SetPos(7), 0);
  EXPECT_EQ(bar.SetPos(9), 7);
}

TEST(TextProgress, RepaintsOnlyWhenTheFilledWidthChanges) {
  BoundBar b(100);
  // 1000 steps over 100 pixels make 10 steps a pixel: 10 and 15 both fill one pixel, 20 fills two.
  // The counts are read without running the event loop, so the repaint has to happen inside
  // SetPos.
  b.bar.SetRange(0, 1000);
  b.bar.SetPos(10);  // 1 pixel
  EXPECT_EQ(b.counter.paints, 1);
  b.bar.SetPos(15);  // still 1 pixel: stored, not painted
  EXPECT_EQ(b.counter.paints, 1);
  EXPECT_EQ(b.bar.DisplayText(), "1%");
  b.bar.SetPos(20);
  EXPECT_EQ(b.counter.paints, 2);
  b.widget->resize(101, 20);
  QApplication::processEvents();
  b.counter.paints = 0;
  b.bar.SetPos(20);  // the same width as before the resize, yet the width is computed anew
  EXPECT_EQ(b.counter.paints, 1);
}

TEST(TextProgress, SetPosFromAnotherThreadRepaintsOnTheWindowsThread) {
  BoundBar b(100);
  std::thread worker([&] { b.bar.SetPos(50); });
  worker.join();
  // The worker is finished, yet nothing is painted before the event loop runs here: the repaint
  // has been handed to the window's thread.
  EXPECT_EQ(b.counter.paints, 0);
  QApplication::processEvents();
  EXPECT_EQ(b.counter.paints, 1);
  EXPECT_EQ(b.bar.DisplayText(), "50%");
}

TEST(TextProgress, DrawsTheFilledPartAndTheRest) {
  BoundBar b(100);
  const QColor bar = QApplication::palette().color(QPalette::Highlight);
  const QColor back = QApplication::palette().color(QPalette::Base);
  b.bar.SetPos(33);
  EXPECT_EQ(b.PixelAt(1), bar);
  EXPECT_EQ(b.PixelAt(98), back);
  b.bar.SetPos(100);
  EXPECT_EQ(b.PixelAt(98), bar);  // full
  b.bar.SetRange(50, 50);         // equal ends draw nothing
  EXPECT_EQ(b.PixelAt(1), QColor(255, 0, 0));
  // The position 100 outlived the change of range although it lies outside it, and the empty range
  // shows 0% instead of dividing by zero.
  EXPECT_EQ(b.bar.SetPos(60), 100);
  EXPECT_EQ(b.bar.DisplayText(), "0%");
}

TEST(TextProgress, OwnTextReplacesThePercentageUntilAnEmptyOne) {
  BoundBar b;
  b.bar.SetPos(40);
  EXPECT_EQ(b.bar.SendMessage(WM_SETTEXT, 0, LPARAM("abcdef")), 1);
  EXPECT_EQ(b.bar.DisplayText(), "abcdef");
  // Lets the repaint for the new text happen before the counter is cleared; otherwise it would be
  // counted for the second message.
  QApplication::processEvents();
  b.counter.paints = 0;
  b.bar.SendMessage(WM_SETTEXT, 0, LPARAM("abcdef"));  // the same text: no repaint
  QApplication::processEvents();
  EXPECT_EQ(b.counter.paints, 0);

  char buffer[8] = "zzzzzzz";
  EXPECT_EQ(b.bar.SendMessage(WM_GETTEXT, 4, LPARAM(buffer)), 3);  // cut to the buffer, ended with a zero
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(b.bar.SendMessage(WM_GETTEXT, 0, LPARAM(buffer)), 0);
  EXPECT_EQ(b.bar.SendMessage(WM_GETTEXT, sizeof buffer, LPARAM(buffer)), 6);
  EXPECT_STREQ(buffer, "abcdef");

  b.bar.SendMessage(WM_SETTEXT, 0, LPARAM(""));
  // The position stayed at 40 beneath the text, so the percentage returns without a new SetPos.
  EXPECT_EQ(b.bar.DisplayText(), "40%");
  b.bar.SendMessage(WM_SETTEXT, 0, LPARAM("x"));
  b.bar.SendMessage(WM_SETTEXT, 0, 0);  // a null text empties it too
  EXPECT_EQ(b.bar.DisplayText(), "40%");
}

TEST(TextProgress, BoundToTheUpdatersDialogItPaintsItsBar) {
  CDialog dlg(102);
  ASSERT_TRUE(dlg.Create());
  CTextProgressCtrl bar;
  bar.SubclassWindow(dlg.GetDlgItem(1003));
  dlg.ShowWindow(SW_SHOW);
  bar.SetPos(57);
  const QImage shot = dlg.GetDlgItem(1003)->grab().toImage();
  // 57% fills the second column from the left and leaves the second from the right.
  EXPECT_EQ(shot.pixelColor(1, 1), QApplication::palette().color(QPalette::Highlight));
  EXPECT_EQ(shot.pixelColor(shot.width() - 2, 1), QApplication::palette().color(QPalette::Base));
  testsupport::SaveScreenshot(&dlg, "updater_progress");
}

}  // namespace
