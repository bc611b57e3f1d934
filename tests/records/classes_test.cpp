/*
 * Drives the class management window and its add and modify dialogs through their controls, then
 * checks the list rows, the message box texts and the database tables. ClassesTest gives each test
 * the same grades and classes and an open window. The Grade and Class tables hold the records,
 * while EduCode is a pool of codes that the add dialog picks from, empty until a test calls
 * SeedPool. One parameterized suite replays filter choices before a query, the other checks which
 * code a "+" button makes. Box texts are read from `boxes`, or from `asked` once AnswerBoxes has
 * scripted the replies.
 */
#include <gtest/gtest.h>

#include <QRadioButton>

#include "tests/records/records_fixture.h"
#include "tests/testmain/screenshot.h"

namespace {

using recordstest::RecordsTest;

// The counts that the tests expect after a delete or an insert start from SetUp's four grades and
// three classes, so a row added there changes them in many tests.
class ClassesTest : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    // "1年级" sorts before "ALL"; "大班" has no classes; "一班" is a class name of two grades.
    AddGrade("01", "小班");
    AddGrade("02", "中班");
    AddGrade("03", "大班");
    AddGrade("04", "1年级");
    AddClass("0101", "一班", "01");
    AddClass("0102", "二班", "01");
    AddClass("0201", "一班", "02");
    view = OpenWindow<CClassMngView>(32775);
    // The helpers and tests use `view` without checking it. A fatal failure in SetUp makes gtest
    // skip the test body, so a window that did not open is reported here and not as a crash later.
    ASSERT_NE(view, nullptr);
  }
  // Clicks the view's add button and returns the last add dialog shown, or null when the click
  // showed none.
  CAddClassDlg* OpenAdd() {
    Click(view, CClassMngView::IDC_ADD);
    const QList<CAddClassDlg*> shown = Shown<CAddClassDlg>();
    return shown.isEmpty() ? nullptr : shown.back();
  }
  CDlgInfoModify* OpenModify() {
    Click(view, CClassMngView::IDC_MODIFY);
    const QList<CDlgInfoModify*> shown = Shown<CDlgInfoModify>();
    return shown.isEmpty() ? nullptr : shown.back();
  }
  // Finds a row by the text of one cell, so tests need not know the list's order. Gives the first
  // match, or -1 when no row has the text.
  int RowWith(int column, const QString& text) const {
    for (int r = 0; r < view->List().GetItemCount(); ++r)
      if (view->List().GetItemText(r, column) == text) return r;
    return -1;
  }
  void SelectRow(int row) {
    // As the row, -1 stands for the whole list: the earlier selection is cleared so that just the
    // given row ends up selected. For the same reason `row` has to be a row that was found.
    view->List().SetItemState(-1, 0, CListCtrlCl::LVIS_SELECTED);
    view->List().SetItemState(row, CListCtrlCl::LVIS_SELECTED, CListCtrlCl::LVIS_SELECTED);
  }
  static void Radio(CAddClassDlg* dlg, int id) { dlg->DlgItem<QRadioButton>(id)->click(); }
  // The pool as "GradeCode/ClassCode", sorted.
  QStringList Pool() {
    QStringList codes;
    // A query that did not open ends the loop at once and gives an empty list. The result is
    // sorted as text below, so expected lists have to be sorted the same way before they are
    // compared.
    AdoRecordsetPtr rs = theApp.m_adoConn->OpenQuery("select GradeCode, ClassCode from EduCode order by ClassCode");
    for (; rs->IsOpen() && !rs->IsEOF(); rs->MoveNext())
      codes << rs->GetCollect(0).toString() + "/" + rs->GetCollect(1).toString();
    codes.sort();
    return codes;
  }
  // Takes class codes only; the grade code is the class code without its last two digits, so
  // "0102" is stored under "01" and "10001" under "100".
  void SeedPool(const QStringList& classCodes) {
    for (const QString& c : classCodes)
      Run("insert into EduCode (GradeCode, ClassCode) values (?, ?)", {c.left(c.size() - 2), c});
  }

  CClassMngView* view = nullptr;
};

