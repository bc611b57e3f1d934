// Pick-ups made through the platform, end to end: the platform's web service on loopback (the demo's web host,
// and PHP's SoapServer in WSDL and non-WSDL mode) answers the handover dialog's poll, and each notice is handled
// like a card but without relay or LED text.
#include <QTest>

#include "cloud/PlatformWebService.h"
#include "platform/msgbox.h"
#include "tests/station/safeconnect_fixture.h"
#include "tests/testmain/platform_peer.h"

namespace safeconnect_test {
namespace {

const QString kPickUpText = QStringLiteral("王小丫小朋友，爸爸来接你。");
const QString kParentId = QStringLiteral("20260305000011");
// The box text expected when a notice's child has no row in the database.
const QString kNoCurrentRecord =
    QStringLiteral("BOF 或 EOF 中有一个是“真”，或者当前的记录已被删除，所需的操作要求一个当前的记录。");

class PlatformPickUps : public HandoverFixture, public testing::WithParamInterface<platform_peer::Kind> {
 protected:
  void SetUp() override {
    HandoverFixture::SetUp();
    ASSERT_TRUE(web->Start()) << web->Error().toStdString();
    g_readxProxy = new PlatformProxy(PlatformOperation::Readx, web->Base());
    theApp.m_strNuid = QStringLiteral("13900000001");
    Run("update Tab_StudentInfo set UserID = '2002' where StuNo = 'S001'");
    Run("insert into wp_nursery (id, nuid, title) values ('55', '13900000001', '小太阳')");
  }
  void TearDown() override {
    HandoverFixture::TearDown();
    DestroyPlatformProxies();
    theApp.m_strNuid.clear();
  }

  void Queue(const QString& notice) { web->Queue(PlatformOperation::Readx, notice); }
  static void WaitForTheCall() {
    ASSERT_TRUE(QTest::qWaitFor([] { return !g_readxProxy->Busy(); }, 30000));
  }

  // Two ticks' polls: the first one's call takes what was queued, the second handles its answer while the
  // class terminal reads what arrives. Returns with no call in flight.
  std::vector<terminalclient::ReceivedRecord> PollAndReceive(size_t expected = 2) {
    // A call still in flight from an earlier poll would shift which tick takes the queued notice,
    // so it is waited out first.
    WaitForTheCall();
    dlg->SendMessage(WM_HANDOVER_POLL_REMOTE);
    WaitForTheCall();
    // The second tick hands out the records and also starts the next request, hence the wait after
    // it. A pick-up sends two records, so two pick-ups need expected = 4.
    auto received = RunAndReceive([this] { dlg->SendMessage(WM_HANDOVER_POLL_REMOTE); }, expected);
    WaitForTheCall();
    return received;
  }

  QStringList Requests() { return web->Requests(); }
  // The level-2 lines of the log up to now.
  QStringList ErrorLines() { return logtest::ErrorLines(LogSoFar()); }

  std::unique_ptr<platform_peer::Peer> web = platform_peer::Make(GetParam(), dir.path());
};

const QString kUnknownChild = QStringLiteral("20260305000011:9999");
const QString kUnknownChildLine = QStringLiteral("平台通知“20260305000011:9999”处理失败：") + kNoCurrentRecord;

TEST_P(PlatformPickUps, APickUpAtFiveToFourIsAnnouncedSentAndRecordedWithoutRelayOrLed) {
  platform::SetSpeechOutputForTests(platform::SpeechOutput::Retrieval);
  theApp.m_pVoice = platform::SpeechVoice::Create();
  ASSERT_TRUE(theApp.m_pVoice);
  theApp.m_strClassNo[2] = QString::fromLatin1(kClassCode);
  Queue("20260305000011:2002,");

  const auto received = PollAndReceive();

  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].record.recordKind, QStringLiteral("stu"));
  EXPECT_EQ(received[0].photo, childPhoto);
  EXPECT_EQ(received[1].record.recordKind, QStringLiteral("fami"));
  EXPECT_EQ(received[1].photo, parentPhoto);
  EXPECT_EQ(received[1].record.parentTitle, QStringLiteral("爸爸"));
  EXPECT_EQ(dlg->GetDlgItemText(1063), QStringLiteral("S001"));
  EXPECT_EQ(dlg->GetDlgItemText(1064), QStringLiteral("王小丫"));
  EXPECT_EQ(dlg->GetDlgItemText(1065), QStringLiteral("王大明"));
  EXPECT_EQ(dlg->GetDlgItemText(1066), QStringLiteral("爸爸"));
  EXPECT_TRUE(dlg->ParentPicture().HasPicture());
  EXPECT_TRUE(dlg->ChildPicture().HasPicture());
  ASSERT_TRUE(theApp.m_pVoice->WaitUntilDone(30000));
  EXPECT_EQ(theApp.m_pVoice->LastSpoken().text, kPickUpText);
  EXPECT_TRUE(RelayDriver::Get().calls.empty());
  EXPECT_EQ(devices::led::Screen(1).sends, 0);
  EXPECT_EQ(History(), (std::vector<HistoryRow>{{"20260305000001", "来自网络", kParentId, "2026-3-5 16:5:7", "2"}}));
  EXPECT_EQ(view.shown, (std::vector<std::pair<QString, QString>>{{"2026-3-5", "weixin"}}));
  EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join('\n').toStdString();
  EXPECT_TRUE(Requests().startsWith(QStringLiteral("readx nuid=55")));
}

