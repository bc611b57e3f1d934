// The staff card dialog: its submits in the issue and change uses, each issue using up a record number, its
// silent endings, and the change and details uses.
#include <QLineEdit>
#include <QPushButton>

#include "tests/station/card_dialog_fixture.h"

namespace cardtest {
namespace {

// In Tab_ElecLabelInfo the tests below use CardStatus "0" for a free card, "1" for one in use and
// "2" for a stopped one.
constexpr char kBoundCard[] = "012026030400001";  // T002's
constexpr char kStoppedCard[] = "012026030400002";
constexpr char kParentFreeCard[] = "022026030400003";
constexpr char kTime[] = "2026-3-5 9:8:7";

class StaffCardDialog : public CardFixture {
 protected:
  // T002 starts with a binding to kBoundCard, so T002 is the staff member who already holds a card
  // and T001 the one who can still get one.
  void SetUp() override {
    CardFixture::SetUp();
    Run("insert into Tab_TeacherInfo (wkNo, wkName, GradeCode, ClassCode) values ('T002', '陈老师', '01', '0101')");
    AddCard("CARD-BOUND", kBoundCard, "01", "1");
    AddCard("CARD-STOP", kStoppedCard, "01", "2");
    AddCard("CARD-PFREE", kParentFreeCard, "02", "0");
    Run("insert into Tab_TCherCardInfo (TCherNo, ElecLabelNo, wkNo, UserID, fHandlCardTime) "
        "values ('20260304000001', ?, 'T002', 'T002', '2026-3-4 8:0:0')",
        {kBoundCard});
    Activate(staffFrame);
    dlg = CCardDialog::New<CDlgTCherCardInfo>();
    ASSERT_TRUE(dlg);
  }
  // The view's mode is set before the dialog opens, and the read timer is stopped so that no tick
  // reads a card between a test's steps.
  void Issue() {
    staffView->mode = "添加";
    dlg->OpenForIssue("教师配卡");
    dlg->KillTimer(CDlgTCherCardInfo::kReadTimer);
  }
  void Change() {
    staffView->mode = "修改";
    // The row's values repeat the binding inserted in SetUp: "2" is its record number, "3" its
    // card and "4" its job number.
    dlg->OpenForChange("换卡", {{"1", "0"}, {"2", "20260304000001"}, {"3", kBoundCard}, {"4", "T002"}});
    dlg->KillTimer(CDlgTCherCardInfo::kReadTimer);
  }
  void Submit() { dlg->DlgItem<QPushButton>(platform::IDOK)->click(); }
  // Ordered by SerialNo, so SetUp's binding comes first and a newly issued one is last().
  static QStringList Bindings() {
    return Rows("select TCherNo, ElecLabelNo, wkNo, UserID, fHandlCardTime from Tab_TCherCardInfo order by SerialNo");
  }
  // Gives an empty string when no card has this number, which differs from each of the states.
  static QString State(const QString& card) {
    return Rows("select CardStatus from Tab_ElecLabelInfo where ElecLabelNo = '" + card + "'").value(0);
  }

