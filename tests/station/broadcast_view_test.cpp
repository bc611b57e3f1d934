// The class broadcast relay panel on the relay driver's simulated coils: its 64 controls, switching by hand at the
// application's controller address, the lamps after each press, and the driver's failures.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMdiArea>
#include <QPushButton>
#include <QTest>

#include "core/ui/ChildFrm.h"
#include "platform/codepage.h"
#include "station/ui/BroadCastViewNew.h"
#include "tests/core/frame_fixture.h"
#include "tests/core/logtest.h"
#include "tests/testmain/relay_driver_library.h"
#include "tests/testmain/screenshot.h"

namespace {

using Panel = CBroadCastViewNew;

class BroadcastPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.write("Station.ini", "[Devices]\nCOM1=simulator\n");
    QString labels;
    for (int row = 1; row <= Panel::kRows; ++row) labels += QStringLiteral("[CLASS%1]\nCLASSNAME=班%1\n").arg(row);
    dir.write("Controler.ini", QByteArray::fromStdString(platform::ToAnsi(labels)));
    theApp.m_strCtrlIniPath = dir.file("Controler.ini");
    ASSERT_TRUE(driver.complete());
    settings = dir.file("Station.ini").toStdString();
    driver.setSettings(settings.c_str());
    ASSERT_EQ(driver.openPort(1), 0);
    theApp.m_hCtrlDll = driver.module;
    theApp.m_nCtrlAddr = 1;
    SuperLog::Start();
  }
  void TearDown() override {
    view.reset();
    driver.closePort();
    driver.setSettings(nullptr);
    theApp.m_hCtrlDll = nullptr;
    theApp.m_pfnSetCoil = nullptr;
    theApp.m_pfnGetCoil = nullptr;
    theApp.m_pfnBitValueOfInt = nullptr;
    theApp.m_nCtrlAddr = 1;
    theApp.m_strCtrlIniPath.clear();
  }

  void Open() {
    view = std::make_unique<Panel>();
    ASSERT_TRUE(view->Create());
    view->resize(1250, 260);
  }
  void Press(int row, Panel::RowControl button) {
    QTest::mouseClick(view->DlgItem<QPushButton>(Panel::ControlId(row, button)), Qt::LeftButton);
  }
  // The rows whose lamps show "on".
  QList<int> Lit() const {
    QList<int> rows;
    for (int row = 1; row <= Panel::kRows; ++row)
      if (view->LampIsOn(row)) rows << row;
    return rows;
  }
  // How often the log holds `text`, once everything written so far is in the file.
  int Logged(const QString& text) {
    const QString marker = QStringLiteral("-- mark %1 --").arg(++marks);
    SuperLog::Write(1, marker, true);
    EXPECT_TRUE(dir.waitFor(marker));
    return int(dir.log().count(text));
  }

  logtest::LogFolder dir;
  testsupport::RelayDriverLibrary driver;
  std::string settings;
  std::unique_ptr<Panel> view;
  int marks = 0;
};

TEST_F(BroadcastPanel, EveryControlHasItsIdTextAndPlace) {
  driver.setCoil(1, 2, 1);  // a relay already on: the panel does not read the coils when it opens
  Open();
  const int x[4][4] = {{20, 320, 620, 915}, {110, 410, 705, 1005}, {150, 450, 745, 1045}, {231, 531, 826, 1126}};
  const int y[4][4] = {{40, 95, 145, 195}, {35, 86, 136, 186}, {35, 85, 135, 185}, {35, 85, 135, 185}};
  const QSize size[4] = {{80, 20}, {34, 34}, {80, 35}, {80, 35}};
  for (int row = 1; row <= Panel::kRows; ++row) {
    const QString text[4] = {QStringLiteral("班%1").arg(row), QString(), "打开", "关闭"};
    for (int control = 0; control < 4; ++control) {
      const int id = 22464 + 4 * (row - 1) + control;
      ASSERT_EQ(Panel::ControlId(row, Panel::RowControl(control)), id);
      QWidget* w = view->GetDlgItem(id);
      ASSERT_NE(w, nullptr) << id;
      EXPECT_EQ(view->GetDlgItemRect(id),
                QRect(QPoint(x[control][(row - 1) / 4], y[control][(row - 1) % 4]), size[control]))
          << id;
      EXPECT_EQ(view->GetDlgItemText(id), text[control]) << id;
    }
    auto* lamp = view->DlgItem<QLabel>(Panel::ControlId(row, Panel::kLamp));
    EXPECT_EQ(lamp->alignment(), Qt::AlignCenter);
    EXPECT_EQ(lamp->pixmap().size(), QSize(34, 34));
  }
  EXPECT_TRUE(Lit().isEmpty());
  testsupport::SaveScreenshot(view.get(), "window_375_broadcast");
}

