// The parent cards and staff cards windows: their queries and filters, the picked labels, the deletes, the
// dialogs' refresh, and a card issued end to end with the simulated reader.
#include <QLineEdit>

#include "devices/cardreader/cardreader.h"
#include "devices/cardreader/cardsim.h"
#include "records/CardMngViews.h"
#include "tests/records/records_fixture.h"
#include "tests/testmain/screenshot.h"

namespace recordstest {
namespace {

// The rows are chosen so that each join also has something to drop: F4's child names class 0199,
// F5's child 9999 does not exist, and C3's staff member has grade 09. Of the five parents F1 to F3
// can be listed, of the three bindings C1 and C2.
class CardWindows : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    AddGrade("01", "小班");
    AddClass("0101", "小一班", "01");
    AddStudent("1203", "张三", "01", "0101");
    AddStudent("1204", "李四", "01", "0199");  // a class no row has
    // T1 is a prefix of T10, so an exact filter "T1" and a pattern "T1%" give different lists.
    Run("insert into Tab_TeacherInfo (wkNo, wkName, GradeCode, ClassCode) values ('T1', '王老师', '01', '0101'), "
        "('T10', '赵老师', '01', '0101'), ('T2', '钱老师', '09', '0101')");
    AddParent("F1", "021", "1203", "张爸");
    AddParent("F2", "", "1203", "张妈");  // imported: no card
    AddParent("F3", "", "1203", "张姨");
    AddParent("F4", "024", "1204", "李爸");  // the child's class is missing
    AddParent("F5", "025", "9999", "无名");  // no such child
    // One registration row for each card number used above. F2 and F3 hold an empty number and get
    // none, so the delete test covers holders with and without a card.
    for (const char* card : {"021", "024", "025", "011", "012", "013"})
      Run("insert into Tab_ElecLabelInfo (ElecLabelNo, CardStatus) values (?, '1')", {card});
    AddBinding("C1", "011", "T1");
    AddBinding("C2", "012", "T10");
    AddBinding("C3", "013", "T2");  // the staff member's grade is missing
  }
  // SerialNo is not given here; the sort test reads it back from each row's item data.
  void AddParent(const char* no, const char* card, const char* stuNo, const char* name) {
    Run("insert into Tab_FamilyInfo (FamilyNo, ElecLabelNo, StuNo, fName) values (?, ?, ?, ?)",
        {no, card, stuNo, name});
  }
  // The staff number is stored twice, as wkNo and as UserID.
  void AddBinding(const char* no, const char* card, const char* wkNo) {
    Run("insert into Tab_TCherCardInfo (TCherNo, ElecLabelNo, wkNo, UserID) values (?, ?, ?, ?)",
        {no, card, wkNo, wkNo});
  }
  CFamilyMngView* Parents() { return OpenWindow<CFamilyMngView>(32785); }
  CTeCherCardMngView* Staff() { return OpenWindow<CTeCherCardMngView>(32786); }
};

TEST_F(CardWindows, QueriesJoinTheirTablesAndFilterExactlyOrByPattern) {
  CFamilyMngView* parents = Parents();
  ASSERT_TRUE(parents);
  EXPECT_EQ(parents->List().GetItemCount(), 0);  // empty until "查询"
  EXPECT_EQ(parents->List().GetColumnCount(), 14);
  // A case types one text into one edit and queries. No edit is cleared between cases, so the last
  // case of each table runs with both filters filled.
  struct Case {
    int edit;
    const char* text;
    QStringList listed;
  } parentCases[] = {
      {CFamilyMngView::IDC_STUNO, "", {"F1", "F2", "F3"}},
      {CFamilyMngView::IDC_STUNO, "120", {}},    // a prefix matches nothing
      {CFamilyMngView::IDC_STUNO, "1203 ", {}},  // nor a trailing blank
      {CFamilyMngView::IDC_STUNO, "1203", {"F1", "F2", "F3"}},
      {CFamilyMngView::IDC_STUNAME, "张", {}},
  };
  for (const Case& c : parentCases) {
    Type(parents, c.edit, QString::fromUtf8(c.text));
    Click(parents, CFamilyMngView::IDC_QUERY);
    EXPECT_EQ(Listed(parents), c.listed) << c.text;
  }
  testsupport::SaveScreenshot(parents->window(), "parent_cards_window");

  CTeCherCardMngView* staff = Staff();
  ASSERT_TRUE(staff);
  EXPECT_EQ(staff->List().GetColumnCount(), 15);
  // The last case still has "T1%" in the number filter, which alone lists C1 and C2; "赵%" narrows
  // that to C2, so the two conditions are joined by "and".
  Case staffCases[] = {
      {CTeCherCardMngView::IDC_WKNO, "", {"C1", "C2"}},
      {CTeCherCardMngView::IDC_WKNO, "T1", {"C1"}},
      {CTeCherCardMngView::IDC_WKNO, "T1%", {"C1", "C2"}},  // the operator's wildcard widens
      {CTeCherCardMngView::IDC_WKNAME, "赵%", {"C2"}},
  };
  for (const Case& c : staffCases) {
    Type(staff, c.edit, QString::fromUtf8(c.text));
    Click(staff, CTeCherCardMngView::IDC_QUERY);
    EXPECT_EQ(Listed(staff), c.listed) << c.text;
  }
  testsupport::SaveScreenshot(staff->window(), "staff_cards_window");
}