  QPointer<CDlgTCherCardInfo> dlg;
};

struct IssueCase {
  const char* name;
  const char* card;  // presented; null: none
  const char* wkNo;  // chosen; null: none
  const char* box;   // null: the dialog ends silently
};

class StaffIssue : public StaffCardDialog, public testing::WithParamInterface<IssueCase> {};

TEST_P(StaffIssue, TakesANumberBeforeEveryCheck) {
  const IssueCase& c = GetParam();
  Issue();
  if (c.card) Present(dlg.data(), c.card);
  // With false the argument is a list label whose job number stands in parentheses, as T001 in
  // "某(T001)"; with true it is the bare job number.
  if (c.wkNo) dlg->LoadTeacher(QString("某(%1)").arg(c.wkNo), false);
  boxes.clear();
  Submit();
  // Expected for the refused and silent cases too: a submit in the issue use takes its number
  // first, so a refusal still uses one up.
  EXPECT_EQ(Ini("SETION3", "TeacherNo"), "000001");
  EXPECT_EQ(boxes.texts(), c.box ? QStringList{QString::fromUtf8(c.box)} : QStringList());
  const bool stored = c.box && QString::fromUtf8(c.box) == "数据添加成功.";
  // A refusal keeps the dialog open for another try; success and the silent ending both close it.
  EXPECT_EQ(dlg->IsWindowVisible(), c.box && !stored);
  EXPECT_EQ(Bindings().size(), stored ? 2 : 1);
  if (!stored) {
    EXPECT_TRUE(staffView->queries.empty());
    return;
  }
  // The record number is the day followed by the six-digit counter: 20260305 and 000001 give
  // 20260305000001.
  EXPECT_EQ(Bindings().last(), QString("20260305000001|%1|T001|T001|%2").arg(dlg->CardNumber(), kTime));
  EXPECT_EQ(State(dlg->CardNumber()), "1");
  EXPECT_EQ(staffView->queries, std::vector<QString>{"T001"});
  EXPECT_TRUE(staffView->condition.isEmpty());
}

// A card's type does not matter here: a free card of type 02 is issued to staff like a new one.
// Only the stopped card ends without a box.
INSTANTIATE_TEST_SUITE_P(Cases, StaffIssue,
                         testing::Values(IssueCase{"NoCard", nullptr, "T001", "ID卡号不能为空."},
                                         IssueCase{"NoStaffMember", "CARD-NEW", nullptr, "工号不能为空."},
                                         IssueCase{"CardInUse", "CARD-BOUND", "T001", "该卡已被使用."},
                                         IssueCase{"AlreadyHoldsACard", "CARD-NEW", "T002", "该教师已经办过卡."},
                                         IssueCase{"StoppedCard", "CARD-STOP", "T001", nullptr},
                                         IssueCase{"NewCard", "CARD-NEW", "T001", "数据添加成功."},
                                         IssueCase{"FreeParentCard", "CARD-PFREE", "T001", "数据添加成功."}),
                         [](const testing::TestParamInfo<IssueCase>& info) { return info.param.name; });

TEST_F(StaffCardDialog, AFailedBindingLeavesTheCardFree) {
  // The trigger fails only the insert of the binding, so the test sees what happens to the card's
  // state when the last part of an issue is refused.
  Run("create trigger refuse before insert on Tab_TCherCardInfo begin select raise(abort, 'binding refused'); end");
  Issue();
  const QString card = Present(dlg.data(), "CARD-NEW");
  dlg->LoadTeacher("T001", true);
  boxes.clear();
  Submit();
  EXPECT_EQ(boxes.texts(), (QStringList{"数据不符合约束：binding refused", "数据添加失败."}));
  EXPECT_EQ(State(card), "0");
  EXPECT_TRUE(dlg->IsWindowVisible());
  EXPECT_EQ(Present(dlg.data(), "CARD-BOUND"), kBoundCard);  // still reading
}

TEST_F(StaffCardDialog, ChangeToAFreeCardMovesTheBindingAndStopsTheOldCard) {
  Change();
  EXPECT_FALSE(dlg->GetDlgItem(CDlgTCherCardInfo::kChooseTeacher)->isVisible());
  EXPECT_EQ(dlg->GetDlgItemText(1071), "陈老师");
  EXPECT_EQ(dlg->GetDlgItemText(1054), "小班");
  EXPECT_EQ(dlg->GetDlgItemText(1055), "小一班");
  testsupport::SaveScreenshot(dlg, "staff_card_change");
  boxes.clear();
  // The card shown is still the one bound to T002, in state "1", so it is refused like a card held
  // by somebody else.
  Submit();  // the binding's own card
  EXPECT_EQ(boxes.texts(), QStringList{"该卡已被使用."});
  const QString card = Present(dlg.data(), "CARD-NEW");
  boxes.clear();
  Submit();
  EXPECT_EQ(boxes.texts(), QStringList{"数据修改成功."});
  // The binding keeps its record number, 20260304000001, and its holder; only the card and the
  // time are replaced.
  EXPECT_EQ(Bindings(), QStringList{QString("20260304000001|%1|T002|T002|%2").arg(card, kTime)});
  EXPECT_EQ(State(card), "1");
  EXPECT_EQ(State(kBoundCard), "2");
  EXPECT_EQ(Rows("select * from Tab_StopCardInfo"), QStringList{QString("%1|陈老师||01|2|%2").arg(kBoundCard, kTime)});
  EXPECT_EQ(staffView->queries, std::vector<QString>{"T002"});
  EXPECT_FALSE(dlg->IsWindowVisible());
  // No number was stored: a change, unlike an issue, leaves the counter alone.
  EXPECT_EQ(Ini("SETION3", "TeacherNo"), "-");
}

// The success box of a change comes after the list's refresh, with the read stopped and the card put to sleep.
TEST_F(StaffCardDialog, AChangeStopsTheReadAndHaltsTheCardBeforeItsSuccessBox) {
  Change();
  // A minute is too long for a tick to fall within the test; the timer only has to exist, so that
  // KillTimer can tell in the box whether the submit had stopped it.
  dlg->SetTimer(CDlgTCherCardInfo::kReadTimer, 60000);
  Present(dlg.data(), "CARD-NEW");  // the read leaves the card awake in the field
  QStringList seen;
  // The answerer runs while the box is open, so it records the state at that moment and not after
  // the submit. A halted card does not answer rf_request in mode 0.
  platform::InstallBoxAnswerer([&](const platform::BoxRequest& r) {
    uint16_t type = 0;
    seen << r.text << QString("refreshed %1").arg(staffView->queries.size())
         << (dlg->KillTimer(CDlgTCherCardInfo::kReadTimer) ? "reading" : "not reading")
         << (rf_request(theApp.m_hReader, 0, &type) == RF_OK ? "card awake" : "card halted")
         << (dlg->IsWindowVisible() ? "shown" : "hidden");
    return platform::IDOK;
  });
  Submit();
  // The answerer refers to this test's locals and must not outlive them.
  platform::InstallBoxAnswerer({});
  EXPECT_EQ(seen, (QStringList{"数据修改成功.", "refreshed 1", "not reading", "card halted", "shown"}));
  EXPECT_FALSE(dlg->IsWindowVisible());
}

TEST_F(StaffCardDialog, ChangeToAStoppedCardOrForAnotherWindowEndsSilently) {
  // Round 0 presents a stopped card, round 1 activates another window and round 2 changes the
  // view's mode. The last two keep the bound card, which would otherwise bring the "in use" box,
  // so the window and mode are checked before the card.
  for (int round : {0, 1, 2}) {
    dlg->SetKept(true);  // shown again for each round
    Change();
    if (round == 0) Present(dlg.data(), "CARD-STOP");
    if (round == 1) Activate(otherFrame);
    if (round == 2) staffView->mode = "查询";
    boxes.clear();
    Submit();
    Activate(staffFrame);
    EXPECT_TRUE(boxes.texts().isEmpty()) << round;
    EXPECT_FALSE(dlg->IsWindowVisible()) << round;
    EXPECT_EQ(State(kBoundCard), "1") << round;
    EXPECT_EQ(Bindings().size(), 1) << round;
  }
}

TEST_F(StaffCardDialog, AMissingStaffMemberShowsTheDatabaseErrorAndKeepsTheFields) {
  Issue();
  dlg->LoadTeacher("T001", true);
  EXPECT_EQ(dlg->GetDlgItemText(1041), "T001");
  EXPECT_TRUE(dlg->TeacherPicture().HasPicture());
  boxes.clear();
  // The label has no parentheses to take a number from, so the lookup finds no row; the fields of
  // T001 stay.
  dlg->LoadTeacher("小一班", false);  // a class item's label: no job number
  EXPECT_EQ(boxes.texts(), QStringList{NoCurrentRecordText()});
  EXPECT_EQ(dlg->GetDlgItemText(1041), "T001");
  dlg->LoadTeacher("T002", true);  // no photograph: the frame empties
  EXPECT_FALSE(dlg->TeacherPicture().HasPicture());
  for (int id : {1042, 1041, 1071, 1073}) EXPECT_TRUE(dlg->DlgItem<QLineEdit>(id)->isReadOnly()) << id;
  testsupport::SaveScreenshot(dlg, "staff_card_issue");
}

TEST_F(StaffCardDialog, DetailsHideThePickerTheSubmitAndTheNote) {
  dlg->OpenForDetails({{"2", "20260304000001"}, {"3", kBoundCard}, {"4", "T002"}});
  EXPECT_EQ(dlg->GetWindowText(), "详细信息");
  // Id 1 is IDOK, the button that Submit() clicks.
  for (int id : {1070, 1, 1077}) EXPECT_FALSE(dlg->GetDlgItem(id)->isVisible()) << id;
  EXPECT_EQ(dlg->GetDlgItemText(1042), kBoundCard);
  EXPECT_EQ(dlg->GetDlgItemText(1071), "陈老师");
  testsupport::SaveScreenshot(dlg, "staff_card_details");
}

}  // namespace
}  // namespace cardtest