TEST_F(ClassesTest, OpensEmptyAndListsTheGradesFirst) {
  EXPECT_EQ(main->MDIGetActive()->windowTitle(), "班级管理");
  EXPECT_EQ(view->List().GetItemCount(), 0);
  EXPECT_EQ(view->List().GetColumnCount(), 8);
  EXPECT_EQ(view->List().m_nRowFontHeight, 15);
  // "ALL" stands first although "1年级" would sort before it, so it is placed there and not sorted
  // in with the names. The names follow by code point, not in the order SetUp added them.
  EXPECT_EQ(Entries(view, CClassMngView::IDC_GRADE), (QStringList{"ALL", "1年级", "中班", "大班", "小班"}));
  EXPECT_TRUE(Entries(view, CClassMngView::IDC_CLASS).isEmpty());
  EXPECT_EQ(view->GetDlgItemText(CClassMngView::IDC_GRADE_LABEL), "年级：");
  EXPECT_EQ(view->GetDlgItemRect(CClassMngView::IDC_CLASS), QRect(300, 40, 100, 25));
  Click(view, CClassMngView::IDC_QUERY);
  EXPECT_EQ(Listed(view), (QStringList{"01", "02", "03", "04"}));
  for (int r = 0; r < 4; ++r) {
    // Grade rows are numbered from 0 in the first column, where class rows show their SNo. Their
    // class code column stays empty.
    EXPECT_EQ(view->List().GetItemText(r, 0), QString::number(r));
    EXPECT_EQ(view->List().GetItemText(r, 3), "");
  }
  testsupport::SaveScreenshot(view->window(), "classes_view_366");
}

// One step taken before the query: a choice in the grade or class filter, or the message that
// fills the grade filter again. `text` is the entry to choose and is not used by Fill.
struct Event {
  enum Kind { Grade, Class, Fill } kind;
  const char* text = "";
};
struct StateCase {
  const char* name;
  std::vector<Event> events;
  QStringList listedClassCodes;  // column 3; grade rows: empty cells, so the grade codes of column 1 are given
  // True when grades should be listed. It selects both the column that is compared (1 for grade
  // codes, 3 for class codes) and the row kind expected from the view.
  bool grades;
};
class ClassStates : public ClassesTest, public ::testing::WithParamInterface<StateCase> {};

// Replays the events in order and only then clicks query, so a case checks what the view remembers
// from the whole sequence, not the effect of a single choice.
TEST_P(ClassStates, TheEventsChooseTheNextQuery) {
  for (const Event& e : GetParam().events) {
    if (e.kind == Event::Grade) Pick(view, CClassMngView::IDC_GRADE, QString::fromUtf8(e.text));
    if (e.kind == Event::Class) Pick(view, CClassMngView::IDC_CLASS, QString::fromUtf8(e.text));
    if (e.kind == Event::Fill) {
      EXPECT_EQ(view->SendMessage(WM_CLASSVIEW_FILL_GRADES), 1);
    }
  }
  Click(view, CClassMngView::IDC_QUERY);
  EXPECT_EQ(Listed(view, GetParam().grades ? 1 : 3), GetParam().listedClassCodes);
  // The codes alone cannot tell the kinds apart when the list is empty: "GradeWithoutClasses"
  // expects no rows, yet they must count as class rows.
  EXPECT_EQ(view->ListedKind(), GetParam().grades ? CClassMngView::RowKind::Grade : CClassMngView::RowKind::Class);
  EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join('|').toStdString();
}

