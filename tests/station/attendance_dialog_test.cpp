// The staff attendance dialog end to end: staff cards on the simulated reader, the relay simulator, speech,
// the history row and the history window's probe; and attendances made on the platform through the demo's
// web host. What it shares with the handover dialog is tested there.
#include <QTest>

#include "cloud/PlatformWebService.h"
#include "platform/msgbox.h"
#include "tests/station/safeconnect_fixture.h"
#include "tests/testmain/platform_peer.h"

namespace safeconnect_test {
namespace {

// The reader reports a card by this label, while the staff binding and the history use the card
// number below. Tab_ElecLabelInfo links the two.
constexpr char kStaffCard[] = "CARD-T1";
constexpr char kStaffCardNo[] = "012026030500001";

// Adds one complete staff member with a bound card to the shared fixture, so that placing
// kStaffCard and calling ReadCard is a full attendance.
class Attendance : public AttendanceFixture {
 protected:
  void SetUp() override {
    AttendanceFixture::SetUp();
    // The clock is fixed because the date and time go into the history number, the history row and
    // the dialog's time field.
    platform::SetClockForTests(QDateTime(QDate(2026, 3, 5), QTime(8, 7, 9)));
    AddStaff("T001", "301", "刘芳", "01", "0101", "园长", staffPhoto);
    BindCard(kStaffCard, kStaffCardNo, "T001");
  }
  void AddStaff(const char* wkNo, const char* userId, const char* name, const char* grade, const char* cls,
                const AdoValue& title, const QByteArray& photo) {
    // An empty photo is stored as NULL and not as an empty blob; a default AdoValue as title does
    // the same for the title.
    Run("insert into Tab_TeacherInfo (wkNo, UserID, wkName, GradeCode, ClassCode, wkAcaTitle, wkImage) "
        "values (?, ?, ?, ?, ?, ?, ?)",
        {wkNo, userId, name, grade, cls, title, photo.isEmpty() ? AdoValue() : AdoValue(photo)});
  }
  // With a null wkNo the card is registered but belongs to nobody, which is the case answered with
  // "未进行配卡.".
  void BindCard(const char* card, const char* cardNo, const char* wkNo) {
    Run("insert into Tab_ElecLabelInfo (ElecLabel, ElecLabelNo, CardTypeCode, CardStatus) values (?, ?, '01', '1')",
        {card, cardNo});
    if (wkNo) Run("insert into Tab_TCherCardInfo (ElecLabelNo, wkNo) values (?, ?)", {cardNo, wkNo});
  }
  // Reads the fields in a fixed order: staff number, name, grade, class, title and time.
  static QStringList Fields(CDlgTCherKQin* d) {
    QStringList texts;
    for (int id : {1079, 10801, 10810, 10820, 10830, 1084}) texts << d->GetDlgItemText(id);
    return texts;
  }

