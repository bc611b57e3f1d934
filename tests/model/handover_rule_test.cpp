// The handover rule without its dialog: a recording view, a local database with fixture rows, terminals that
// are only named, and a relay driver that records. Each case is one card event or platform pick-up and what
// came of it: what the view was shown, which records went to which terminal, the relay masks, the history row.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <QTest>
#include <map>
#include <vector>

#include "platform/clock.h"
#include "station/HandoverRule.h"
#include "tests/testmain/testsupport.h"

namespace {

// Plain marker texts serve as photos, since the recording view compares their bytes and decodes
// nothing.
const QByteArray kChildPhoto("child-photo");
const QByteArray kParentPhoto("parent-photo");

// Writes what it is shown, one line each, in order; the records name their terminal.
class RecordingView : public HandoverView {
 public:
  // Keeps a reference, so the map must outlive the view. The tests pass the fixture's map, which
  // SetUp has filled by then.
  explicit RecordingView(const std::map<const TerminalConnection*, QString>& terminalNames)
      : m_terminalNames(terminalNames) {}

  void ShowParent(const HandoverEventValues& v) override {
    shown.push_back("parent " + v.parentName + ' ' + v.parentTitle + Photo(v.parentPhoto));
  }
  void ShowChild(const HandoverEventValues& v) override {
    shown.push_back("child " + v.childNumber + ' ' + v.childName + Photo(v.childPhoto));
  }
  void EmptyPerson(Person person) override {
    shown.push_back(person == Person::Parent ? "empty parent" : "empty child");
  }
  // The no-current-record text is swapped for a fixed phrase, so the cases do not depend on its
  // wording; other descriptions pass through unchanged.
  void ShowDatabaseError(const QString& description) override {
    shown.push_back("database error: " +
                    (description == NoCurrentRecordText() ? QStringLiteral("no current record") : description));
  }
  // One line per text, so a count of the lines is also a count of the texts.
  void ShowDatabaseTexts(const QStringList& texts) override {
    for (const QString& text : texts) shown.push_back("database box " + text);
  }
  void ShowMessage(const QString& text) override { shown.push_back("box " + text); }
  // The terminal is looked up by raw pointer. An empty handle gives null, which is not in the map,
  // and reads as "none", as would a terminal without a name. Photo brings its own leading space,
  // hence the bare " |" before it.
  void SendRecords(const HandoverEventValues& v) override {
    const auto name = m_terminalNames.find(v.terminal.get());
    shown.push_back("records to " + (name == m_terminalNames.end() ? QStringLiteral("none") : name->second) + ": " +
                    v.spokenText + " | " + v.parentTitle + " | " + v.greetedName + " |" + Photo(v.childPhoto) +
                    Photo(v.parentPhoto));
  }
  void ShowLed(const QString& text, int screens) override {
    shown.push_back(QStringLiteral("led %1 on %2").arg(text).arg(screens));
  }
  void ShowLatest(const QString& source) override { shown.push_back("latest " + source); }

  QStringList shown;