TEST_P(PlatformPickUps, TwoPickUpsFollowTheDaysCardHandoverInOneSequence) {
  AddChild("S002", "李四", kClassCode, QByteArray());
  Run("update Tab_StudentInfo set UserID = '2003' where StuNo = 'S002'");
  Place(kParentCard);
  ASSERT_EQ(TickAndReceive().size(), 2u);
  Queue("20260305000011:2002,20260305000011:2003,");

  EXPECT_EQ(PollAndReceive(4).size(), 4u);

  const auto rows = History();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].cardNo, kParentCardNo);
  EXPECT_EQ(rows[1], (HistoryRow{"20260305000002", "来自网络", kParentId, "2026-3-5 16:5:7", "2"}));
  EXPECT_EQ(rows[2].historyNo, "20260305000003");
  EXPECT_EQ(dlg->GetDlgItemText(1064), QStringLiteral("李四"));
  EXPECT_FALSE(dlg->ChildPicture().HasPicture());  // not the previous child's face
}

TEST_P(PlatformPickUps, AParentNotYetImportedStillHandsTheChildOverUnderTheNoticesId) {
  Queue("20260305000011:2002,");
  ASSERT_EQ(PollAndReceive().size(), 2u);
  Queue("777:2002,");

  const auto received = PollAndReceive();

  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[1].record.parentTitle, QString());
  EXPECT_EQ(dlg->GetDlgItemText(1065), QString());  // not the previous parent's name
  EXPECT_EQ(dlg->GetDlgItemText(1066), QString());
  EXPECT_FALSE(dlg->ParentPicture().HasPicture());
  ASSERT_EQ(History().size(), 2u);
  EXPECT_EQ(History()[1].userId, "777");
  EXPECT_EQ(History()[1].cardNo, "来自网络");
}

TEST_P(PlatformPickUps, NoticesWithoutAChildAreLoggedWithoutABoxAndTheNextOneFollows) {
  platform::SetSpeechOutputForTests(platform::SpeechOutput::Retrieval);
  theApp.m_pVoice = platform::SpeechVoice::Create();
  ASSERT_TRUE(theApp.m_pVoice);
  // A child not imported, an empty child, two that are no notices, then a good one.
  Queue("20260305000011:9999,20260305000011:,:2002,junk,20260305000011:2002,");

  EXPECT_EQ(PollAndReceive().size(), 2u);

  EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join('\n').toStdString();
  EXPECT_EQ(ErrorLines(), (QStringList{kUnknownChildLine, "平台通知“20260305000011:”处理失败：" + kNoCurrentRecord}));
  EXPECT_EQ(History().size(), 1u);
  ASSERT_TRUE(theApp.m_pVoice->WaitUntilDone(30000));
  EXPECT_EQ(theApp.m_pVoice->LastSpoken().text, kPickUpText);  // only the good one spoke
  EXPECT_EQ(view.shown.size(), 1u);
}

// Thirty notices the station cannot handle, and a parent's card laid between them: no box to click, a log line
// for each notice, and the card hands its child over.
TEST_P(PlatformPickUps, ThirtyNoticesOfUnknownChildrenKeepNoCardWaiting) {
  const QString fifteen = (kUnknownChild + u',').repeated(15);
  Queue(fifteen);
  Queue(fifteen);
  WaitForTheCall();
  dlg->SendMessage(WM_HANDOVER_POLL_REMOTE);  // the call takes the first fifteen
  WaitForTheCall();
  dlg->SendMessage(WM_HANDOVER_POLL_CARD);
  dlg->SendMessage(WM_HANDOVER_POLL_REMOTE);  // handles them; the next call takes the other fifteen
  Place(kParentCard);
  WaitForTheCall();

  // The next tick: the card, then the other fifteen.
  const auto received = RunAndReceive(
      [this] {
        dlg->SendMessage(WM_HANDOVER_POLL_CARD);
        dlg->SendMessage(WM_HANDOVER_POLL_REMOTE);
      },
      2);
  WaitForTheCall();

  EXPECT_EQ(received.size(), 2u);
  EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join('\n').toStdString();
  EXPECT_EQ(ErrorLines(), QStringList(30, kUnknownChildLine));
  ASSERT_EQ(History().size(), 1u);
  EXPECT_EQ(History()[0].cardNo, kParentCardNo);
}

