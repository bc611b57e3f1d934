// Card events of the handover dialog end to end: the card on the simulated reader, the database, the relay
// simulator, the class terminal on loopback, the LED screens, speech, the history row and the history window.
#include <QLineEdit>

#include "station/HandoverOutput.h"
#include "tests/station/safeconnect_fixture.h"
#include "tests/testmain/screenshot.h"

namespace safeconnect_test {
namespace {

// The greeting for the fixture's child 王小丫 and the title 爸爸 at the fixture's clock of 16:05:07;
// just after midnight the wording is another one.
const QString kPickUpText = QStringLiteral("王小丫小朋友，爸爸来接你。");

// SetUp stops the read timer, so a card is read when a test calls ReadCard, directly or through
// TickAndReceive, and no tick comes between two checks.
class HandoverEvents : public HandoverFixture {};

TEST_F(HandoverEvents, AParentCardWithPhotographsHandsTheChildOver) {
  // SetUp leaves the station without a voice, so a test about speech makes its own, with the
  // output chosen before Create.
  platform::SetSpeechOutputForTests(platform::SpeechOutput::Retrieval);
  theApp.m_pVoice = platform::SpeechVoice::Create();
  ASSERT_TRUE(theApp.m_pVoice);
  // Index 2 is relay channel 3, so the mask expected below is 1 << 2 = 0x0004.
  theApp.m_strClassNo[2] = QString::fromLatin1(kClassCode);
  Place(kParentCard);

  const auto received = TickAndReceive();

  // The byte stream: "stu" record, child photograph, "fami" record, parent photograph.
  ASSERT_EQ(received.size(), 2u);
  const HandoverRecordValues values{kPickUpText, QStringLiteral("爸爸"), QStringLiteral("王小丫同学"), childPhoto,
                                    parentPhoto};
  // Records and photographs are joined in the order of their arrival: 3088 + 20000 + 3088 + 35000
  // = 61176 bytes. Comparing the whole stream also fixes that order, child before parent.
  QByteArray stream;
  for (const auto& each : received) stream += each.bytes + each.photo;
  EXPECT_EQ(stream.size(), 3088 + 20000 + 3088 + 35000);
  EXPECT_EQ(stream,
            StudentHandoverRecord(values).Encode() + childPhoto + ParentHandoverRecord(values).Encode() + parentPhoto);
  EXPECT_EQ(received[0].record.recordKind, QStringLiteral("stu"));
  EXPECT_EQ(received[0].record.photoLength, 20000);
  EXPECT_EQ(received[1].record.recordKind, QStringLiteral("fami"));
  EXPECT_EQ(received[1].record.photoLength, 35000);

  // Shown: the four fields and both photographs.
  EXPECT_EQ(dlg->GetDlgItemText(1063), QStringLiteral("S001"));
  EXPECT_EQ(dlg->GetDlgItemText(1064), QStringLiteral("王小丫"));
  EXPECT_EQ(dlg->GetDlgItemText(1065), QStringLiteral("王大明"));
  EXPECT_EQ(dlg->GetDlgItemText(1066), QStringLiteral("爸爸"));
  EXPECT_EQ(dlg->GetDlgItemText(1089), QString());
  EXPECT_TRUE(dlg->ParentPicture().HasPicture());
  EXPECT_TRUE(dlg->ChildPicture().HasPicture());
  testsupport::SaveScreenshot(dlg, QStringLiteral("dialog_326_handover"));

  // The relay of the class, the greeting spoken, the LED text on both screens.
  EXPECT_EQ(RelayDriver::Get().calls, (std::vector<CoilCall>{{1, 0, 8, 0x0004}}));
  ASSERT_TRUE(theApp.m_pVoice->WaitUntilDone(30000));
  EXPECT_EQ(theApp.m_pVoice->LastSpoken().text, kPickUpText);
  EXPECT_TRUE(theApp.m_pSpeakToken.has_value());
  for (int screen : {1, 2}) {
    EXPECT_EQ(devices::led::Screen(screen).sends, 1) << screen;
    // Both images are brought to one pixel format first, as QImage takes images of different
    // formats as unequal.
    EXPECT_EQ(devices::led::Screen(screen).picture.copy(0, 2, 64, 16).convertToFormat(QImage::Format_RGB32),
              LedFrame(QStringLiteral("王小丫同学")).convertToFormat(QImage::Format_RGB32));
  }
  EXPECT_EQ(devices::led::Screen(3).sends, 0);

  // Recorded and announced to the history window.
  EXPECT_EQ(History(),
            (std::vector<HistoryRow>{{"20260305000001", kParentCardNo, "20260305000011", "2026-3-5 16:5:7", "2"}}));
  // The view gets the day, without leading zeros, and the word device. The message carries only
  // pointers, so the probe copies both strings while handling it.
  EXPECT_EQ(view.shown, (std::vector<std::pair<QString, QString>>{{"2026-3-5", "device"}}));
  const QString log = LogSoFar();
  for (const char* line :
       {"继电器关闭成功.", " 语音播放成功.", " 开始接收设备数据.", " 读取设备数据成功.", " 释放智能卡."})
    EXPECT_TRUE(log.contains(QString::fromUtf8(line))) << line;
  EXPECT_FALSE(log.contains(QStringLiteral("网络发送")));
  EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join('\n').toStdString();
}

TEST_F(HandoverEvents, APersonWithoutPhotographEmptiesThatFrame) {
  // The first handover fills both frames, so an empty one after the second card shows that it was
  // cleared.
  Place(kParentCard);
  ASSERT_EQ(TickAndReceive().size(), 2u);
  ASSERT_TRUE(dlg->ParentPicture().HasPicture());
  AddChild("S002", "李四", kClassCode, childPhoto);
  AddParent("CARD-P2", "022026030500002", "20260305000012", "李妈", "妈妈", "S002", QByteArray());
  Place("CARD-P2");

  const auto received = TickAndReceive();

  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[1].record.recordKind, QStringLiteral("fami"));
  // The parent's record is still sent, with length 0 and no photograph bytes after it.
  EXPECT_EQ(received[1].record.photoLength, 0);
  EXPECT_TRUE(received[1].photo.isEmpty());
  EXPECT_EQ(received[1].record.parentTitle, QStringLiteral("妈妈"));
  EXPECT_EQ(dlg->GetDlgItemText(1065), QStringLiteral("李妈"));
  EXPECT_FALSE(dlg->ParentPicture().HasPicture());  // not the previous parent's face
  EXPECT_TRUE(dlg->ChildPicture().HasPicture());
  EXPECT_EQ(History().size(), 2u);
}

// Cards that hand nobody over: nothing is switched, spoken, sent or recorded, and the fields stay as they were.
std::string CardCaseName(const testing::TestParamInfo<const char*>& info) {
  // Chosen by index, so this list must keep the order of the card list in the instantiation. The
  // card texts themselves cannot serve as test names because of their hyphens and quotes.
  static const char* const names[] = {"StaffCard", "Unregistered", "NoParent", "Quote"};
  return names[info.index];
}

class CardsThatDoNothing : public HandoverEvents, public testing::WithParamInterface<const char*> {};

TEST_P(CardsThatDoNothing, LeaveEverythingAsItWas) {
  Run("insert into Tab_ElecLabelInfo (ElecLabel, ElecLabelNo, CardTypeCode, CardStatus) "
      "values ('CARD-T1', '012026030500002', '01', '1')");
  Run("insert into Tab_ElecLabelInfo (ElecLabel, ElecLabelNo, CardTypeCode, CardStatus) "
      "values ('CARD-FREE', '022026030500003', '02', '0')");
  theApp.m_strClassNo[2] = QString::fromLatin1(kClassCode);
  Place(kParentCard);
  ASSERT_EQ(TickAndReceive().size(), 2u);
  RelayDriver::Get().calls.clear();
  view.shown.clear();
  Place(QString::fromUtf8(GetParam()));

  int read = 0;
  EXPECT_TRUE(RunAndReceive([&] { read = dlg->ReadCard(); }, 0).empty());
  EXPECT_EQ(read, 1);  // the card was read and its event handled

  EXPECT_TRUE(RelayDriver::Get().calls.empty());
  EXPECT_EQ(History().size(), 1u);
  EXPECT_TRUE(view.shown.empty());
  EXPECT_EQ(devices::led::Screen(1).sends, 1);
  EXPECT_EQ(dlg->GetDlgItemText(1064), QStringLiteral("王小丫"));
  EXPECT_EQ(dlg->GetDlgItemText(1065), QStringLiteral("王大明"));
  EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cards, CardsThatDoNothing,
                         testing::Values("CARD-T1",              // a staff card
                                         "CARD-UNKNOWN",         // not registered
                                         "CARD-FREE",            // a parent card bound to no parent
                                         "CARD-P1' or '1'='1"),  // a quote: a parameter, matching nothing
                         CardCaseName);

TEST_F(HandoverEvents, AParentWhoseChildIsMissingShowsTheParentAndADatabaseError) {
  theApp.m_strClassNo[2] = QString::fromLatin1(kClassCode);
  AddParent("CARD-P3", "022026030500004", "20260305000013", "赵爸", "爸爸", "S404", parentPhoto);
  Place("CARD-P3");

  EXPECT_TRUE(TickAndReceive(0).empty());

  // The parent's name is already shown when the search for child S404 fails; the event then ends
  // before the relay, the LED screens and the history.
  EXPECT_EQ(dlg->GetDlgItemText(1065), QStringLiteral("赵爸"));
  ASSERT_EQ(boxes.texts().size(), 1);
  EXPECT_FALSE(boxes.texts()[0].isEmpty());
  EXPECT_TRUE(History().empty());
  EXPECT_TRUE(RelayDriver::Get().calls.empty());
  EXPECT_EQ(devices::led::Screen(1).sends, 0);
}

struct MissingCodeCase {
  const char* name;
  const char* classCode;
};

class ClassCodeWithoutRow : public HandoverEvents, public testing::WithParamInterface<MissingCodeCase> {};

TEST_P(ClassCodeWithoutRow, IsADatabaseErrorBeforeAnythingIsSwitchedOrSent) {
  const char* code = GetParam().classCode;
  Run("insert into Class (Classcode, ClassName, Gradecode) values ('0201', '中一班', '02')");  // grade 02 missing
  // Channel 1 is given the tested code, so a relay call would be recorded if the event got that
  // far.
  theApp.m_strClassNo[0] = QString::fromLatin1(code);
  Run("update Tab_StudentInfo set Classcode = ?", {code});
  Place(kParentCard);

  EXPECT_TRUE(TickAndReceive(0).empty());

  EXPECT_EQ(boxes.texts().size(), 1);
  EXPECT_TRUE(RelayDriver::Get().calls.empty());
  EXPECT_TRUE(History().empty());
  EXPECT_EQ(devices::led::Screen(1).sends, 0);
}

// Two different gaps end in the same single box: 0201 has a class row whose grade is missing, 0102
// has no class row.
INSTANTIATE_TEST_SUITE_P(Codes, ClassCodeWithoutRow,
                         testing::Values(MissingCodeCase{"NoGrade", "0201"}, MissingCodeCase{"NoClass", "0102"}),
                         [](const testing::TestParamInfo<MissingCodeCase>& info) { return info.param.name; });

struct RelayCase {
  const char* name;
  std::vector<int> channels;  // whose class number is the child's class code
  std::vector<int> masks;     // SetMultCoil's masks, in order
  int coilsAfter;             // what the controller's coils show afterwards
};

class RelayChannels : public HandoverEvents, public testing::WithParamInterface<RelayCase> {};

TEST_P(RelayChannels, SwitchEveryChannelOfTheClassInChannelOrder) {
  // Channels count from 1, the array from 0: channel 7 is index 6 and gives the mask 1 << 6 =
  // 0x0040.
  for (int channel : GetParam().channels) theApp.m_strClassNo[channel - 1] = QString::fromLatin1(kClassCode);
  theApp.m_strClassNo[4] = QStringLiteral("0102");  // another class
  Place(kParentCard);

  ASSERT_EQ(TickAndReceive().size(), 2u);

  std::vector<CoilCall> expected;
  for (int mask : GetParam().masks) expected.push_back({1, 0, 8, mask});
  EXPECT_EQ(RelayDriver::Get().calls, expected);
  // All 16 coils are read back. A call replaces the state the one before it left: after 0x0004 and
  // 0x0040 only 0x0040 is on, not 0x0044.
  EXPECT_EQ(RelayDriver::Get().library.getCoil(1, 0, 16), GetParam().coilsAfter);
  EXPECT_EQ(History().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Channels, RelayChannels,
                         testing::Values(RelayCase{"Channels3And7", {3, 7}, {0x0004, 0x0040}, 0x0040},
                                         RelayCase{"Channel16", {16}, {0x8000}, 0x8000},
                                         RelayCase{"NoChannel", {}, {}, 0}),
                         [](const testing::TestParamInfo<RelayCase>& info) { return info.param.name; });

TEST_F(HandoverEvents, WithoutSpeechVoiceTheHandoverIsRecordedSilently) {
  Place(kParentCard);
  ASSERT_EQ(TickAndReceive().size(), 2u);
  EXPECT_EQ(History().size(), 1u);
  EXPECT_FALSE(LogSoFar().contains(QStringLiteral("语音")));
}

TEST_F(HandoverEvents, WithoutTerminalTheFourSendLinesAreLoggedAndTheHandoverRecorded) {
  terminal.Close();
  // The server notices the closed connection with a delay; without this wait the class could still
  // have a socket when the card is read.
  ASSERT_TRUE(QTest::qWaitFor([] { return theApp.m_tcpServer.FindSocketByName(kClassCode) == nullptr; }, 5000));
  Place(kParentCard);
  const auto start = std::chrono::steady_clock::now();

  dlg->ReadCard();

  EXPECT_GE(std::chrono::steady_clock::now() - start, 1000ms);
  EXPECT_EQ(History().size(), 1u);
  QStringList sendLines;
  // mid(20) drops the first 20 characters of the log line. The leading space that two of the four
  // texts have, and the other two lack, is part of the comparison.
  for (const QString& line : LogSoFar().split(QStringLiteral("\r\n")))
    if (line.contains(QStringLiteral("网络发送"))) sendLines.append(line.mid(20));
  EXPECT_EQ(sendLines,
            QStringList({QStringLiteral(" 网络发送学生结构体失败."), QStringLiteral(" 网络发送学生照片失败."),
                         QStringLiteral("网络发送学生结构体失败."), QStringLiteral("网络发送家长照片失败.")}));
}

TEST_F(HandoverEvents, TheFirstCardAfterMidnightRestartsTheCounter) {
  // The stored counter is 41 for day 4 while the clock says day 5, so the next number is 000001
  // and not 000042.
  dir.write("Quorbel.ini", "[SETION2]\r\nConnHisNo=000041\r\nConnHisDay=4\r\n");
  platform::SetClockForTests(QDateTime(QDate(2026, 3, 5), QTime(0, 0, 5)));
  Place(kParentCard);

  const auto received = TickAndReceive();

  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].record.speechText, QStringLiteral("王小丫小朋友来上学。"));
  ASSERT_EQ(History().size(), 1u);
  // Date 20260305 followed by the six-digit counter 000001. The time below has no leading zeros:
  // 00:00:05 becomes 0:0:5.
  EXPECT_EQ(History()[0].historyNo, QStringLiteral("20260305000001"));
  EXPECT_EQ(History()[0].time, QStringLiteral("2026-3-5 0:0:5"));
}

