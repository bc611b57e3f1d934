// The device connection dialog: its opening state from "Quorbel.ini", every choice written back at once, and
// the requests its buttons hand to device workers, against the reader simulator and the relay driver.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "core/Config.h"
#include "devices/cardreader/cardreader.h"
#include "devices/cardreader/cardsim.h"
#include "platform/codepage.h"
#include "platform/profile.h"
#include "station/ui/DlgConnect.h"
#include "station/ThreadInfoProc.h"
#include "tests/core/frame_fixture.h"
#include "tests/testmain/relay_driver_library.h"
#include "tests/testmain/screenshot.h"
#include "tests/testmain/testsupport.h"

namespace {

// A program folder whose "Station.ini" puts the simulators on COM2 and COM3, with the relay driver loaded.
class ConnectDialog : public ::testing::Test {
 protected:
  // The settings file is written before the driver gets its path. The path is kept in a member so
  // that the pointer stays valid until TearDown passes nullptr.
  void SetUp() override {
    dir.write("Station.ini", "[Devices]\nCOM1=\nCOM2=simulator\nCOM3=simulator\nCOM4=\n");
    ASSERT_TRUE(driver.complete());
    settings = dir.file("Station.ini").toStdString();
    driver.setSettings(settings.c_str());
    theApp.m_hCtrlDll = driver.module;
    theApp.m_nCtrlAddr = 1;
    devices::cardsim::ResetForTests();
  }
  // The order matters: the dialog goes first so that it can start no more requests, then the
  // running workers are awaited, and only then are the reader and the port closed that a worker
  // might still be using. The fields of theApp are global and would otherwise carry over into the
  // next test. Deleting a null pointer does nothing, so a dialog that has already deleted itself
  // is fine here.
  void TearDown() override {
    delete dlg.data();
    EXPECT_TRUE(AwaitDeviceWorkers(std::chrono::seconds(20)));
    if (theApp.m_hReader != 0) rf_exit(theApp.m_hReader);
    theApp.m_hReader = 0;
    driver.closePort();
    driver.setSettings(nullptr);
    theApp.m_hCtrlDll = nullptr;
    theApp.m_pfnOpenPort = nullptr;
    theApp.m_pfnClosePort = nullptr;
    theApp.m_pfnSetMultCoil = nullptr;
    theApp.m_nCtrlAddr = 1;
  }

  void Open() {
    // The dialog has no parent, so TearDown deletes it unless it deletes itself first; the
    // QPointer turns null in that case.
    dlg = new CDlgConnect;
    ASSERT_TRUE(dlg->Create());
    dlg->ShowWindow(platform::SW_SHOW);
  }
  QComboBox* List(int id) const { return dlg->DlgItem<QComboBox>(id); }
  QStringList Entries(int id) const {
    QStringList texts;
    for (int i = 0; i < List(id)->count(); ++i) texts << List(id)->itemText(i);
    return texts;
  }
  // The operator picks an entry of a list.
  void Choose(int id, const QString& text) {
    // A text that is no entry gives -1 and ends the helper here, before the selection is cleared
    // by mistake.
    const int index = List(id)->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    List(id)->setCurrentIndex(index);
    // Qt emits activated() only for a user's pick, not for setCurrentIndex(), so the signal is
    // sent by hand to reach what the dialog does on a choice.
    emit List(id)->activated(index);
  }
  void Click(int id) { QTest::mouseClick(dlg->DlgItem<QAbstractButton>(id), Qt::LeftButton); }
  QString Saved(const char* section, const char* key) const {
    return platform::GetPrivateProfileString(section, key, "(none)", dir.file(config::kMainIniName));
  }
  // Clicks a button and waits for the boxes its worker shows.
  QStringList Request(int button, int boxesAfter) {
    // The count is the total of boxes since the test began, not those of this click: a second
    // request passes 2 and gets both texts back. Waiting with qWaitFor keeps the event loop
    // running meanwhile. A box can appear before its worker has ended, so the workers are awaited
    // too before the caller looks at handles and ports.
    Click(button);
    EXPECT_TRUE(QTest::qWaitFor([&] { return boxes.texts().size() >= boxesAfter; }, 20000));
    EXPECT_TRUE(AwaitDeviceWorkers(std::chrono::seconds(20)));
    return boxes.texts();
  }