// Item data holds the SerialNo and column 7 the parent's name. A sort has to move both together,
// or the lookup by SerialNo returns another parent's name; the three listed names differ, so a
// mix-up shows.
TEST_F(CardWindows, RowsKeepTheirParentThroughASort) {
  CFamilyMngView* parents = Parents();
  Click(parents, CFamilyMngView::IDC_QUERY);
  parents->List().SortByColumn(7);
  for (int r = 0; r < parents->List().GetItemCount(); ++r)
    EXPECT_EQ(One("select fName from Tab_FamilyInfo where SerialNo = ?", {qint64(parents->List().GetItemData(r))}),
              parents->List().GetItemText(r, 7));
}

// The number is what stands in the first pair of parentheses, the name what stands before it:
// "甲(1)乙(2)" gives 1 and 甲. The cases share one window, so an expected empty field also proves
// that the previous label's value was cleared.
TEST_F(CardWindows, PickedLabelsFillBothFilters) {
  CFamilyMngView* parents = Parents();
  struct Case {
    const char* label;
    const char* number;
    const char* name;
  } cases[] = {{"张三(1203)", "1203", "张三"}, {"(1203)", "1203", ""}, {"张三", "", "张三"}, {"甲(1)乙(2)", "1", "甲"}};
  for (const Case& c : cases) {
    const QString label = QString::fromUtf8(c.label);
    // The message carries the address of a local string, so the label has to live until the call
    // returns; the edits are read straight after it.
    parents->SendMessage(WM_FAMILYVIEW_STUDENT_PICKED, reinterpret_cast<platform::WPARAM>(&label));
    EXPECT_EQ(parents->GetDlgItemText(CFamilyMngView::IDC_STUNO), c.number) << c.label;
    EXPECT_EQ(parents->GetDlgItemText(CFamilyMngView::IDC_STUNAME), c.name) << c.label;
  }
  EXPECT_EQ(parents->List().GetItemCount(), 0);  // the next "查询" applies them
  CTeCherCardMngView* staff = Staff();
  const QString label = QStringLiteral("王老师(T1)");
  // With 1 as the last argument the message is still answered with 1 but the filter stays empty;
  // with 0 the same label fills in T1.
  EXPECT_EQ(staff->SendMessage(WM_TCARDVIEW_TEACHER_PICKED, reinterpret_cast<platform::WPARAM>(&label), 1), 1);
  EXPECT_TRUE(staff->GetDlgItemText(CTeCherCardMngView::IDC_WKNO).isEmpty());
  EXPECT_EQ(staff->SendMessage(WM_TCARDVIEW_TEACHER_PICKED, reinterpret_cast<platform::WPARAM>(&label), 0), 1);
  EXPECT_EQ(staff->GetDlgItemText(CTeCherCardMngView::IDC_WKNO), "T1");
  Click(staff, CTeCherCardMngView::IDC_QUERY);
  EXPECT_EQ(Listed(staff), QStringList{"C1"});
}

TEST_F(CardWindows, DeletesTakeTheSelectedRowAndItsCardTogether) {
  CFamilyMngView* parents = Parents();
  Click(parents, CFamilyMngView::IDC_QUERY);
  // An imported parent without card: only that one goes, the other parent without card stays.
  Select(parents, {"F2"});
  AnswerBoxes({platform::IDYES});
  Click(parents, CFamilyMngView::IDC_DELETE);
  EXPECT_EQ(asked, (QStringList{"确认要删除？", "删除成功."}));
  EXPECT_EQ(Listed(parents), (QStringList{"F1", "F3"}));
  // Three selected, No then Yes: the second goes with its card.
  Select(parents, {"F1", "F3"});
  asked.clear();
  // Each selected row asks its own question. F1 gets No and stays, F3 gets Yes and goes, so a No
  // passes on to the next row instead of ending the delete.
  AnswerBoxes({platform::IDNO, platform::IDYES});
  Click(parents, CFamilyMngView::IDC_DELETE);
  EXPECT_EQ(asked, (QStringList{"确认要删除？", "确认要删除？", "删除成功."}));
  EXPECT_EQ(Listed(parents), QStringList{"F1"});
  Select(parents, {"F1"});
  asked.clear();
  AnswerBoxes({platform::IDYES});
  Click(parents, CFamilyMngView::IDC_DELETE);
  // F1 is the one parent deleted here that has a card number, so its registration row must go too.
  EXPECT_EQ(One("select count(*) from Tab_ElecLabelInfo where ElecLabelNo = '021'"), "0");

  // A refused first statement removes nothing.
  CTeCherCardMngView* staff = Staff();
  Click(staff, CTeCherCardMngView::IDC_QUERY);
  // The trigger refuses C1 only, so the delete of C2 further down runs normally while the trigger
  // still exists. Its text "kept" comes back in the constraint message.
  Run("create trigger refuse before delete on Tab_TCherCardInfo when old.TCherNo = 'C1' "
      "begin select raise(abort, 'kept'); end");
  Select(staff, {"C1"});
  asked.clear();
  AnswerBoxes({platform::IDYES});
  Click(staff, CTeCherCardMngView::IDC_DELETE);
  EXPECT_EQ(asked, (QStringList{"确认要删除？", "数据不符合约束：kept", "删除失败."}));
  // The binding could not be deleted, so the card's registration must still be there; otherwise C1
  // would point at an unregistered card.
  EXPECT_EQ(One("select count(*) from Tab_ElecLabelInfo where ElecLabelNo = '011'"), "1");
  Select(staff, {"C2"});
  asked.clear();
  Click(staff, CTeCherCardMngView::IDC_DELETE);
  EXPECT_EQ(asked, (QStringList{"确认要删除？", "删除成功."}));
  EXPECT_EQ(One("select count(*) from Tab_ElecLabelInfo where ElecLabelNo = '012'"), "0");
  EXPECT_EQ(Listed(staff), QStringList{"C1"});
}