// The handovers count on their own: a damaged counter goes on above the day's handovers, whatever the day's
// attendances are numbered.
TEST_F(HandoverEvents, ADamagedCounterStillNumbersAboveTheDaysHandovers) {
  dir.write("Quorbel.ini", "[SETION2]\r\nConnHisNo=abc\r\nConnHisDay=5\r\n");
  for (const char* no : {"20260305000001", "20260305000002"})
    Run("insert into Tab_HistoryInfo (HistoryNo, ElecLabelNo, IdCardType) values (?, '来自网络', '2')", {no});
  Run("insert into Tab_HistoryInfo (HistoryNo, ElecLabelNo, IdCardType) values ('20260305000009', '来自网络', '1')");
  Place(kParentCard);

  ASSERT_EQ(TickAndReceive().size(), 2u);

  ASSERT_EQ(History().size(), 4u);
  EXPECT_EQ(History()[3].historyNo, "20260305000003");
  EXPECT_TRUE(LogSoFar().contains(QStringLiteral(
      "Error! “Quorbel.ini” [SETION2] ConnHisNo=abc ConnHisDay=5 无法读取，已改正：下一个号为 20260305000003。")));
}

TEST_F(HandoverEvents, OnePlacementOfACardIsOneEvent) {
  Place(kParentCard);
  ASSERT_EQ(TickAndReceive().size(), 2u);
  EXPECT_TRUE(TickAndReceive(0).empty());  // the same card, still lying there
  EXPECT_EQ(History().size(), 1u);

  // A read that finds no card lies between the two placements; the card put back then counts as
  // new and takes the next number, 000002.
  devices::cardsim::RemoveCard();
  dlg->ReadCard();
  EXPECT_EQ(dlg->GetDlgItemText(1089), QStringLiteral("寻卡失败!"));
  Place(kParentCard);
  ASSERT_EQ(TickAndReceive().size(), 2u);  // laid down again
  EXPECT_EQ(History().size(), 2u);
  EXPECT_EQ(History()[1].historyNo, QStringLiteral("20260305000002"));
}

TEST_F(HandoverEvents, ASpokenTextTooLongForTheRecordIsCutAtACharacter) {
  platform::SetSpeechOutputForTests(platform::SpeechOutput::Retrieval);
  theApp.m_pVoice = platform::SpeechVoice::Create();
  ASSERT_TRUE(theApp.m_pVoice);
  Run("update Tab_StudentInfo set StuName = ?", {QString(600, QChar(0x738B))});  // 1200 bytes in code page 936
  Place(kParentCard);

  const auto received = TickAndReceive();

  ASSERT_EQ(received.size(), 2u);
  // The limit counts bytes of the code page, not QChars, so the text is converted back before it
  // is measured.
  const std::string speech = platform::ToAnsi(received[0].record.speechText);
  EXPECT_EQ(speech.size(), 1022u);  // 511 whole characters: a 512th would not fit in 1023 bytes
  ASSERT_TRUE(theApp.m_pVoice->WaitUntilDone(60000));
  // The voice is held to the same limit as the record.
  EXPECT_LE(platform::ToAnsi(theApp.m_pVoice->LastSpoken().text).size(), 1023u);
}

}  // namespace
}  // namespace safeconnect_test