// The platform hands a notice out once: one whose dialog has closed before it came reaches no later dialog,
// and the log keeps it.
TEST_P(PlatformPickUps, AnAnswerForAClosedDialogIsLoggedAndNotHandledByTheNext) {
  Queue("20260305000011:2002,201:101,");
  WaitForTheCall();
  dlg->SendMessage(WM_HANDOVER_POLL_REMOTE);  // the call goes out
  dlg->End();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_FALSE(dlg);
  WaitForTheCall();
  EXPECT_EQ(ErrorLines(),
            (QStringList{"平台通知未处理（readx）：20260305000011:2002", "平台通知未处理（readx）：201:101"}));

  dlg = CDlgSafeConnect::Open(nullptr);
  ASSERT_TRUE(dlg);
  dlg->KillTimer(CStationDialog::kReadTimer);
  EXPECT_TRUE(PollAndReceive(0).empty());
  EXPECT_TRUE(History().empty());
  EXPECT_EQ(ErrorLines().size(), 2);
}

TEST_P(PlatformPickUps, WithoutTheNurseryRowThePollAsksWithAnEmptyIdUntilItCame) {
  Run("delete from wp_nursery");
  PollAndReceive(0);
  Run("insert into wp_nursery (id, nuid, title) values ('56', '13900000001', '小太阳')");
  PollAndReceive(0);
  EXPECT_EQ(Requests(), (QStringList{"readx nuid=", "readx nuid=", "readx nuid=56", "readx nuid=56"}));
}

// A card's box runs a message loop: no further request goes out meanwhile, and the notices of the answers that
// follow are handled once it is closed. Qt holds back the ticks of the timer whose tick shows the box, so the box
// starts the read timer anew, whose ticks arrive in the box's loop.
TEST_P(PlatformPickUps, WhileACardsBoxIsOpenNoFurtherRequestGoesOutAndTheNoticesFollow) {
  AddParent("CARD-P2", "022026030500002", "20260305000012", "李大", "爸爸", "S404", QByteArray());  // no such child
  qsizetype requestsAtBox = -1, requestsAfterBox = -1;
  testsupport::TickCounter ticks(CDlgSafeConnect::kReadIntervalMs);
  int ticksDuringBox = -1;
  platform::InstallBoxAnswerer([&](const platform::BoxRequest&) {
    requestsAtBox = Requests().size();
    const int ticksBefore = ticks.count();
    dlg->SetTimer(CDlgSafeConnect::kReadTimer, CDlgSafeConnect::kReadIntervalMs);
    testsupport::RunEventLoop(2500);  // the box's own message loop: the dialog's timer ticks meanwhile
    ticksDuringBox = ticks.count() - ticksBefore;
    requestsAfterBox = Requests().size();
    return int(platform::IDOK);
  });
  std::thread reader([&] {
    for (int i = 0; i < 2; ++i)
      if (!terminal.Receive(30s)) break;
  });
  dlg->SetTimer(CDlgSafeConnect::kReadTimer, CDlgSafeConnect::kReadIntervalMs);
  const bool polled = QTest::qWaitFor([this] { return !Requests().isEmpty(); }, 30000);
  Place("CARD-P2");
  const bool boxed = QTest::qWaitFor([&] { return requestsAfterBox >= 0; }, 30000);
  Queue(kUnknownChild + QStringLiteral(",20260305000011:2002,"));

  const bool recorded = QTest::qWaitFor([] { return History().size() == 1; }, 30000);

  dlg->KillTimer(CDlgSafeConnect::kReadTimer);
  reader.join();
  platform::InstallBoxAnswerer({});
  EXPECT_TRUE(polled);
  EXPECT_TRUE(boxed);
  EXPECT_TRUE(recorded);
  EXPECT_GE(requestsAtBox, 1);
  EXPECT_GE(ticksDuringBox, 1);
  EXPECT_EQ(requestsAfterBox, requestsAtBox);
  EXPECT_TRUE(ErrorLines().contains(kUnknownChildLine));
}

INSTANTIATE_TEST_SUITE_P(Peers, PlatformPickUps, testing::ValuesIn(platform_peer::kAllKinds), platform_peer::KindName);

}  // namespace
}  // namespace safeconnect_test
