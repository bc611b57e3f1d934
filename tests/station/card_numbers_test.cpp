// The daily numbers the card dialogs take: a parent number, a staff card record number and a card number are
// always above the day's numbers already in the table each goes into, whatever "Quorbel.ini" holds.
#include <QPushButton>
#include <functional>

#include "tests/core/logtest.h"
#include "tests/station/card_dialog_fixture.h"

namespace cardtest {
namespace {

class CardNumbers : public CardFixture {
 protected:
  void SetUp() override {
    CardFixture::SetUp();
    SuperLog::Start();
    // The day's numbers in each table sit at a height of their own, above them the other days' numbers: a floor
    // taken from the wrong table or the wrong day shows.
    for (const char* no : {"2026030500004", "2026030400009", "9"})  // "9": a parent from the platform
      Run("insert into Tab_FamilyInfo (FamilyNo, UserID, StuNo) values (?, ?, 'S001')", {no, no});
    for (const char* no : {"20260305000002", "20260304000007"})
      Run("insert into Tab_TCherCardInfo (TCherNo, wkNo, UserID) values (?, 'T009', 'T009')", {no});
    AddCard("CARD-P", "022026030500003", "02", "1");
    AddCard("CARD-S", "012026030500006", "01", "1");  // the staff cards count on the same counter
    AddCard("CARD-OLD", "022026030400011", "02", "1");
    AddCard("CARD-FREE", "022026030400012", "02", "0");
    Activate(parentFrame);
    parentDlg = CCardDialog::New<CDlgFamilyInfo>();
    parentView->mode = "添加";
    parentDlg->OpenForIssue("家长配卡");
    parentDlg->KillTimer(CDlgFamilyInfo::kReadTimer);  // the test reads the cards itself
    staffDlg = CCardDialog::New<CDlgTCherCardInfo>();
    staffView->mode = "添加";
    staffDlg->OpenForIssue("教师配卡");
    staffDlg->KillTimer(CDlgTCherCardInfo::kReadTimer);
  }

  // A parent added with everything but the photograph: the number is taken, then the photograph is asked for.
  void AddParent() {
    Activate(parentFrame);
    Present(parentDlg.data(), "CARD-FREE");
    parentDlg->SetDlgItemText(10580, "周芳");
    parentDlg->SetDlgItemText(1060, "妈妈");
    parentDlg->LoadStudent("王小丫(S001)", false);
    parentDlg->DlgItem<QPushButton>(platform::IDOK)->click();
  }
  // A staff card issue without a card: the number is taken before every check.
  void IssueStaffCard() {
    Activate(staffFrame);
    staffDlg->DlgItem<QPushButton>(platform::IDOK)->click();
  }
  // A card never seen before is registered.
  void RegisterCard() {
    static int cards = 0;
    Present(parentDlg.data(), QString("NEW-%1").arg(++cards).toLatin1().constData());
  }

  QPointer<CDlgFamilyInfo> parentDlg;
  QPointer<CDlgTCherCardInfo> staffDlg;
  logtest::FastLog fastLog;
};

TEST_F(CardNumbers, ADamagedCounterStillNumbersAboveTheDaysRowsOfItsTable) {
  const struct {
    const char* section;
    const char* counterKey;
    std::function<void()> take;
    const char* damaged;  // the section's lines
    const char* line;     // the level-2 line it gives
    const char* next;     // the counter then
    const char* sound;    // a sound counter ahead of the table, kept without a line
    const char* soundNext;
  } cases[] = {
      {"SETION1", "FamiNo", [this] { AddParent(); }, "FamiNo=abc\r\nFamiDay=5\r\n",
       "[SETION1] FamiNo=abc FamiDay=5 无法读取，已改正：下一个号为 2026030500005。", "00005",
       "FamiNo=00008\r\nFamiDay=5\r\n", "00009"},
      {"SETION3", "TeacherNo", [this] { IssueStaffCard(); }, "TeacherNo=\r\nTCherDay=5\r\n",
       "[SETION3] TeacherNo= TCherDay=5 无法读取，已改正：下一个号为 20260305000003。", "000003",
       "TeacherNo=000005\r\nTCherDay=5\r\n", "000006"},
      {"SETION4", "ElecLabelNo", [this] { RegisterCard(); }, "ElecLabelNo=00002\r\nLabelDay=5\r\n",
       "[SETION4] ElecLabelNo=00002 LabelDay=5 落后于表中当天已用的号，已改正：下一个号为 022026030500007。", "00007",
       "ElecLabelNo=00010\r\nLabelDay=5\r\n", "00011"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.section);
    const auto lines = [&] {
      return logtest::ErrorLines(logtest::SoFar(*this)).filter(QStringLiteral("[%1]").arg(c.section));
    };
    write("Quorbel.ini", QByteArray("[") + c.section + "]\r\n" + c.damaged);
    c.take();
    EXPECT_EQ(Ini(c.section, c.counterKey), c.next);
    EXPECT_EQ(lines(), QStringList{QStringLiteral("“Quorbel.ini” ") + c.line});

    write("Quorbel.ini", QByteArray("[") + c.section + "]\r\n" + c.sound);
    c.take();
    EXPECT_EQ(Ini(c.section, c.counterKey), c.soundNext);
    EXPECT_EQ(lines().size(), 1);
  }
}

}  // namespace
}  // namespace cardtest