 private:
  // Starts with a space so that it can be appended directly. Bytes other than the two markers,
  // empty ones included, give " no photo".
  static QString Photo(const QByteArray& photo) {
    return photo == kChildPhoto ? " child-photo" : photo == kParentPhoto ? " parent-photo" : " no photo";
  }
  const std::map<const TerminalConnection*, QString>& m_terminalNames;
};

// Global because the driver is a plain function with no object to record into. SetUp empties it,
// or the masks of one case would show up in the next.
std::vector<int> g_relayMasks;
// Checks the arguments that no case varies, address 7 from ctrlAddr and eight coils from 0, and
// keeps the mask, which the cases compare.
int RecordingSetMultCoil(int address, int first, int count, int mask) {
  EXPECT_EQ(address, 7);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(count, 8);
  g_relayMasks.push_back(mask);
  return 0;
}

// One of card and item must be set: a non-null card goes to ProcessCard, otherwise item goes to
// ProcessRemoteItem.
struct RuleCase {
  const char* name;
  const char* card;    // a card event's card identity; none for a platform pick-up
  // The parent's UserID and the child's, joined by a colon: "20260305000011:2002" is the parent of
  // CARD-P1 with child S001.
  const char* item;    // a platform pick-up
  bool refusingVoice;  // the voice's queue is full
  QStringList shown;   // by the view, in order
  std::vector<int> relayMasks;
  const char* history;  // "HistoryNo|ElecLabelNo|UserID|SwingCardTime|IdCardType", or none
  bool recorded;        // what the rule answered
};

// GoogleTest finds this overload and prints the case's name in its messages instead of the
// struct's raw bytes.
void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

// The result becomes part of the test's name, so case names must be unique and made of letters,
// digits and underscores.
std::string RuleCaseName(const testing::TestParamInfo<RuleCase>& info) { return info.param.name; }

// The card and the platform pick-up of the same child must give the same records. Keep this above
// kCases, which copies it during static initialization, in order of definition.
const QString kRecords =
    QStringLiteral("records to 0101: 王小丫小朋友，爸爸来接你。 | 爸爸 | 王小丫同学 | child-photo parent-photo");

// The shown lines tell how far the rule got. A missing child, grade or class row ends it with "no
// current record", after the people already found were shown and before any record, relay or
// history row. A missing terminal does not end it. A refused text comes after the relay was
// switched but leaves no records, LED line or history. Platform pick-ups switch no relay and write
// no LED line, and an unknown parent there is shown as empty while the pick-up still counts.
const RuleCase kCases[] = {
    {"ParentCard",
     "CARD-P1",
     nullptr,
     false,
     {"parent 王大明 爸爸 parent-photo", "child S001 王小丫 child-photo", kRecords, "led 王小丫同学 on 2",
      "latest device"},
     {0x0004},
     "20260305000001|022026030500001|20260305000011|2026-3-5 16:5:7|2",
     true},
    {"StaffCard", "CARD-T1", nullptr, false, {}, {}, nullptr, false},
    {"UnregisteredCard", "CARD-UNKNOWN", nullptr, false, {}, {}, nullptr, false},
    {"NoParentRow", "CARD-FREE", nullptr, false, {}, {}, nullptr, false},
    {"NoChildRow",
     "CARD-P3",
     nullptr,
     false,
     {"parent 赵爸 爸爸 no photo", "database error: no current record"},
     {},
     nullptr,
     false},
    {"NoGrade",
     "CARD-P4",
     nullptr,
     false,
     {"parent 钱妈 妈妈 no photo", "child S002 钱二 no photo", "database error: no current record"},
     {},
     nullptr,
     false},
    {"NoClass",
     "CARD-P5",
     nullptr,
     false,
     {"parent 孙妈 妈妈 no photo", "child S003 孙三 no photo", "database error: no current record"},
     {},
     nullptr,
     false},
    {"NoTerminalForTheClass",
     "CARD-P6",
     nullptr,
     false,
     {"parent 李爸 爸爸 no photo", "child S004 李四 no photo",
      "records to none: 李四小朋友，爸爸来接你。 | 爸爸 | 李四同学 | no photo no photo", "led 李四同学 on 2",
      "latest device"},
     {},
     "20260305000001|022026030500006|20260305000016|2026-3-5 16:5:7|2",
     true},
    {"VoiceRefusingTheText",
     "CARD-P1",
     nullptr,
     true,
     {"parent 王大明 爸爸 parent-photo", "child S001 王小丫 child-photo", "box 语音播放失败."},
     {0x0004},
     nullptr,
     false},
    {"PlatformPickUp",
     nullptr,
     "20260305000011:2002",
     false,
     {"parent 王大明 爸爸 parent-photo", "child S001 王小丫 child-photo", kRecords, "latest weixin"},
     {},
     "20260305000001|来自网络|20260305000011|2026-3-5 16:5:7|2",
     true},
    {"PlatformPickUpByAParentNotImported",
     nullptr,
     "777:2002",
     false,
     {"empty parent", "child S001 王小丫 child-photo",
      "records to 0101: 王小丫小朋友，来接你。 |  | 王小丫同学 | child-photo no photo", "latest weixin"},
     {},
     "20260305000001|来自网络|777|2026-3-5 16:5:7|2",
     true},
    {"PlatformPickUpOfAChildNotImported",
     nullptr,
     "20260305000011:9999",
     false,
     {"parent 王大明 爸爸 parent-photo", "empty child", "database error: no current record"},
     {},
     nullptr,
     false},
};

// Builds one station database in which each card leads to a different gap in the chain from card
// to parent, child, class and grade. The rule works on these members, so the tests read its
// effects from them afterwards.
class HandoverRuleCases : public testing::TestWithParam<RuleCase> {
 protected:
  void SetUp() override {
    QString error;
    ASSERT_TRUE(dir.makeStationDatabase(&error)) << error.toStdString();
    // The fixture rows are written and the history is read through this connection; own is a
    // second one, handed to the rule beside it.
    shared = std::make_unique<ADOConn>();
    ASSERT_TRUE(own.Open(ADOConn::ConnectionString())) << own.ErrorText().toStdString();
    Run("insert into Grade (gradecode, GradeName) values ('01', '小班')");
    for (const char* cls : {"insert into Class (Classcode, ClassName, Gradecode) values ('0101', '小一班', '01')",
                            "insert into Class (Classcode, ClassName, Gradecode) values ('0103', '小三班', '01')",
                            "insert into Class (Classcode, ClassName, Gradecode) values ('0201', '中一班', '02')"})
      Run(cls);
    AddChild("S001", "2002", "王小丫", "0101", kChildPhoto);
    AddChild("S002", "2003", "钱二", "0201", {});  // grade 02 has no row
    AddChild("S003", "2004", "孙三", "0102", {});  // class 0102 has no row
    AddChild("S004", "2005", "李四", "0103", {});  // no terminal for class 0103
    AddCard("CARD-P1", "022026030500001");
    AddParent("022026030500001", "20260305000011", "王大明", "爸爸", "S001", kParentPhoto);
    // A number beginning with 01 makes this a card of another type than the parents' 02 cards.
    AddCard("CARD-T1", "012026030500002");
    // Has the parents' card type, but no Tab_FamilyInfo row carries its number.
    AddCard("CARD-FREE", "022026030500003");
    AddCard("CARD-P3", "022026030500004");
    // S404 is the number of no child, so the look-up ends after the parent was shown.
    AddParent("022026030500004", "20260305000013", "赵爸", "爸爸", "S404", {});
    AddCard("CARD-P4", "022026030500005");
    AddParent("022026030500005", "20260305000014", "钱妈", "妈妈", "S002", {});
    AddCard("CARD-P5", "022026030500007");
    AddParent("022026030500007", "20260305000015", "孙妈", "妈妈", "S003", {});
    AddCard("CARD-P6", "022026030500006");
    AddParent("022026030500006", "20260305000016", "李爸", "爸爸", "S004", {});

    int fds[2];
    // A connected pair gives the terminal a real socket without any server; peer holds the other
    // end. No records travel over it, because the view only writes them down.
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    classTerminal = std::make_shared<TerminalConnection>(fds[0]);
    peer = std::make_shared<TerminalConnection>(fds[1]);
    terminalNames[classTerminal.get()] = QStringLiteral("0101");
    // The place in the array decides the relay bit: index 2 gives 1 << 2, the 0x0004 of the
    // ParentCard case. Class 0103 has no place here, so its case expects no mask.
    classNumbers[2] = QStringLiteral("0101");
    g_relayMasks.clear();
    // The expected history rests on this time: the day begins HistoryNo 20260305000001, and
    // SwingCardTime reads 2026-3-5 16:5:7, without padding.
    platform::SetClockForTests(QDateTime(QDate(2026, 3, 5), QTime(16, 5, 7)));
  }
  void TearDown() override {
    engineHolder.reset();  // its long text ends first, so that the other voice's thread can stop
    voice.reset();
    // The fixed time lives outside the fixture, so it is replaced by a null one here rather than
    // left for the next test.
    platform::SetClockForTests(QDateTime());
  }

