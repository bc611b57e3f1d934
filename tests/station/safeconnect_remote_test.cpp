// Pick-ups made through the platform, end to end: the demo's web host (the generated service) on loopback
// answers the handover dialog's poll, and each notice is handled like a card but without relay or LED text.
#include <QTest>

#include "cloud/PlatformWebService.h"
#include "platform/ui/msgbox.h"
#include "tests/station/safeconnect_fixture.h"
#include "tests/station/platform_host.h"

namespace safeconnect_test {
namespace {

const QString kPickUpText = QStringLiteral("王小丫小朋友，爸爸来接你。");
const QString kParentId = QStringLiteral("20260305000011");
const QString kNoCurrentRecord =
    QStringLiteral("BOF 或 EOF 中有一个是“真”，或者当前的记录已被删除，所需的操作要求一个当前的记录。");

class PlatformPickUps : public HandoverFixture {
 protected:
  void SetUp() override {
    HandoverFixture::SetUp();
    ASSERT_TRUE(host.Listen(0));
    g_readxProxy = new PlatformProxy(PlatformOperation::Readx, web.Base());
    theApp.m_strNuid = QStringLiteral("13900000001");
    Run("update Tab_StudentInfo set UserID = '2002' where StuNo = 'S001'");
    Run("insert into wp_nursery (id, nuid, title) values ('55', '13900000001', '小太阳')");
  }
  void TearDown() override {
    HandoverFixture::TearDown();
    DestroyPlatformProxies();
    theApp.m_strNuid.clear();
  }

  void Queue(const char* notice) { host.Queue(PlatformOperation::Readx, QString::fromUtf8(notice)); }
  static void WaitForTheCall() {
    ASSERT_TRUE(QTest::qWaitFor([] { return !g_readxProxy->Busy(); }, 30000));
  }

  // Two ticks' polls: the first one's call takes what was queued, the second handles its answer while the
  // class terminal reads what arrives. Returns with no call in flight.
  std::vector<terminalclient::ReceivedRecord> PollAndReceive(size_t expected = 2) {
    WaitForTheCall();
    dlg->SendMessage(WM_HANDOVER_POLL_REMOTE);
    WaitForTheCall();
    auto received = RunAndReceive([this] { dlg->SendMessage(WM_HANDOVER_POLL_REMOTE); }, expected);
    WaitForTheCall();
    return received;
  }

  QStringList Requests() { return web.Requests(); }

  PlatformHostProbe web{dir.path()};
  platformweb::WebHost& host = web.host;
};

TEST_F(PlatformPickUps, APickUpAtFiveToFourIsAnnouncedSentAndRecordedWithoutRelayOrLed) {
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

TEST_F(PlatformPickUps, TwoPickUpsFollowTheDaysCardHandoverInOneSequence) {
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

TEST_F(PlatformPickUps, AParentNotYetImportedStillHandsTheChildOverUnderTheNoticesId) {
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

TEST_F(PlatformPickUps, NoticesWithoutAChildEndWithTheDatabaseErrorAndTheNextOneFollows) {
  platform::SetSpeechOutputForTests(platform::SpeechOutput::Retrieval);
  theApp.m_pVoice = platform::SpeechVoice::Create();
  ASSERT_TRUE(theApp.m_pVoice);
  // A child not imported, an empty child, two that are no notices, then a good one.
  Queue("20260305000011:9999,20260305000011:,:2002,junk,20260305000011:2002,");

  EXPECT_EQ(PollAndReceive().size(), 2u);

  EXPECT_EQ(boxes.texts(), (QStringList{kNoCurrentRecord, kNoCurrentRecord}));
  EXPECT_EQ(History().size(), 1u);
  ASSERT_TRUE(theApp.m_pVoice->WaitUntilDone(30000));
  EXPECT_EQ(theApp.m_pVoice->LastSpoken().text, kPickUpText);  // only the good one spoke
  EXPECT_EQ(view.shown.size(), 1u);
}

TEST_F(PlatformPickUps, WithoutTheNurseryRowThePollAsksWithAnEmptyIdUntilItCame) {
  Run("delete from wp_nursery");
  PollAndReceive(0);
  Run("insert into wp_nursery (id, nuid, title) values ('56', '13900000001', '小太阳')");
  PollAndReceive(0);
  EXPECT_EQ(Requests(), (QStringList{"readx nuid=", "readx nuid=", "readx nuid=56", "readx nuid=56"}));
}

// Qt holds back the ticks of the timer whose tick shows the box, so the box starts the read timer anew, whose
// ticks arrive in the box's loop.
TEST_F(PlatformPickUps, WhileAnItemsBoxIsOpenNoFurtherRequestGoesOutAndTheNextItemFollows) {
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
  Queue("20260305000011:9999,20260305000011:2002,");
  std::thread reader([&] {
    for (int i = 0; i < 2; ++i)
      if (!terminal.Receive(30s)) break;
  });
  dlg->SetTimer(CDlgSafeConnect::kReadTimer, CDlgSafeConnect::kReadIntervalMs);

  const bool recorded = QTest::qWaitFor([] { return History().size() == 1; }, 30000);

  dlg->KillTimer(CDlgSafeConnect::kReadTimer);
  reader.join();
  platform::InstallBoxAnswerer({});
  EXPECT_TRUE(recorded);
  EXPECT_GE(requestsAtBox, 1);
  EXPECT_GE(ticksDuringBox, 1);
  EXPECT_EQ(requestsAfterBox, requestsAtBox);
}

}  // namespace
}  // namespace safeconnect_test