  const QByteArray staffPhoto = FixturePhoto("baby101.jpg");
};

TEST_F(Attendance, AStaffCardShowsGreetsSwitchesOffAndRecords) {
  platform::SetSpeechOutputForTests(platform::SpeechOutput::Retrieval);
  // A voice is created here so that there is a greeting to check; without one the attendance goes
  // through silently.
  theApp.m_pVoice = platform::SpeechVoice::Create();
  ASSERT_TRUE(theApp.m_pVoice);
  // Bit n stands for coil n+1. Coil 15 is lit because a switch-off that reached just the low eight
  // coils would leave 1 << 14 in the read-back further down.
  RelayDriver::Get().library.setMultCoil(1, 0, 16, (1 << 1) | (1 << 14));  // coils 2 and 15 on
  ASSERT_EQ(RelayDriver::Get().library.getCoil(1, 0, 16), (1 << 1) | (1 << 14));
  Place(kStaffCard);

  EXPECT_EQ(dlg->ReadCard(), 1);

  EXPECT_EQ(Fields(dlg), (QStringList{"T001", "刘芳", "小班", "小一班", "园长", "2026-03-05 08:07:09"}));
  EXPECT_TRUE(dlg->Photo().HasPicture());
  EXPECT_EQ(RelayDriver::Get().calls, (std::vector<CoilCall>{{1, 0, 8, 0}}));
  EXPECT_EQ(RelayDriver::Get().library.getCoil(1, 0, 16), 0);  // all sixteen off
  // Speech may still be running when ReadCard returns, so the test waits before it looks at the
  // spoken text.
  ASSERT_TRUE(theApp.m_pVoice->WaitUntilDone(30000));
  EXPECT_EQ(theApp.m_pVoice->LastSpoken().text, QStringLiteral("老师您好"));
  // The history number is the date followed by a six-digit counter: 20260305 and 000001. The row
  // names the person by user ID 301, not by staff number T001.
  EXPECT_EQ(History(), (std::vector<HistoryRow>{{"20260305000001", kStaffCardNo, "301", "2026-03-05 08:07:09", "1"}}));
  // The history window gets the date without leading zeros and the source "device"; attendances
  // from the platform arrive as "weixin".
  EXPECT_EQ(view.shown, (std::vector<std::pair<QString, QString>>{{"2026-3-5", "device"}}));
  EXPECT_EQ(view.messages, (std::vector<platform::UINT>{WM_ATTENDVIEW_SHOW_LATEST}));
  EXPECT_TRUE(LogSoFar().contains(QStringLiteral(" 教师打卡音箱继电器关闭成功.")));
  EXPECT_FALSE(LogSoFar().contains(QStringLiteral("读取设备数据成功")));  // the attendance logs no read
  EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join('\n').toStdString();
  EXPECT_EQ(devices::led::Screen(1).sends, 0);
}

// Cards after a staff card's attendance: what each one adds.
TEST_F(Attendance, CardsThatAreNoAttendance) {
  BindCard("CARD-NOBODY", "012026030500002", nullptr);
  AddStaff("T002", "302", "赵强", "09", "0901", "老师", QByteArray());  // no grade or class row
  BindCard("CARD-NOGRADE", "012026030500003", "T002");
  // An empty list means that the card is passed over without a message. A staff member whose grade
  // and class have no rows is reported like a card without an owner.
  const struct {
    const char* card;
    QStringList boxes;
  } cases[] = {
      {kParentCard, {}},
      {"CARD-UNKNOWN", {}},
      {"CARD-NOBODY", {"未进行配卡."}},
      {"CARD-NOGRADE", {"未进行配卡."}},
  };
  for (const auto& c : cases) {
    Place(kStaffCard);
    // Each round begins with a valid attendance, which fills the fields and gives a row count to
    // compare with. The records of calls, messages and boxes are then cleared, so whatever appears
    // later comes from the second card.
    dlg->ReadCard();
    const QStringList before = Fields(dlg);
    const size_t rows = History().size();
    RelayDriver::Get().calls.clear();
    view.shown.clear();
    boxes.clear();
    Place(QString::fromUtf8(c.card));

    dlg->ReadCard();

    EXPECT_EQ(boxes.texts(), c.boxes) << c.card;
    EXPECT_EQ(History().size(), rows) << c.card;  // no repeat of the staff member's attendance either
    EXPECT_TRUE(RelayDriver::Get().calls.empty()) << c.card;
    EXPECT_TRUE(view.shown.empty()) << c.card;
    EXPECT_EQ(Fields(dlg), before) << c.card;
    Place("");  // taken off: the next placement of the staff card is a new event
    dlg->ReadCard();
  }
}

TEST_F(Attendance, WithoutVoiceOrRelayItIsRecordedSilently) {
  // Without the relay function the switching step is skipped: no message box and no log line about
  // the relay, but the history row is still written.
  theApp.m_pfnSetMultCoil = nullptr;
  Place(kStaffCard);
  dlg->ReadCard();
  EXPECT_EQ(History().size(), 1u);
  EXPECT_TRUE(boxes.texts().isEmpty());
  EXPECT_FALSE(LogSoFar().contains(QStringLiteral("教师打卡音箱继电器")));
}

TEST_F(Attendance, AStaffMemberWithoutPhotographOrTitleEmptiesThoseFields) {
  // The first card fills the photograph and title, so the empty fields afterwards prove that the
  // old values were cleared and not just never set.
  Place(kStaffCard);
  dlg->ReadCard();
  ASSERT_TRUE(dlg->Photo().HasPicture());
  AddStaff("T003", "303", "孙丽", "01", "0101", AdoValue(), QByteArray());
  BindCard("CARD-T3", "012026030500003", "T003");
  Place("CARD-T3");
  dlg->ReadCard();
  EXPECT_EQ(dlg->GetDlgItemText(10801), QStringLiteral("孙丽"));
  EXPECT_EQ(dlg->GetDlgItemText(10830), QString());
  EXPECT_FALSE(dlg->Photo().HasPicture());
}

TEST_F(Attendance, AFailingHistoryInsertShowsTheDatabasesErrorAndUsesUpTheNumber) {
  // The trigger makes the database refuse every history insert, so the card is recognised but
  // cannot be recorded.
  Run("create trigger refuse before insert on Tab_HistoryInfo begin select raise(abort, 'history is full'); end");
  Place(kStaffCard);
  dlg->ReadCard();
  ASSERT_EQ(boxes.texts().size(), 1);
  EXPECT_TRUE(boxes.texts()[0].contains("history is full")) << boxes.texts()[0].toStdString();
  EXPECT_TRUE(view.shown.empty());
  Run("drop trigger refuse");
  // A card that stays on the reader is not a new event, so it is taken off and read as absent
  // before it is placed again. The refused try used 000001, and this one gets 000002.
  Place("");
  dlg->ReadCard();
  Place(kStaffCard);
  dlg->ReadCard();
  ASSERT_EQ(History().size(), 1u);
  EXPECT_EQ(History()[0].historyNo, "20260305000002");
}

TEST_F(Attendance, TheFirstAttendanceAfterMidnightRestartsItsOwnCounter) {
  // Attendances count in SETION5, whose stored day 4 differs from the clock's day 5, so the number
  // starts again at 000001. The other counter already carries day 5; using it by mistake would
  // continue from 000041.
  dir.write("Quorbel.ini", "[SETION2]\r\nConnHisNo=000041\r\nConnHisDay=5\r\n[SETION5]\r\nKQHisNo=000017\r\nKQHisDay=4\r\n");
  Place(kStaffCard);
  dlg->ReadCard();
  ASSERT_EQ(History().size(), 1u);
  EXPECT_EQ(History()[0].historyNo, "20260305000001");
}

// "Quorbel.ini" damaged, emptied or behind the table: the number is still above the day's attendances already
// recorded (the handovers and the other days do not count), and one level-2 line says what was set right.
TEST_F(Attendance, ADamagedCounterStillNumbersAboveTheDaysAttendances) {
  const struct {
    const char* what;
    const char* counter;  // the lines of section SETION5
    const char* next;
    const char* line;  // what the level-2 line says; none when the counter was sound
  } cases[] = {
      {"no number", "KQHisNo=abc\r\nKQHisDay=5\r\n", "20260305000003", "[SETION5] KQHisNo=abc KQHisDay=5 无法读取"},
      {"emptied value", "KQHisNo=\r\nKQHisDay=5\r\n", "20260305000003", "[SETION5] KQHisNo= KQHisDay=5 无法读取"},
      {"day no number", "KQHisNo=000002\r\nKQHisDay=x\r\n", "20260305000003",
       "[SETION5] KQHisNo=000002 KQHisDay=x 无法读取"},
      {"negative", "KQHisNo=-4\r\nKQHisDay=5\r\n", "20260305000003", "[SETION5] KQHisNo=-4 KQHisDay=5 无法读取"},
      {"behind", "KQHisNo=000001\r\nKQHisDay=5\r\n", "20260305000003",
       "[SETION5] KQHisNo=000001 KQHisDay=5 落后于表中当天已用的号"},
      {"yesterday's day", "KQHisNo=000009\r\nKQHisDay=4\r\n", "20260305000003",
       "[SETION5] KQHisNo=000009 KQHisDay=4 落后于表中当天已用的号"},
      {"emptied file", "", "20260305000003", "[SETION5] KQHisNo= KQHisDay= 落后于表中当天已用的号"},
      {"sound, ahead of the table", "KQHisNo=000007\r\nKQHisDay=5\r\n", "20260305000008", nullptr},
  };
  const auto damageLines = [this] { return LogSoFar().count(QStringLiteral("Error! “Quorbel.ini” [SETION5]")); };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Run("delete from Tab_HistoryInfo");
    for (const char* no : {"20260305000001", "20260305000002"})  // the day's attendances
      Run("insert into Tab_HistoryInfo (HistoryNo, ElecLabelNo, IdCardType) values (?, '012026030500001', '1')", {no});
    Run("insert into Tab_HistoryInfo (HistoryNo, ElecLabelNo, IdCardType) values ('20260305000005', '来自网络', '2')");
    Run("insert into Tab_HistoryInfo (HistoryNo, ElecLabelNo, IdCardType) values ('20260304000050', '来自网络', '1')");
    dir.write("Quorbel.ini", QByteArray("[SETION5]\r\n") + c.counter);
    const qsizetype before = damageLines();

    Place("");
    dlg->ReadCard();
    Place(kStaffCard);
    dlg->ReadCard();
    Place("");
    dlg->ReadCard();
    Place(kStaffCard);
    dlg->ReadCard();  // set right once: the next number follows on

    const auto rows = History();
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[4].historyNo, c.next);
    EXPECT_EQ(rows[5].historyNo.toLongLong(), rows[4].historyNo.toLongLong() + 1);
    const QString log = LogSoFar();
    EXPECT_EQ(damageLines() - before, c.line ? 1 : 0);
    if (c.line) {
      EXPECT_TRUE(log.contains(QStringLiteral("“Quorbel.ini” ") + c.line + "，已改正：下一个号为 " + c.next + "。"))
          << log.right(400).toStdString();
    }
  }
}