  // A failed ASSERT leaves just this function, so SetUp would run on to its end; GoogleTest then
  // skips the test body because of the fatal failure.
  void Run(const QString& sql, const AdoValues& values = {}) { ASSERT_TRUE(shared->RunSql(sql, values)); }
  void AddChild(const char* stuNo, const char* userId, const char* name, const char* classCode,
                const QByteArray& photo) {
    // An empty photo is bound as a default AdoValue instead of as zero bytes, and its case expects
    // "no photo".
    Run("insert into Tab_StudentInfo (StuNo, UserID, StuName, Classcode, StuImage) values (?, ?, ?, ?, ?)",
        {stuNo, userId, name, classCode, photo.isEmpty() ? AdoValue() : AdoValue(photo)});
  }
  void AddCard(const char* card, const char* cardNo) {
    // The card type is the first two digits of the card number: 022026030500001 gives "02".
    Run("insert into Tab_ElecLabelInfo (ElecLabel, ElecLabelNo, CardTypeCode, CardStatus) values (?, ?, ?, '1')",
        {card, cardNo, QString::fromLatin1(cardNo).left(2)});
  }
  void AddParent(const char* cardNo, const char* userId, const char* name, const char* title, const char* stuNo,
                 const QByteArray& photo) {
    Run("insert into Tab_FamilyInfo (UserID, ElecLabelNo, fName, fChengHu, StuNo, fImage) values (?, ?, ?, ?, ?, ?)",
        {userId, cardNo, name, title, stuNo, photo.isEmpty() ? AdoValue() : AdoValue(photo)});
  }