const QStringList kAllGrades = {"01", "02", "03", "04"};
// "一班" exists in two grades, so choosing it has to keep the chosen grade: under "小班" it lists
// 0101, under "中班" 0201. Choosing "ALL" as the class falls back to the grade's classes, and "ALL"
// as the grade drops a class chosen earlier.
INSTANTIATE_TEST_SUITE_P(
    Classes, ClassStates,
    ::testing::Values(
        StateCase{"Opening", {}, kAllGrades, true},
        StateCase{"GradeListsItsClasses", {{Event::Grade, "小班"}}, {"0101", "0102"}, false},
        StateCase{"ClassListsThatClass", {{Event::Grade, "小班"}, {Event::Class, "一班"}}, {"0101"}, false},
        StateCase{"SameNameInAnotherGrade", {{Event::Grade, "中班"}, {Event::Class, "一班"}}, {"0201"}, false},
        StateCase{"ClassAllListsTheGradesClasses",
                  {{Event::Grade, "小班"}, {Event::Class, "二班"}, {Event::Class, "ALL"}},
                  {"0101", "0102"},
                  false},
        StateCase{"GradeWithoutClasses", {{Event::Grade, "大班"}}, {}, false},
        StateCase{
            "GradeAllAgain", {{Event::Grade, "小班"}, {Event::Class, "二班"}, {Event::Grade, "ALL"}}, kAllGrades, true},
        // An add while a class is chosen: the filter shows "ALL", the query still the class.
        StateCase{"FillWhileAClassIsChosen",
                  {{Event::Grade, "小班"}, {Event::Class, "二班"}, {Event::Fill}},
                  {"0102"},
                  false},
        StateCase{
            "FillAfterGradeAll", {{Event::Grade, "小班"}, {Event::Grade, "ALL"}, {Event::Fill}}, kAllGrades, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The list is sorted between the query and the actions, so a row's position no longer has to match
// the order of the query. Modify and delete must still reach the record whose cells the selected
// row shows.
TEST_F(ClassesTest, AfterASortDeleteAndModifyActOnTheRowsOwnRecord) {
  Pick(view, CClassMngView::IDC_GRADE, "小班");
  Click(view, CClassMngView::IDC_QUERY);
  const QString sno = One("select SNo from Class where Classcode = '0102'");
  EXPECT_EQ(view->List().GetItemText(RowWith(3, "0102"), 0), sno);  // a class row shows its SNo
  view->List().SortByColumn(4);
  view->List().SortByColumn(4);
  // Looked up after sorting, because a row number found earlier could belong to another class now.
  const int row = RowWith(3, "0102");
  SelectRow(row);
  CDlgInfoModify* dlg = OpenModify();
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(dlg->GetWindowText(), "信息修改");
  EXPECT_EQ(dlg->GetDlgItemText(CDlgInfoModify::IDC_CLASSCODE), "0102");
  EXPECT_FALSE(dlg->GetDlgItem(CDlgInfoModify::IDC_GRADENAME)->isEnabled());
  Type(dlg, CDlgInfoModify::IDC_CLASSNAME, "二班改");
  Click(dlg, platform::IDOK);
  EXPECT_EQ(boxes.texts(), QStringList{"数据修改成功."});
  EXPECT_EQ(One("select ClassName from Class where Classcode = '0102'"), "二班改");
  // One answer for each box in turn: yes to the question, then OK to the message that reports the
  // result.
  AnswerBoxes({platform::IDYES, platform::IDOK});
  SelectRow(RowWith(3, "0102"));
  Click(view, CClassMngView::IDC_DELETE);
  EXPECT_EQ(asked, (QStringList{"确认要删除？", "删除成功."}));
  EXPECT_EQ(One("select count(*) from Class where Classcode = '0102'"), "0");
  // Two of the three classes and all four grades remain, so the delete took the selected class and
  // nothing else.
  EXPECT_EQ(One("select count(*) from Class"), "2");
  EXPECT_EQ(One("select count(*) from Grade"), "4");
}

// The same modify dialog serves grade rows, but with its class fields disabled, and the update
// goes to Grade. Deleting the grade afterwards leaves its two classes in place.
TEST_F(ClassesTest, GradeRowsAreModifiedAndDeletedAsGradesLeavingTheirClasses) {
  Click(view, CClassMngView::IDC_QUERY);
  view->List().SortByColumn(2);
  SelectRow(RowWith(1, "01"));
  CDlgInfoModify* dlg = OpenModify();
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(Entries(dlg, CDlgInfoModify::IDC_CLASSCODE), QStringList{""});
  EXPECT_FALSE(dlg->GetDlgItem(CDlgInfoModify::IDC_CLASSCODE)->isEnabled());
  EXPECT_FALSE(dlg->GetDlgItem(CDlgInfoModify::IDC_CLASSNAME)->isEnabled());
  Type(dlg, CDlgInfoModify::IDC_GRADENAME, "小小班");
  Type(dlg, CDlgInfoModify::IDC_LINKMAN, "王老师");
  testsupport::SaveScreenshot(dlg, "grade_modify_dialog_317");
  Click(dlg, platform::IDOK);
  EXPECT_EQ(One("select GradeName || '/' || LinkMan from Grade where gradecode = '01'"), "小小班/王老师");
  Settle();
  // A successful modify closes the dialog. When the update fails it stays open, as
  // ModifyWithoutARowOrOfARecordGoneMeanwhile checks.
  EXPECT_TRUE(Shown<CDlgInfoModify>().isEmpty());
  AnswerBoxes({platform::IDYES, platform::IDOK});
  SelectRow(RowWith(1, "01"));
  Click(view, CClassMngView::IDC_DELETE);
  EXPECT_EQ(One("select count(*) from Grade where gradecode = '01'"), "0");
  EXPECT_EQ(One("select count(*) from Class where Gradecode = '01'"), "2");  // nothing cascades
}

// Delete has to settle which record it removes before it asks. If it read the list again after the
// answer, it would find class rows and take a class in place of grade "01".
TEST_F(ClassesTest, DeleteRemovesTheConfirmedRowWhenTheListIsFilledAgainInsideTheBox) {
  Click(view, CClassMngView::IDC_QUERY);
  SelectRow(RowWith(1, "01"));
  // While the question is open the list turns to the classes of that grade, whose SNo are the grades' too.
  QStringList texts;
  platform::InstallBoxAnswerer([&](const platform::BoxRequest& r) {
    texts << r.text;
    // Only the question refills the list. The result message that follows is just answered with
    // OK, so the filter and query run once.
    if (r.type != platform::MB_YESNO) return int(platform::IDOK);
    Pick(view, CClassMngView::IDC_GRADE, "小班");
    Click(view, CClassMngView::IDC_QUERY);
    EXPECT_EQ(view->ListedKind(), CClassMngView::RowKind::Class);
    return int(platform::IDYES);
  });
  Click(view, CClassMngView::IDC_DELETE);
  EXPECT_EQ(texts, (QStringList{"确认要删除？", "删除成功."}));
  EXPECT_EQ(One("select count(*) from Grade where gradecode = '01'"), "0");
  EXPECT_EQ(One("select count(*) from Grade"), "3");
  // All three classes are still there. A delete directed by the refilled list would have left two
  // classes and four grades.
  EXPECT_EQ(One("select count(*) from Class"), "3");
}

// An empty class code cell is also what a grade row shows, so the kind of a row cannot be told
// from that cell. The delete must go to Class and leave the four grades alone.
TEST_F(ClassesTest, AClassRowWithoutAClassCodeIsStillAClassRow) {
  AddClass("", "空班", "01");
  Pick(view, CClassMngView::IDC_GRADE, "小班");
  Click(view, CClassMngView::IDC_QUERY);
  SelectRow(RowWith(4, "空班"));
  AnswerBoxes({platform::IDYES, platform::IDOK});
  Click(view, CClassMngView::IDC_DELETE);
  EXPECT_EQ(One("select count(*) from Class where ClassName = '空班'"), "0");
  EXPECT_EQ(One("select count(*) from Grade"), "4");
}

TEST_F(ClassesTest, ModifyWithoutARowOrOfARecordGoneMeanwhile) {
  Click(view, CClassMngView::IDC_MODIFY);
  EXPECT_EQ(boxes.texts(), QStringList{"请选中行......."});
  Click(view, CClassMngView::IDC_QUERY);
  SelectRow(RowWith(1, "03"));
  CDlgInfoModify* dlg = OpenModify();
  // The record vanishes while its dialog is open, so the update finds no row to change. That has
  // to be reported as a failure, with the dialog kept open.
  Run("delete from Grade where gradecode = '03'");
  boxes.clear();
  Click(dlg, platform::IDOK);
  EXPECT_EQ(boxes.texts(), QStringList{"数据修改失败."});
  EXPECT_TRUE(dlg->isVisible());
}

struct PoolCase {
  const char* name;
  QStringList pool;
  const char* gradeCode;  // null: the grade "+"; else the class "+" of that grade
  const char* made;       // the class code made ("GradeCode/ClassCode")
};
class CodePool : public ClassesTest, public ::testing::WithParamInterface<PoolCase> {};

// Seeds the pool, clicks one "+" button and compares the whole pool, so a code that was changed or
// lost would show up as well as a wrong new one.
TEST_P(CodePool, PlusMakesTheCodeAfterTheHighest) {
  SeedPool(GetParam().pool);
  CAddClassDlg* dlg = OpenAdd();
  ASSERT_NE(dlg, nullptr);
  if (!GetParam().gradeCode) {
    // The matching radio button has to be on before "+" works; without it the click only brings up
    // a request to choose.
    Radio(dlg, CAddClassDlg::IDC_GRADE_RADIO);
    Click(dlg, CAddClassDlg::IDC_ADD_GRADECODE);
    EXPECT_EQ(boxes.texts(), QStringList{"年级代码添加成功."});
  } else {
    Radio(dlg, CAddClassDlg::IDC_CLASS_RADIO);
    Pick(dlg, CAddClassDlg::IDC_GRADECODE, QString::fromUtf8(GetParam().gradeCode));
    Click(dlg, CAddClassDlg::IDC_ADD_CLASSCODE);
    EXPECT_EQ(boxes.texts(), QStringList{"班级代码添加成功."});
  }
  QStringList expected = GetParam().pool;
  // Brings the seeded codes into the form Pool returns, for example "0301" to "03/0301", before
  // the new code is added and the list sorted.
  for (QString& c : expected) c = c.left(c.size() - 2) + "/" + c;
  expected << QString::fromUtf8(GetParam().made);
  expected.sort();
  EXPECT_EQ(Pool(), expected);
}

// The first class code of each grade from 1 to n. Two digits are a minimum width, not a limit: 9
// gives "0901" and 100 gives "10001".
QStringList GradeCodes(int n) {
  QStringList codes;
  for (int i = 1; i <= n; ++i) codes << QStringLiteral("%1").arg(i, 2, 10, QChar(u'0')) + "01";
  return codes;
}

// The next code is the highest plus one, compared as numbers. After grade 100 comes 101; compared
// as text, "99" would rank above "100" and 100 would be made twice. Gaps are not filled: 0301 and
// 0303 lead to 0304. A new grade enters the pool with its first class code, so grade 04 appears as
// 0401.
INSTANTIATE_TEST_SUITE_P(Classes, CodePool,
                         ::testing::Values(PoolCase{"EmptyPool", {}, nullptr, "01/0101"},
                                           PoolCase{"ThreeCodes", {"0101", "0201", "0301"}, nullptr, "04/0401"},
                                           // A count would make "03" again after "01" was removed.
                                           PoolCase{"FirstRemoved", {"0201", "0301"}, nullptr, "04/0401"},
                                           PoolCase{"TenthGrade", GradeCodes(9), nullptr, "10/1001"},
                                           PoolCase{"HundredthGrade", GradeCodes(99), nullptr, "100/10001"},
                                           PoolCase{"AfterTheHundredth", GradeCodes(100), nullptr, "101/10101"},
                                           PoolCase{"ClassWithoutGap", {"0301", "0302"}, "03", "03/0303"},
                                           PoolCase{"ClassWithGap", {"0301", "0303"}, "03", "03/0304"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The view offers grade "07" as bait: a "+" that went on after the failed copy and read it would
// add grade "08" to the pool. The pool must stay as seeded for both buttons.
TEST_F(ClassesTest, PlusWithoutItsScratchCopyMakesNoCode) {
  SeedPool({"0101", "0201"});
  // A view of the scratch table's name can be neither dropped nor replaced by the copy.
  Run("create view EduCode_tmp as select '07' as GradeCode, '0701' as ClassCode");
  CAddClassDlg* dlg = OpenAdd();
  ASSERT_NE(dlg, nullptr);
  for (int radio : {CAddClassDlg::IDC_GRADE_RADIO, CAddClassDlg::IDC_CLASS_RADIO}) {
    Radio(dlg, radio);
    const bool grade = radio == CAddClassDlg::IDC_GRADE_RADIO;
    if (!grade) Pick(dlg, CAddClassDlg::IDC_GRADECODE, "01");
    boxes.clear();
    Click(dlg, grade ? CAddClassDlg::IDC_ADD_GRADECODE : CAddClassDlg::IDC_ADD_CLASSCODE);
    // The connection's texts for the drop and the copy; no success.
    EXPECT_EQ(boxes.texts().size(), 2) << boxes.texts().join('|').toStdString();
    EXPECT_EQ(Pool(), (QStringList{"01/0101", "02/0201"}));
  }
}

TEST_F(ClassesTest, SubmitTakesTheCodesFromTheListsAsTheyShow) {
  SeedPool({"0101", "0102"});
  CAddClassDlg* dlg = OpenAdd();
  Radio(dlg, CAddClassDlg::IDC_CLASS_RADIO);
  Pick(dlg, CAddClassDlg::IDC_GRADECODE, "01");
  Pick(dlg, CAddClassDlg::IDC_CLASSCODE, "0102");
  Pick(dlg, CAddClassDlg::IDC_GRADECODE, "01");  // the class list filled again, nothing chosen in it
  Radio(dlg, CAddClassDlg::IDC_GRADE_RADIO);     // and the grade list: both lists show no code now
  Click(dlg, platform::IDOK);
  // The codes chosen before went with the submit, so the "-" buttons have nothing to remove.
  Click(dlg, CAddClassDlg::IDC_DELETE_GRADECODE);
  Click(dlg, CAddClassDlg::IDC_DELETE_CLASSCODE);
  // In click order: the submit, the grade "-" and the class "-". A submit still using the earlier
  // picks 01 and 0102 would not have asked for a grade code.
  EXPECT_EQ(boxes.texts(), (QStringList{"请选择年级代码.", "请选择年级代码.", "请选择班级代码."}));
  EXPECT_EQ(Pool(), (QStringList{"01/0101", "01/0102"}));
}

TEST_F(ClassesTest, CodeButtonsNeedTheirChoiceAndMinusAsksFirst) {
  SeedPool({"0101", "0102", "0201"});
  CAddClassDlg* dlg = OpenAdd();
  EXPECT_EQ(dlg->GetWindowText(), "班级信息添加");
  EXPECT_EQ(Entries(dlg, CAddClassDlg::IDC_GRADECODE), QStringList{"请选择"});
  EXPECT_FALSE(dlg->DlgItem<QRadioButton>(CAddClassDlg::IDC_GRADE_RADIO)->isChecked());
  EXPECT_FALSE(dlg->DlgItem<QRadioButton>(CAddClassDlg::IDC_CLASS_RADIO)->isChecked());
  Click(dlg, CAddClassDlg::IDC_ADD_GRADECODE);
  Click(dlg, CAddClassDlg::IDC_ADD_CLASSCODE);
  Click(dlg, CAddClassDlg::IDC_DELETE_GRADECODE);
  Click(dlg, CAddClassDlg::IDC_DELETE_CLASSCODE);
  // With neither radio button on, the two "+" buttons ask for the kind (年级 or 班级), while the "-"
  // buttons ask for a code (代码).
  EXPECT_EQ(boxes.texts(), (QStringList{"请选择年级.", "请选择班级.", "请选择年级代码.", "请选择班级代码."}));
  Radio(dlg, CAddClassDlg::IDC_CLASS_RADIO);
  Pick(dlg, CAddClassDlg::IDC_GRADECODE, "请选择");  // no code
  boxes.clear();
  Click(dlg, CAddClassDlg::IDC_ADD_CLASSCODE);
  EXPECT_EQ(boxes.texts(), QStringList{"请选择年级代码."});
  Pick(dlg, CAddClassDlg::IDC_GRADECODE, "01");
  EXPECT_EQ(Entries(dlg, CAddClassDlg::IDC_CLASSCODE), (QStringList{"0101", "0102", "请选择"}));
  Pick(dlg, CAddClassDlg::IDC_CLASSCODE, "0102");
  // Each "-" is tried twice: a cancelled question must leave the pool as it was, and only the
  // confirmed one removes codes.
  AnswerBoxes({platform::IDCANCEL});
  Click(dlg, CAddClassDlg::IDC_DELETE_CLASSCODE);
  EXPECT_EQ(Pool().size(), 3);
  AnswerBoxes({platform::IDOK});
  Click(dlg, CAddClassDlg::IDC_DELETE_CLASSCODE);
  EXPECT_EQ(Pool(), (QStringList{"01/0101", "02/0201"}));
  Pick(dlg, CAddClassDlg::IDC_GRADECODE, "02");
  // Drops the texts of the class code deletes, so the comparison below sees only the two grade
  // questions and the success message.
  asked.clear();
  AnswerBoxes({platform::IDCANCEL});
  Click(dlg, CAddClassDlg::IDC_DELETE_GRADECODE);
  EXPECT_EQ(Pool().size(), 2);
  AnswerBoxes({platform::IDOK});
  Click(dlg, CAddClassDlg::IDC_DELETE_GRADECODE);
  EXPECT_EQ(asked,
            (QStringList{"删除年级代码，其下所有班级代码也将一起删除，确认要删除年级代码?",
                         "删除年级代码，其下所有班级代码也将一起删除，确认要删除年级代码?", "年级代码删除成功."}));
  // Removing grade code "02" took its class code 0201 along.
  EXPECT_EQ(Pool(), QStringList{"01/0101"});
  testsupport::SaveScreenshot(dlg, "add_class_dialog_313");
}

TEST_F(ClassesTest, SubmitInsertsAGradeOrAClassAndRefillsTheGradeFilterEvenWhenRefused) {
  SeedPool({"0101", "0501", "0502"});
  // Moves the filter away from "ALL", so that finding "ALL" there after the refused submit proves
  // that it was filled again.
  Pick(view, CClassMngView::IDC_GRADE, "小班");
  CAddClassDlg* dlg = OpenAdd();
  Click(dlg, platform::IDOK);
  EXPECT_EQ(boxes.texts(), QStringList{"请选择年级或班级."});
  // A grade code that a Grade row has: refused, nothing stored, the filter refilled.
  Radio(dlg, CAddClassDlg::IDC_GRADE_RADIO);
  Pick(dlg, CAddClassDlg::IDC_GRADECODE, "01");
  Type(dlg, CAddClassDlg::IDC_NAME, "重复");
  boxes.clear();
  Click(dlg, platform::IDOK);
  EXPECT_EQ(boxes.texts(), (QStringList{"该年级代码已存在，请重新选择.", "数据添加失败."}));
  EXPECT_EQ(view->DlgItem<QComboBox>(CClassMngView::IDC_GRADE)->currentText(), "ALL");
  EXPECT_EQ(One("select count(*) from Grade"), "4");
  // "班级" on, a grade code and no class code: the grade code was the last choice, so a grade is inserted.
  Radio(dlg, CAddClassDlg::IDC_CLASS_RADIO);
  Pick(dlg, CAddClassDlg::IDC_GRADECODE, "05");
  Type(dlg, CAddClassDlg::IDC_NAME, "托班");
  boxes.clear();
  Click(dlg, platform::IDOK);
  EXPECT_EQ(boxes.texts(), QStringList{"数据添加成功."});
  EXPECT_EQ(One("select GradeName from Grade where gradecode = '05'"), "托班");
  EXPECT_TRUE(Entries(view, CClassMngView::IDC_GRADE).contains("托班"));
  // A class, then the same class code again.
  for (const char* expected : {"数据添加成功.", "该班级代码已存在，请重新选择."}) {
    CAddClassDlg* add = OpenAdd();
    Radio(add, CAddClassDlg::IDC_CLASS_RADIO);
    Pick(add, CAddClassDlg::IDC_GRADECODE, "05");
    Pick(add, CAddClassDlg::IDC_CLASSCODE, "0502");
    Type(add, CAddClassDlg::IDC_NAME, "托二班");
    boxes.clear();
    Click(add, platform::IDOK);
    EXPECT_EQ(boxes.texts().value(0), expected);
  }
  EXPECT_EQ(One("select count(*) from Class where Classcode = '0502' and Gradecode = '05' and ClassName = '托二班'"),
            "1");
}

TEST_F(ClassesTest, AFailedInsertKeepsTheFieldsAndStillRefillsTheGradeFilter) {
  SeedPool({"0601"});
  // The trigger makes the database itself reject the insert, a different path from the duplicate
  // code that the dialog reports with its own message.
  Run("create trigger no_grades before insert on Grade begin select raise(abort, 'refused'); end");
  Pick(view, CClassMngView::IDC_GRADE, "小班");
  CAddClassDlg* dlg = OpenAdd();
  Radio(dlg, CAddClassDlg::IDC_GRADE_RADIO);
  Pick(dlg, CAddClassDlg::IDC_GRADECODE, "06");
  Type(dlg, CAddClassDlg::IDC_NAME, "新班");
  Click(dlg, platform::IDOK);
  // Fatal on purpose, since back() on an empty list is not allowed. The last box is the dialog's
  // own message; the one before it is only counted.
  ASSERT_EQ(boxes.texts().size(), 2);
  EXPECT_EQ(boxes.texts().back(), "数据添加失败.");
  EXPECT_TRUE(dlg->isVisible());
  // The typed name survives the failure, so the user can submit again without entering it anew.
  EXPECT_EQ(dlg->GetDlgItemText(CAddClassDlg::IDC_NAME), "新班");
  EXPECT_EQ(view->DlgItem<QComboBox>(CClassMngView::IDC_GRADE)->currentText(), "ALL");
}

}  // namespace