class PlatformAttendances : public Attendance {
 protected:
  void SetUp() override {
    Attendance::SetUp();
    // Port 0 lets the system choose a free port, so the host must be listening before its address
    // is given to the proxy.
    ASSERT_TRUE(host.Listen(0));
    g_readkqProxy = new PlatformProxy(PlatformOperation::Readkq, web.Base());
    // This number finds the wp_nursery row, and that row's id is what the request carries:
    // "nuid=55".
    theApp.m_strNuid = QStringLiteral("13900000001");
    Run("insert into wp_nursery (id, nuid, title) values ('55', '13900000001', '小太阳')");
  }
  void TearDown() override {
    Attendance::TearDown();
    DestroyPlatformProxies();
    theApp.m_strNuid.clear();
  }
  static void WaitForTheCall() { ASSERT_TRUE(QTest::qWaitFor([] { return !g_readkqProxy->Busy(); }, 30000)); }
  // Two ticks' polls: the first one's call takes what was queued, the second handles its answer.
  void Poll() {
    // Each poll is sent while the proxy is idle, so a call still in progress cannot swallow it.
    WaitForTheCall();
    dlg->SendMessage(WM_ATTEND_POLL_REMOTE);
    WaitForTheCall();
    dlg->SendMessage(WM_ATTEND_POLL_REMOTE);
    WaitForTheCall();
  }
  QStringList Requests() { return web.Requests(); }