  // A voice whose queue is full: a second voice holds the engine with a long text meanwhile, so that the
  // first one's queue cannot move.
  void FillTheVoicesQueue() {
    platform::SetSpeechOutputForTests(platform::SpeechOutput::Retrieval);
    engineHolder = platform::SpeechVoice::Create();
    voice = platform::SpeechVoice::Create();
    ASSERT_TRUE(engineHolder && voice);
    ASSERT_TRUE(engineHolder->Speak(QString(20000, QChar(0x738B))));
    // Samples prove that the long text has the engine. Filling the other queue earlier could let
    // its texts be spoken and make room again.
    ASSERT_TRUE(QTest::qWaitFor([this] { return engineHolder->SpokenSampleCount() > 0; }, 10000));
    const auto fill = [this] {
      // Counts the texts taken until one is refused. The limit of 1000 ends the loop if none is,
      // and the ASSERT_LT on the result then fails.
      int queued = 0;
      while (queued < 1000 && voice->Speak(QStringLiteral("王"))) ++queued;
      return queued;
    };
    ASSERT_LT(fill(), 1000);
    // Its thread takes the first text off the queue and then waits for the engine: the place is filled again.
    (void)QTest::qWaitFor([this] { return voice->Speak(QStringLiteral("王")); }, 2000);
    // If the wait above got a text in, there may be more room, so the queue is filled up to a
    // refusal once more. A count of 0 is fine here.
    ASSERT_LT(fill(), 1000);
  }

  // One line per history row in the order of SerialNo, its fields joined as in RuleCase::history.
  // No rows give an empty list, which joins to the "" expected for a null history.
  QStringList History() {
    QStringList rows;
    AdoRecordsetPtr rs = shared->OpenQuery(
        "select HistoryNo, ElecLabelNo, UserID, SwingCardTime, IdCardType from Tab_HistoryInfo order by SerialNo");
    for (; !rs->IsEOF(); rs->MoveNext()) {
      QStringList fields;
      for (int i = 0; i < 5; ++i) fields << rs->GetCollect(i).toString();
      rows << fields.join(u'|');
    }
    return rows;
  }

