// The handover dialog as a window: one at a time, how it ends, the card read's status texts and log lines, ticks
// inside a box of an event; and what the application's start-up and exit do with the terminal services and the
// LED screens.
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "tests/station/safeconnect_fixture.h"

namespace safeconnect_test {
namespace {

class HandoverDialog : public HandoverFixture {};

TEST_F(HandoverDialog, IsOneDialogWithItsCaptionAndReadOnlyFields) {
  EXPECT_EQ(theApp.m_pDlgSafeConnect, dlg.data());
  EXPECT_EQ(CDlgSafeConnect::Open(nullptr), dlg.data());  // starting again brings the open one forward
  EXPECT_EQ(dlg->GetWindowText(), QStringLiteral("安全交接"));
  EXPECT_TRUE(dlg->IsWindowVisible());
  for (int id : {1063, 1064, 1065, 1066}) EXPECT_TRUE(dlg->DlgItem<QLineEdit>(id)->isReadOnly()) << id;
}

enum class Ending { Enter, Escape, EndButton, CloseBox };

std::string EndingName(const testing::TestParamInfo<Ending>& info) {
  static const char* const names[] = {"Enter", "Escape", "EndButton", "CloseBox"};
  return names[int(info.param)];
}

class HowItEnds : public HandoverDialog, public testing::WithParamInterface<Ending> {};

TEST_P(HowItEnds, OnlyTheEndButtonEscapeAndTheCloseBoxEndTheHandover) {
  dlg->DlgItem<QPushButton>(2)->setFocus();
  switch (GetParam()) {
    case Ending::Enter:
      QTest::keyClick(dlg->DlgItem<QPushButton>(2), Qt::Key_Return);
      break;
    case Ending::Escape:
      QTest::keyClick(dlg->DlgItem<QPushButton>(2), Qt::Key_Escape);
      break;
    case Ending::EndButton:
      dlg->DlgItem<QPushButton>(2)->click();
      break;
    case Ending::CloseBox:
      dlg->close();
      break;
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  if (GetParam() == Ending::Enter) {
    ASSERT_TRUE(dlg);
    EXPECT_TRUE(dlg->IsWindowVisible());
    EXPECT_EQ(theApp.m_pDlgSafeConnect, dlg.data());
  } else {
    EXPECT_FALSE(dlg);
    EXPECT_EQ(theApp.m_pDlgSafeConnect, nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, HowItEnds,
                         testing::Values(Ending::Enter, Ending::Escape, Ending::EndButton, Ending::CloseBox),
                         EndingName);

struct ReadStepCase {
  const char* name;
  std::optional<devices::cardsim::Call> failing;
  const char* status;
  const char* logLine;  // null: nothing is logged
};

class CardReadSteps : public HandoverDialog, public testing::WithParamInterface<ReadStepCase> {};

TEST_P(CardReadSteps, ShowTheStatusAndLogTheFailingStep) {
  using devices::cardsim::Call;
  Place("CARD-UNKNOWN");  // read to its end, handing nobody over
  devices::cardsim::SetFailingCall(GetParam().failing);
  const QString before = LogSoFar();

  EXPECT_EQ(dlg->ReadCard(), GetParam().failing ? 0 : 1);

  EXPECT_EQ(dlg->GetDlgItemText(1089), QString::fromUtf8(GetParam().status));
  const QString added = LogSoFar().mid(before.size());
  if (GetParam().failing == Call::Request) {
    EXPECT_FALSE(added.contains(QStringLiteral("设备数据"))) << added.toStdString();
  } else {
    EXPECT_TRUE(added.contains(QStringLiteral(" 开始接收设备数据.")));
    EXPECT_TRUE(added.contains(QString::fromUtf8(GetParam().logLine))) << added.toStdString();
  }
  devices::cardsim::SetFailingCall(std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, CardReadSteps,
    testing::Values(ReadStepCase{"Request", devices::cardsim::Call::Request, "寻卡失败!", nullptr},
                    ReadStepCase{"Anticollision", devices::cardsim::Call::Anticoll, "防冲突失败!", " 防冲突失败."},
                    ReadStepCase{"Select", devices::cardsim::Call::Select, "选卡失败!", " 选卡失败."},
                    ReadStepCase{"LoadKey", devices::cardsim::Call::LoadKey, "装载密码失败!", " 装载密码失败."},
                    ReadStepCase{"Authentication", devices::cardsim::Call::Authentication, "认证失败!", " 认证失败."},
                    ReadStepCase{"Read", devices::cardsim::Call::Read, "读数据失败!", " 读数据失败."},
                    ReadStepCase{"Success", std::nullopt, "", " 释放智能卡."}),
    [](const testing::TestParamInfo<ReadStepCase>& info) { return info.param.name; });

TEST_F(HandoverDialog, WithoutReaderEveryTickFailsTheRequest) {
  rf_exit(theApp.m_hReader);
  theApp.m_hReader = 0;
  Place(kParentCard);
  EXPECT_EQ(dlg->ReadCard(), 0);
  EXPECT_EQ(dlg->GetDlgItemText(1089), QStringLiteral("寻卡失败!"));
  EXPECT_TRUE(History().empty());
}

// The database error box of one event runs its own message loop, in which a running timer keeps ticking: those
// ticks are skipped, so no second event starts inside the first; the next tick after the box reads again. Qt holds
// back the ticks of the timer whose tick shows the box, so the box starts the read timer anew, whose ticks arrive.
TEST_F(HandoverDialog, NoTickStartsInsideAnotherTick) {
  AddParent("CARD-P3", "022026030500004", "20260305000013", "赵爸", "爸爸", "S404", QByteArray());  // no child
  Place("CARD-P3");
  int historyDuringBox = -1;
  testsupport::TickCounter ticks(CDlgSafeConnect::kReadIntervalMs);
  int ticksDuringBox = -1;
  platform::InstallBoxAnswerer([&](const platform::BoxRequest&) {
    Place(kParentCard);  // a card that would be a full handover
    const int ticksBefore = ticks.count();
    dlg->SetTimer(CDlgSafeConnect::kReadTimer, CDlgSafeConnect::kReadIntervalMs);
    testsupport::RunEventLoop(2500);  // ticks arrive meanwhile
    ticksDuringBox = ticks.count() - ticksBefore;
    historyDuringBox = int(History().size());
    return int(platform::IDOK);
  });
  dlg->SetTimer(CDlgSafeConnect::kReadTimer, CDlgSafeConnect::kReadIntervalMs);

  std::vector<terminalclient::ReceivedRecord> received;
  std::thread reader([&] {
    while (received.size() < 2) {
      auto record = terminal.Receive(30s);
      if (!record) break;
      received.push_back(std::move(*record));
    }
  });
  EXPECT_TRUE(QTest::qWaitFor([&] { return History().size() == 1; }, 20000));
  reader.join();
  dlg->KillTimer(CDlgSafeConnect::kReadTimer);
  platform::InstallBoxAnswerer([](const platform::BoxRequest&) { return int(platform::IDOK); });

  EXPECT_GE(ticksDuringBox, 1);
  EXPECT_EQ(historyDuringBox, 0);
  EXPECT_EQ(received.size(), 2u);
  EXPECT_EQ(History().size(), 1u);
}

// Ending the handover while a box of an event is open ends it once that event's tick is done, not under it.
TEST_F(HandoverDialog, AnEndAskedForInsideATickWaitsForTheTick) {
  AddParent("CARD-P3", "022026030500004", "20260305000013", "赵爸", "爸爸", "S404", QByteArray());  // no child
  Place("CARD-P3");
  bool aliveAfterClick = false;
  platform::InstallBoxAnswerer([&](const platform::BoxRequest&) {
    dlg->DlgItem<QPushButton>(2)->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    aliveAfterClick = !dlg.isNull();
    return int(platform::IDOK);
  });
  dlg->SetTimer(CDlgSafeConnect::kReadTimer, CDlgSafeConnect::kReadIntervalMs);

  EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.isNull(); }, 20000));

  platform::InstallBoxAnswerer([](const platform::BoxRequest&) { return int(platform::IDOK); });
  EXPECT_TRUE(aliveAfterClick);
  EXPECT_EQ(theApp.m_pDlgSafeConnect, nullptr);
}

// The application object: the exit routine stops the terminal service and the discovery responder and joins
// their threads, and closes the LED screens it drives.
TEST_F(HandoverDialog, ExitStopsTheTerminalServicesAndClosesTheLedScreens) {
  theApp.m_udpServer.ListenOnLoopbackForTests();
  ASSERT_TRUE(theApp.m_udpServer.Start(QStringLiteral("0")));
  Place(kParentCard);
  ASSERT_EQ(TickAndReceive().size(), 2u);
  ASSERT_TRUE(devices::led::Screen(2).connected);
  const long reader = theApp.m_hReader;
  theApp.m_hReader = 0;  // the reader's own closing at exit is tested with the application object

  EXPECT_EQ(theApp.ExitInstance(), 0);

  EXPECT_FALSE(theApp.m_tcpServer.IsListening());
  EXPECT_FALSE(theApp.m_udpServer.IsRunning());
  EXPECT_FALSE(terminal.Receive(2s));
  EXPECT_FALSE(terminal.IsConnected());  // the terminal's connection ended with the service
  for (int screen : {1, 2}) EXPECT_FALSE(devices::led::Screen(screen).connected) << screen;
  theApp.m_hReader = reader;
}

TEST(HandoverApp, WithoutLedScreensTheExitMakesNoLedCall) {
  logtest::LogFolder dir;
  devices::led::ResetForTests();
  theApp.m_nLedCount = 0;
  EXPECT_EQ(theApp.CloseLedScreens(), 1);
  EXPECT_EQ(devices::led::LedCallCount(), 0);
}

TEST(HandoverApp, StartUpStartsTheTerminalServiceAndTheDiscoveryResponder) {
  logtest::LogFolder dir;
  testsupport::BoxRecorder boxes;
  SuperLog::Start();
  theApp.m_tcpServer.ListenOnLoopbackForTests();
  theApp.m_udpServer.ListenOnLoopbackForTests();
  ASSERT_EQ(theApp.InitInstance(), TRUE);
  // Another program on this machine may hold a port; the service then runs without it, as the program does.
  if (theApp.m_tcpServer.IsListening()) {
    EXPECT_EQ(theApp.m_tcpServer.ListeningPort(), 5678);
  }
  if (theApp.m_udpServer.IsRunning()) {
    EXPECT_EQ(theApp.m_udpServer.BoundPort(), 9766);
    const auto station = terminalclient::FindStation(QStringLiteral("127.0.0.1"), 9766, 10s);
    ASSERT_TRUE(station);
    EXPECT_EQ(station->port, 5678);
  }
  theApp.ExitInstance();
  theApp.Destroy();  // as at the end of the program: the voice and the rest of start-up's state go
  EXPECT_FALSE(theApp.m_tcpServer.IsListening());
  EXPECT_FALSE(theApp.m_udpServer.IsRunning());
}

}  // namespace
}  // namespace safeconnect_test

namespace safeconnect_test {
namespace {

TEST(HandoverWithoutDatabase, OpensAllTheSameAfterSayingSo) {
  logtest::LogFolder dir;  // a program folder without "nersery.mdb"
  testsupport::BoxRecorder boxes;
  QPointer<CDlgSafeConnect> dlg = CDlgSafeConnect::Open(nullptr);
  ASSERT_TRUE(dlg);
  EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("打开数据库失败")});
  EXPECT_TRUE(dlg->IsWindowVisible());
  dlg->OnEndHandover();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(dlg);
  EXPECT_EQ(theApp.m_pDlgSafeConnect, nullptr);
}

}  // namespace
}  // namespace safeconnect_test