  testsupport::ScratchFolder dir;
  testsupport::BoxRecorder boxes;
  testsupport::RelayDriverLibrary driver;
  std::string settings;
  QPointer<CDlgConnect> dlg;
};

// What the ini file holds and what the dialog must then show and report. The shown text and the
// selected index are separate because the lists are editable: a fallback text can stand in the
// edit field while no entry is selected.
struct OpeningCase {
  const char* name;
  const char* ini;  // nullptr: no file
  // Counted from 0, as the file stores it: COM=2 checks the third button. The controller's port
  // below counts from 1, so "COM3" is entry 2 but port 3.
  int checkedPort;  // -1: none
  const char* speedShown;
  int baud;
  const char* ctrlPortShown;
  int ctrlPortSelected;  // -1: none
  int ctrlPort;
  const char* addressShown;
  int addressSelected;
};

// An unknown reader port and a missing one differ: COM=7 checks no button, while no file at all
// checks the first. The controller port is matched by case, so "com2" is unknown and falls back to
// COM1 with nothing selected.
const OpeningCase kOpeningCases[] = {
    {"SavedChoices",
     "[SETION11]\nBOUND=J-115200\n[SETION12]\nCOM=2\n[SETION18]\nCtrlPort=COM3\n[SETION19]\nCtrlBid=设备3\n", 2,
     "J-115200", 115200, "COM3", 2, 3, "设备3", 2},
    {"UnknownValues", "[SETION11]\nBOUND=0\n[SETION12]\nCOM=7\n[SETION18]\nCtrlPort=com2\n[SETION19]\nCtrlBid=5\n", -1,
     "", 9600, "COM1", -1, 1, "设备1", -1},
    {"NoFile", nullptr, 0, "", 9600, "COM1", -1, 1, "设备1", -1},
};

class ConnectDialogOpening : public ConnectDialog, public ::testing::WithParamInterface<OpeningCase> {};

TEST_P(ConnectDialogOpening, ShowsTheSavedChoices) {
  const OpeningCase& c = GetParam();
  // The table is UTF-8, but the file is written in the ANSI code page, which matters for the
  // Chinese device names.
  if (c.ini) dir.write(config::kMainIniName, QByteArray::fromStdString(platform::ToAnsi(QString::fromUtf8(c.ini))));
  // 2 is neither the saved address 3 nor the fallback 1 of the cases, so an address set while
  // opening would show up below.
  theApp.m_nCtrlAddr = 2;
  Open();
  EXPECT_EQ(dlg->GetWindowText(), "设备连接");
  // With -1 expected, the comparison is false for the four buttons, so none may be checked.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(dlg->IsDlgButtonChecked(CDlgConnect::kReaderPortIds[i]), i == c.checkedPort);
  EXPECT_EQ(dlg->ReaderPort(), c.checkedPort);
  EXPECT_EQ(Entries(CDlgConnect::IDC_BAUD),
            (QStringList{"A-9600", "B-14400", "C-19200", "D-28800", "E-38400", "F-57600", "J-115200"}));
  EXPECT_EQ(List(CDlgConnect::IDC_BAUD)->currentText(), c.speedShown);
  EXPECT_EQ(dlg->Baud(), c.baud);
  EXPECT_EQ(Entries(CDlgConnect::IDC_CTRL_PORT), (QStringList{"COM1", "COM2", "COM3", "COM4"}));
  EXPECT_EQ(List(CDlgConnect::IDC_CTRL_PORT)->currentText(), c.ctrlPortShown);
  EXPECT_EQ(List(CDlgConnect::IDC_CTRL_PORT)->currentIndex(), c.ctrlPortSelected);
  EXPECT_EQ(dlg->ControllerPort(), c.ctrlPort);
  EXPECT_EQ(Entries(CDlgConnect::IDC_CTRL_ADDR), (QStringList{"设备1", "设备2", "设备3", "设备4"}));
  EXPECT_EQ(List(CDlgConnect::IDC_CTRL_ADDR)->currentText(), c.addressShown);
  EXPECT_EQ(List(CDlgConnect::IDC_CTRL_ADDR)->currentIndex(), c.addressSelected);
  EXPECT_EQ(theApp.m_nCtrlAddr, 2);  // opening changes no address
  EXPECT_EQ(RunningDeviceWorkers(), 0);
  EXPECT_TRUE(boxes.texts().isEmpty());
  testsupport::SaveScreenshot(dlg, QStringLiteral("dialog_331_connect_") + c.name);
}

INSTANTIATE_TEST_SUITE_P(Connect, ConnectDialogOpening, ::testing::ValuesIn(kOpeningCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The speed comes from the position and not from the text. Positions outside 0 to 6 give 9600,
// among them the -1 that Qt reports when nothing is selected.
TEST(ConnectDialogSpeed, ByPositionInTheSpeedList) {
  const int expected[] = {9600, 14400, 19200, 28800, 38400, 57600, 115200};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(CDlgConnect::BaudFromIndex(i), expected[i]) << i;
  for (int i : {-1, 7, 100}) EXPECT_EQ(CDlgConnect::BaudFromIndex(i), 9600) << i;
}

TEST_F(ConnectDialog, EachChoiceIsWrittenAtOnceAndTypingWritesNothing) {
  Open();
  Choose(CDlgConnect::IDC_BAUD, "C-19200");
  EXPECT_EQ(Saved("SETION11", "BOUND"), "C-19200");
  EXPECT_EQ(dlg->Baud(), 19200);
  Click(CDlgConnect::IDC_COM4);
  // The fourth button is saved as its index, 3, and not as the number in its name.
  EXPECT_EQ(Saved("SETION12", "COM"), "3");
  EXPECT_EQ(dlg->ReaderPort(), 3);
  Choose(CDlgConnect::IDC_CTRL_PORT, "COM2");
  EXPECT_EQ(Saved("SETION18", "CtrlPort"), "COM2");
  EXPECT_EQ(dlg->ControllerPort(), 2);
  Choose(CDlgConnect::IDC_CTRL_ADDR, "设备3");
  EXPECT_EQ(Saved("SETION19", "CtrlBid"), "设备3");
  EXPECT_EQ(theApp.m_nCtrlAddr, 3);  // at once, without any request
  // Typing into the lists' edit fields is no choice.
  const QByteArray before = dir.read(config::kMainIniName);
  // "F-57600" is a complete entry of the speed list, so even a typed text that matches an entry
  // leaves the file alone.
  for (int id : {CDlgConnect::IDC_BAUD, CDlgConnect::IDC_CTRL_PORT, CDlgConnect::IDC_CTRL_ADDR}) {
    List(id)->lineEdit()->clear();
    QTest::keyClicks(List(id)->lineEdit(), "F-57600");
  }
  EXPECT_EQ(dir.read(config::kMainIniName), before);
  EXPECT_EQ(theApp.m_nCtrlAddr, 3);
  // No choice starts a worker: a chosen port is used only by "连接".
  EXPECT_EQ(RunningDeviceWorkers(), 0);
  EXPECT_TRUE(boxes.texts().isEmpty());
  // The driver answers -1 while its port is closed and 0 once it is open, which makes this call a
  // probe for the port's state.
  EXPECT_EQ(driver.setCoil(1, 0, 1), -1);  // no controller port was opened
  // Nor does Enter after a text that is no entry add it to the list.
  List(CDlgConnect::IDC_BAUD)->lineEdit()->setText("X-1");
  // By default an editable QComboBox appends the typed text on Enter, which would make 8 entries
  // here.
  QTest::keyClick(List(CDlgConnect::IDC_BAUD)->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(dir.read(config::kMainIniName), before);
  // Enter could also have closed the dialog, so the pointer is checked before it is used again.
  ASSERT_TRUE(dlg);
  EXPECT_EQ(List(CDlgConnect::IDC_BAUD)->count(), 7);
}

TEST_F(ConnectDialog, ReaderConnectsOnTheCheckedPortAtTheSavedSpeedAndDisconnects) {
  dir.write(config::kMainIniName, "[SETION11]\nBOUND=J-115200\n[SETION12]\nCOM=2\n");
  Open();
  EXPECT_EQ(Request(CDlgConnect::IDC_READER_CONNECT, 1), QStringList{"连接成功!"});
  // SetUp resets the simulator's record, so a record found here comes from this test's request.
  // The port is the saved index 2, passed on without adding 1.
  ASSERT_TRUE(devices::cardsim::LastInit());
  EXPECT_EQ(devices::cardsim::LastInit()->port, 2);
  EXPECT_EQ(devices::cardsim::LastInit()->baud, 115200);
  EXPECT_NE(theApp.m_hReader, 0);
  EXPECT_EQ(Request(CDlgConnect::IDC_READER_DISCONNECT, 2), (QStringList{"连接成功!", "断开连接成功!"}));
  EXPECT_EQ(theApp.m_hReader, 0);
}

// A missing choice does not hold the request back: the worker still calls the reader, with port -1
// and, as no speed is saved, 9600. The failure box comes from that call, and the handle stays 0.
TEST_F(ConnectDialog, ReaderWithoutACheckedPortAsksForIndexMinusOneAndFails) {
  dir.write(config::kMainIniName, "[SETION12]\nCOM=7\n");
  Open();
  EXPECT_EQ(Request(CDlgConnect::IDC_READER_CONNECT, 1), QStringList{"连接失败!"});
  ASSERT_TRUE(devices::cardsim::LastInit());
  EXPECT_EQ(devices::cardsim::LastInit()->port, -1);
  EXPECT_EQ(devices::cardsim::LastInit()->baud, 9600);
  EXPECT_EQ(theApp.m_hReader, 0);
}

TEST_F(ConnectDialog, ControllerOpensTheChosenPortAndCloses) {
  Open();
  // The port must be one that SetUp gave a simulator, COM2 or COM3.
  Choose(CDlgConnect::IDC_CTRL_PORT, "COM2");
  EXPECT_EQ(Request(CDlgConnect::IDC_CTRL_CONNECT, 1), QStringList{"打开控制器串口成功"});
  EXPECT_EQ(driver.setCoil(1, 0, 1), 0);  // the port is open
  ASSERT_NE(theApp.m_pfnSetMultCoil.load(), nullptr);
  Click(CDlgConnect::IDC_CTRL_DISCONNECT);
  // Closing shows no box to wait for, so Request() cannot be used; the end of the worker is the
  // sign that the port is closed.
  EXPECT_TRUE(QTest::qWaitFor([] { return RunningDeviceWorkers() == 0; }, 20000));
  EXPECT_TRUE(AwaitDeviceWorkers(std::chrono::seconds(20)));
  EXPECT_EQ(boxes.texts(), QStringList{"打开控制器串口成功"});  // a closed port says nothing
  EXPECT_EQ(driver.setCoil(1, 0, 1), -1);
}

TEST_F(ConnectDialog, CloseButtonDeletesTheDialog) {
  Open();
  Click(CDlgConnect::IDC_CLOSE);
  // The dialog may go away later than the click, so the test waits for the QPointer to turn null.
  EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.isNull(); }, 5000));
}

TEST(ConnectDialogCommand, EachDeviceCommandOpensANewDialogOverTheFrame) {
  frametest::FrameRun run;
  CMainFrame* frame = run.openFrame();
  // The same command twice must give two dialogs, not bring the first one forward. Both are found
  // as children of the frame.
  frame->RunCommand(32791);
  frame->RunCommand(32791);
  const QList<CDlgConnect*> dialogs = frame->findChildren<CDlgConnect*>();
  ASSERT_EQ(dialogs.size(), 2);
  for (CDlgConnect* dlg : dialogs) EXPECT_TRUE(dlg->isVisible());
  // A closed one is gone; the other stays.
  QPointer<CDlgConnect> first = dialogs.front();
  first->close();
  EXPECT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, 5000));
  EXPECT_EQ(frame->findChildren<CDlgConnect*>().size(), 1);
}

}  // namespace