TEST_F(BroadcastPanel, WithoutControllerFileEveryLabelIsZero) {
  theApp.m_strCtrlIniPath = dir.file("missing/Controler.ini");
  Open();
  for (int row = 1; row <= Panel::kRows; ++row)
    EXPECT_EQ(view->GetDlgItemText(Panel::ControlId(row, Panel::kLabel)), "0") << row;
}

TEST_F(BroadcastPanel, ButtonsSwitchTheRowsCoilAndTheLampsShowWhatTheControllerReports) {
  Open();
  Press(1, Panel::kOpen);
  EXPECT_EQ(driver.getCoil(1, 0, 16), 0x0001);
  EXPECT_EQ(Lit(), QList<int>{1});
  Press(16, Panel::kOpen);
  EXPECT_EQ(driver.getCoil(1, 0, 16), 0x8001);
  EXPECT_EQ(Lit(), (QList<int>{1, 16}));
  // A relay switched elsewhere shows at the next press.
  driver.setCoil(1, 6, 1);
  Press(1, Panel::kClose);
  EXPECT_EQ(driver.getCoil(1, 0, 16), 0x8040);
  EXPECT_EQ(Lit(), (QList<int>{7, 16}));
  EXPECT_EQ(Logged("设置继电器操作失败"), 0);
  testsupport::SaveScreenshot(view.get(), "window_375_broadcast_lit");
}

TEST_F(BroadcastPanel, PressUsesTheControllerAddressOfThatMoment) {
  Open();
  theApp.m_nCtrlAddr = 3;  // as the device dialog's "设备3" sets it
  Press(2, Panel::kOpen);
  EXPECT_EQ(driver.getCoil(3, 0, 16), 0x0002);
  EXPECT_EQ(driver.getCoil(1, 0, 16), 0);
  EXPECT_EQ(Lit(), QList<int>{2});
  theApp.m_nCtrlAddr = 1;
  Press(3, Panel::kOpen);
  EXPECT_EQ(driver.getCoil(1, 0, 16), 0x0004);
  EXPECT_EQ(Lit(), QList<int>{3});  // controller 1's coils
}

TEST_F(BroadcastPanel, FailuresAreLoggedAndLeaveTheLampsAsTheyWere) {
  Open();
  Press(5, Panel::kOpen);
  ASSERT_EQ(Lit(), QList<int>{5});
  // A closed port: the switch fails and the coils cannot be read, so no lamp claims a state.
  driver.closePort();
  Press(5, Panel::kClose);
  Press(6, Panel::kOpen);
  EXPECT_EQ(Logged("设置继电器操作失败"), 2);
  EXPECT_EQ(Lit(), QList<int>{5});
  // No driver library at all.
  theApp.m_hCtrlDll = nullptr;
  Press(9, Panel::kOpen);
  EXPECT_EQ(Logged("设置继电器操作失败"), 3);
  EXPECT_EQ(Lit(), QList<int>{5});
  EXPECT_EQ(Logged("解析状态失败"), 0);
}

TEST_F(BroadcastPanel, TemplateOpensThePanelAsItsModuleWindow) {
  frametest::FrameRun run;
  CMainFrame* frame = run.openFrame();
  EXPECT_FALSE(run.enabled(60001));  // the ribbon keeps it closed
  ASSERT_TRUE(theApp.OpenModuleDocument(theApp.m_pTplBroadCastMng, "广播管理"));
  EXPECT_EQ(run.titles(), QStringList{"广播管理"});
  EXPECT_NE(frame->ActiveViewOf<Panel>(), nullptr);
  testsupport::SaveScreenshot(frame, "main_frame_broadcast");
}

}  // namespace
