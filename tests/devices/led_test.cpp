/*
 * Sends pictures to the LED screen calls and checks the image files and the per-screen state they
 * leave. An accepted send returns 1, writes the screen's PNG below the scratch folder and updates
 * its picture, send count and connection. That state outlives a single test, so the fixture resets
 * it before and after each one; the exact call counts depend on this.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QPainter>
#include <climits>

#include "devices/led/ledscreens.h"
#include "tests/testmain/testsupport.h"

namespace {

// A 64 x 16 frame as the handover draws one: a red mark on black.
QImage Frame() {
  QImage frame(64, 16, QImage::Format_RGB32);
  frame.fill(Qt::black);
  // The painter is a temporary that ends with this statement, so the drawing is finished before
  // the frame is returned.
  QPainter(&frame).fillRect(QRect(0, 0, 10, 4), QColor(255, 0, 0));
  return frame;
}

class LedScreens : public ::testing::Test {
 protected:
  void SetUp() override { devices::led::ResetForTests(); }
  void TearDown() override { devices::led::ResetForTests(); }
  testsupport::ScratchFolder folder;
};

TEST_F(LedScreens, WritesEachScreensLastPictureAsAnImage) {
  EXPECT_EQ(User_RealtimeSendData(2, 0, 2, 64, 16, Frame()), 1);
  const QString file = folder.file("led/screen2.png");
  EXPECT_EQ(devices::led::ScreenFile(2), file);
  QImage shown(file);
  ASSERT_FALSE(shown.isNull());
  // Placed at y 2, a picture 16 high needs 2 + 16 = 18 rows, and the mark covers x 0 to 9 and y 2
  // to 5.
  EXPECT_EQ(shown.size(), QSize(64, 18));
  EXPECT_EQ(shown.pixelColor(0, 0), QColor(Qt::black));  // above the picture's place
  EXPECT_EQ(shown.pixelColor(0, 2), QColor(255, 0, 0));
  EXPECT_EQ(shown.pixelColor(9, 5), QColor(255, 0, 0));
  EXPECT_EQ(shown.pixelColor(10, 2), QColor(Qt::black));
  EXPECT_EQ(devices::led::Screen(2).picture, shown.convertToFormat(QImage::Format_RGB32));
  EXPECT_EQ(devices::led::Screen(2).sends, 1);
  EXPECT_FALSE(QFile::exists(folder.file("led/screen1.png")));
}

TEST_F(LedScreens, FolderComesFromTheSettings) {
  folder.write("Station.ini", "[Devices]\nLedFolder=screens/now\n");
  ASSERT_EQ(User_RealtimeSendData(1, 0, 2, 64, 16, Frame()), 1);
  EXPECT_TRUE(QFile::exists(folder.file("screens/now/screen1.png")));
  const QString absolute = folder.file("abs");
  // The changed setting has to count from the next send on, with no reset in between.
  folder.write("Station.ini", "[Devices]\nLedFolder=" + absolute.toUtf8() + "\n");
  ASSERT_EQ(User_RealtimeSendData(1, 0, 2, 64, 16, Frame()), 1);
  EXPECT_TRUE(QFile::exists(absolute + "/screen1.png"));
}

TEST_F(LedScreens, RefusesPicturesNoScreenCanShow) {
  // With x at 1 a width of INT_MAX puts the right edge beyond int, as y 2 does with the height.
  const std::tuple<int, int, int, int, int, QImage> cases[] = {
      {0, 0, 2, 64, 16, Frame()},     {1, -1, 2, 64, 16, Frame()},   {1, 0, 2, 0, 16, Frame()},
      {1, 0, 2, 64, 16, QImage()},    {1, 1000, 0, 64, 16, Frame()}, {1, 1, 0, INT_MAX, 16, Frame()},
      {1, 0, 1, 64, INT_MAX, Frame()}};
  for (const auto& [screen, x, y, w, h, image] : cases) EXPECT_EQ(User_RealtimeSendData(screen, x, y, w, h, image), 0);
  EXPECT_FALSE(QFile::exists(folder.file("led")));
  EXPECT_EQ(devices::led::LedCallCount(), int(std::size(cases)));
}

TEST_F(LedScreens, DisconnectAndCloseKeepTheFile) {
  ASSERT_EQ(User_RealtimeSendData(1, 0, 2, 64, 16, Frame()), 1);
  EXPECT_TRUE(devices::led::Screen(1).connected);
  EXPECT_NE(User_RealtimeDisConnect(1), 0);
  EXPECT_FALSE(devices::led::Screen(1).connected);
  EXPECT_NE(User_CloseScreen(1), 0);
  EXPECT_TRUE(devices::led::Screen(1).picture.isNull());
  EXPECT_TRUE(QFile::exists(folder.file("led/screen1.png")));
  EXPECT_NE(User_RealtimeDisConnect(3), 0);  // a screen that was never sent anything
  EXPECT_EQ(User_RealtimeDisConnect(0), 0);
  EXPECT_EQ(User_CloseScreen(0), 0);
  // One send, three disconnects and two closes: the refused calls count too.
  EXPECT_EQ(devices::led::LedCallCount(), 6);
}

}  // namespace