  platform_peer::DemoHost web{dir.path()};
  platformweb::WebHost& host = web.host;
};

TEST_F(PlatformAttendances, TwoAttendancesAndOneOfNobodyAreAllRecorded) {
  AddStaff("T002", "302", "赵强", "01", "0101", "老师", QByteArray());
  // User IDs separated by commas; the trailing comma adds no fourth attendance. 999 belongs to no
  // staff member but still gets a history row and a relay call. The fields end up showing 302, the
  // last one handled.
  host.Queue(PlatformOperation::Readkq, QStringLiteral("301,999,302,"));

  Poll();

  const auto rows = History();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (HistoryRow{"20260305000001", "来自网络", "301", "2026-03-05 08:07:09", "1"}));
  EXPECT_EQ(rows[1].userId, "999");
  EXPECT_EQ(rows[2].userId, "302");
  EXPECT_EQ(RelayDriver::Get().calls.size(), 3u);
  EXPECT_EQ(view.shown.size(), 3u);
  EXPECT_EQ(view.shown[0].second, "weixin");
  EXPECT_EQ(Fields(dlg), (QStringList{"T002", "赵强", "小班", "小一班", "老师", "2026-03-05 08:07:09"}));
  EXPECT_TRUE(Requests().startsWith(QStringLiteral("readkq nuid=55")));
}

TEST_F(PlatformAttendances, OneOfNobodyEmptiesTheFieldsButTheTime) {
  // The unknown person comes second, so the fields filled for 301 have to be emptied again.
  host.Queue(PlatformOperation::Readkq, QStringLiteral("301,999,"));
  Poll();
  EXPECT_EQ(Fields(dlg), (QStringList{"", "", "", "", "", "2026-03-05 08:07:09"}));
  EXPECT_FALSE(dlg->Photo().HasPicture());
  EXPECT_EQ(History().size(), 2u);
}

TEST_F(PlatformAttendances, ADatabaseErrorShowsNothingAndTheNextIsRecorded) {
  // Refuses just the user "bad". Unlike a failed insert after a card, this one raises no message
  // box, and the rest of the queued list is still handled.
  Run("create trigger refuse before insert on Tab_HistoryInfo when new.UserID = 'bad' "
      "begin select raise(abort, 'refused'); end");
  host.Queue(PlatformOperation::Readkq, QStringLiteral("bad,301,"));
  Poll();
  EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join('\n').toStdString();
  ASSERT_EQ(History().size(), 1u);
  EXPECT_EQ(History()[0].userId, "301");
  EXPECT_EQ(History()[0].historyNo, "20260305000002");  // the refused one used up its number
}

TEST_F(PlatformAttendances, WithoutTheNurseryRowThePollAsksWithAnEmptyId) {
  Run("delete from wp_nursery");
  Poll();
  // Poll sends two ticks, hence two requests. The missing nursery row leaves the id empty but does
  // not stop the asking.
  EXPECT_EQ(Requests(), (QStringList{"readkq nuid=", "readkq nuid="}));
}

}  // namespace
}  // namespace safeconnect_test