  // Declared first and so destroyed last, after the connections to the database in this folder are
  // gone.
  testsupport::ScratchFolder dir;
  testsupport::BoxRecorder boxes;
  std::unique_ptr<ADOConn> shared;
  AdoConnection own;
  TerminalHandle classTerminal, peer;
  std::map<const TerminalConnection*, QString> terminalNames;
  std::atomic<SetMultCoilFn> setMultCoil{&RecordingSetMultCoil};
  std::atomic<int32_t> ctrlAddr{7};
  std::array<QString, 16> classNumbers;
  // Both stay null except in the refusing case. With no voice the rule skips speaking and still
  // completes the handover.
  std::unique_ptr<platform::SpeechVoice> engineHolder, voice;
  std::optional<platform::VoiceToken> speakToken;
  int32_t ledCount = 2;
};

TEST_P(HandoverRuleCases, ShowSendSwitchAndRecordWhatTheEventGives) {
  const RuleCase& c = GetParam();
  if (c.refusingVoice) {
    // The helper's ASSERTs return from the helper alone; this wrapper ends the test too, so the
    // rule does not run with a half-filled queue.
    ASSERT_NO_FATAL_FAILURE(FillTheVoicesQueue());
  }
  RecordingView view(terminalNames);
  HandoverRule rule({shared, own,
                     [this](const QString& classCode) {
                       return classCode == QLatin1String("0101") ? classTerminal : TerminalHandle();
                     },
                     setMultCoil, ctrlAddr, classNumbers, voice, speakToken, ledCount},
                    view);

  const bool recorded =
      c.card ? rule.ProcessCard(QString::fromUtf8(c.card)) : rule.ProcessRemoteItem(QString::fromUtf8(c.item));

  // Joined into one text, so that order and number are compared at once and a failure prints
  // readable UTF-8.
  EXPECT_EQ(view.shown.join(u'\n').toStdString(), c.shown.join(u'\n').toStdString());
  EXPECT_EQ(g_relayMasks, c.relayMasks);
  EXPECT_EQ(History().join(u'\n').toStdString(), c.history ? c.history : "");
  EXPECT_EQ(recorded, c.recorded);
  EXPECT_EQ(speakToken.has_value(), c.refusingVoice);  // only a voice that exists is asked
  // Whatever there is to tell must go through the view; the rule may not open a box by itself.
  EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Events, HandoverRuleCases, testing::ValuesIn(kCases), RuleCaseName);

// Reuses the database and members with TEST_F. There is no parameter in such a test, so SetUp and
// TearDown must not call GetParam.
class HandoverRuleSharedFailure : public HandoverRuleCases {};

// A failed look-up on the shared connection goes to the view as that connection's boxes, not as the step's
// database error (which a platform pick-up logs instead of showing).
TEST_F(HandoverRuleSharedFailure, GivesTheSharedConnectionsTextsToTheView) {
  // Without the table the look-up itself fails, unlike an unknown card, which finds no row and
  // shows nothing.
  Run("drop table Tab_ElecLabelInfo");
  RecordingView view(terminalNames);
  HandoverRule rule({shared, own, [](const QString&) { return TerminalHandle(); }, setMultCoil, ctrlAddr,
                     classNumbers, voice, speakToken, ledCount},
                    view);
  // CARD-P1 completes in the ParentCard case, so the dropped table is what makes it fail here.
  EXPECT_FALSE(rule.ProcessCard(QStringLiteral("CARD-P1")));
  // An ASSERT, because the checks below read shown[0].
  ASSERT_EQ(view.shown.size(), 1) << view.shown.join(u'\n').toStdString();
  EXPECT_TRUE(view.shown[0].startsWith("database box ")) << view.shown[0].toStdString();
  EXPECT_TRUE(view.shown[0].contains("Tab_ElecLabelInfo")) << view.shown[0].toStdString();
  EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join('\n').toStdString();
}

}  // namespace