TEST_F(CardWindows, TheDialogsRefreshSetsTheConditionForOneQuery) {
  CFamilyMngView* parents = Parents();
  ParentCardWindow* side = parents;
  // F5 belongs to 9999, but the join drops it for want of a student row, so the list is empty. The
  // empty condition set next lifts the restriction, and the query lists all three again.
  side->SetHolderCondition("9999");
  side->QueryCardList();
  EXPECT_EQ(parents->List().GetItemCount(), 0);
  side->SetHolderCondition(QString());
  Click(parents, CFamilyMngView::IDC_QUERY);
  EXPECT_EQ(Listed(parents), (QStringList{"F1", "F2", "F3"}));
}

TEST_F(CardWindows, AnIssueNeedsTheReaderAndRunsEndToEnd) {
  CFamilyMngView* parents = Parents();
  // No reader is connected yet: the button only shows its message, opens no dialog and leaves the
  // window's mode empty.
  Click(parents, CFamilyMngView::IDC_ISSUE);
  EXPECT_EQ(boxes.texts(), QStringList{"请先进行设备连接."});
  EXPECT_FALSE(parents->CardDialog());
  EXPECT_TRUE(parents->m_strMode.isEmpty());

  devices::cardsim::ResetForTests();
  // The station file has to exist before the reader is opened, since it is what puts the simulator
  // on COM1.
  write("Station.ini", "[Devices]\nCOM1=simulator\nCardKeyA=A0B1C2D3E4F5\n");
  theApp.m_hReader = rf_init(0, 9600);
  Click(parents, CFamilyMngView::IDC_ISSUE);
  CDlgFamilyInfo* dlg = parents->CardDialog();
  ASSERT_TRUE(dlg);
  EXPECT_EQ(dlg->GetWindowText(), "家长配卡");
  // With the dialog's read timer stopped, the card is read only at the explicit poll below, so the
  // result does not depend on timing.
  dlg->KillTimer(CDlgFamilyInfo::kReadTimer);
  // The card is made with the same key as CardKeyA in the station file; with another one the two
  // would not match.
  devices::cardsim::PlaceCard(devices::cardsim::MakeCard(7, "P-001", *devices::cardsim::KeyFromHex("A0B1C2D3E4F5")));
  dlg->PollCardReader();
  // The child from the window's own kind of picker, opened from the dialog.
  const QString child = QStringLiteral("张三(1203)");
  dlg->SendMessage(WM_FAMILYDLG_SET_STUDENT, reinterpret_cast<platform::WPARAM>(&child));
  Type(dlg, 10580, "张叔");
  Type(dlg, 1060, "叔叔");
  // The file answer is queued before the upload asks for it.
  answers = QStringList{Photo("family201.jpg")};
  dlg->UploadParentPhoto();
  boxes.clear();
  Click(dlg, platform::IDOK);
  EXPECT_EQ(boxes.texts(), QStringList{"数据添加成功."});
  // F1 to F3 and the new parent, listed without a click on "查询": the successful issue refreshes
  // the list itself.
  EXPECT_EQ(parents->List().GetItemCount(), 4);  // the child's parents, the new one among them
  EXPECT_EQ(One("select ElecLabelNo from Tab_FamilyInfo where fName = '张叔'"), dlg->CardNumber());
  // The handle lives in the global application object and outlasts this test, so it is closed and
  // set back to 0; a later test would otherwise start with a reader connected.
  rf_exit(theApp.m_hReader);
  theApp.m_hReader = 0;
}

}  // namespace
}  // namespace recordstest
