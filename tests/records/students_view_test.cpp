#include <gtest/gtest.h>

#include <QFile>

#include "tests/platform/xls_readback.h"
#include "tests/records/records_fixture.h"
#include "tests/testmain/screenshot.h"

namespace {

using recordstest::RecordsTest;

class StudentsTest : public RecordsTest {
 protected:
  void SetUp() override {
    // The base fixture has to be set up before rows can be added to its tables.
    RecordsTest::SetUp();
    // Two grades share the name "中班"; "1班" sorts before "ALL".
    AddGrade("01", "小班");
    AddGrade("02", "中班");
    AddGrade("03", "中班");
    // "一班" exists in grades 01 and 02, so a class name alone does not identify a class. The filter
    // case that picks "一班" under grade 02 must list 20 and 50 and leave out 12, 40 and 60, which
    // sit in the other "一班".
    AddClass("0101", "一班", "01");
    AddClass("0102", "1班", "01");
    AddClass("0201", "一班", "02");
    AddClass("0301", "三班", "03");
    // "12" is the beginning of "123", so a number filter that matched by prefix would list both
    // students and be noticed.
    AddStudent("12", "王一", "01", "0101");
    AddStudent("123", "王二", "01", "0102");
    // The fifth argument is the status: "0" shows as "毕业", the default as "在读", and the "2" of
    // student 40 has no text. Student 40 is therefore listed under "ALL" and under neither named
    // status.
    AddStudent("20", "李三", "02", "0201", "0");
    AddStudent("30", "张四", "03", "0301");
    AddStudent("40", "赵五", "01", "0101", "2");
    AddStudent("50", QString(), "02", "0201");  // NULL name
    // Sets the column to NULL outright, so the row holds a real NULL whatever AddStudent stores
    // for a null QString.
    Run("update Tab_StudentInfo set StuName = NULL where StuNo = '50'");
    AddStudent("60", "O'Neil", "01", "0101");
    AddStudent("70", "无年级", "99", "9901");  // no Grade row: never listed
  }
};

TEST_F(StudentsTest, OpensOnItsCommandEmptyWithItsControls) {
  CStuMngView* view = OpenStudents();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(main->MDIGetActive()->windowTitle(), "学生管理");
  EXPECT_EQ(view->List().GetItemCount(), 0);  // no query on opening
  const QStringList captions = {"序号",     "学号", "姓名", "性别",     "年龄",     "出生日期", "入学时间", "毕业时间",
                                "学生状态", "年级", "班级", "联系方式", "家庭住址", "备注",     "详细信息"};
  ASSERT_EQ(view->List().GetColumnCount(), captions.size());
  for (int c = 0; c < captions.size(); ++c) EXPECT_EQ(view->List().GetColumnCaption(c), captions[c]);
  // The details column is blue like a link. Its colour is asked for row 0 while the list is still
  // empty, so it must not depend on row data.
  EXPECT_EQ(view->List().CellTextColor(0, 14), QColor(0, 0, 255));
  EXPECT_EQ(view->List().m_nRowFontHeight, 12);
  EXPECT_EQ(Entries(view, CStuMngView::IDC_STATUS), (QStringList{"ALL", "在读", "毕业"}));
  EXPECT_EQ(view->DlgItem<QComboBox>(CStuMngView::IDC_STATUS)->currentText(), "在读");
  // Both grades named "中班" keep an entry of their own. Merging them by name would make one of the
  // two impossible to choose.
  EXPECT_EQ(Entries(view, CStuMngView::IDC_GRADE), (QStringList{"ALL", "中班", "中班", "小班"}));
  EXPECT_EQ(Entries(view, CStuMngView::IDC_CLASS), QStringList{"ALL"});
  EXPECT_TRUE(view->DlgItem<QPushButton>(CStuMngView::IDC_QUERY)->isDefault());
  EXPECT_TRUE(view->DlgItem<QPushButton>(CStuMngView::IDC_DELETE)->isEnabled());
  const int cx = view->width();
  // The buttons are placed from the right edge and move with the window width, while the filter
  // fields keep fixed positions. The list starts at 80, below both rows of controls, and takes the
  // remaining height.
  EXPECT_EQ(view->GetDlgItemRect(CStuMngView::IDC_ADD), QRect(cx - 500, 40, 80, 25));
  EXPECT_EQ(view->GetDlgItemRect(CStuMngView::IDC_EXPORT), QRect(cx - 100, 40, 80, 25));
  EXPECT_EQ(view->GetDlgItemRect(CStuMngView::IDC_STATUS), QRect(460, 10, 100, 25));
  EXPECT_EQ(view->GetDlgItemRect(CStuMngView::IDC_STUNAME), QRect(270, 40, 100, 25));
  EXPECT_EQ(view->GetDlgItemRect(CStuMngView::IDC_LIST), QRect(0, 80, cx, view->height() - 80));
  EXPECT_TRUE(boxes.texts().isEmpty());
  // The query comes after the checks of the empty window, so that the screenshot shows rows.
  Click(view, CStuMngView::IDC_QUERY);
  testsupport::SaveScreenshot(view->window(), "students_view_365");
}

TEST_F(StudentsTest, DeleteStaysDisabledWithoutTheRight) {
  // The flag lives in the global theApp and not in the view, so it is put back before the check to
  // keep it from reaching other code.
  theApp.m_bCanDelete = FALSE;
  CStuMngView* view = OpenStudents();
  theApp.m_bCanDelete = TRUE;  // read only when the window opens
  EXPECT_FALSE(view->DlgItem<QPushButton>(CStuMngView::IDC_DELETE)->isEnabled());
}

// One row of the filter table. A null choice leaves its combo box as it is, whereas an empty
// number or name is typed as empty text. The name becomes part of the test's name, so it must be
// unique and made of letters and digits.
struct FilterCase {
  const char* name;
  const char* status;  // null: as the window opens ("在读")
  const char* stuNo;
  const char* stuName;
  const char* grade;  // null: untouched
  // Tells apart entries with the same text: "中班" with "02" is one grade, with "03" the other. Null
  // picks by the text alone.
  const char* gradeCode;
  const char* cls;
  const char* gradeAfter;  // chosen after the class
  QStringList listed;
};

class StudentFilters : public StudentsTest, public ::testing::WithParamInterface<FilterCase> {};

// Applies one case in the order a user would. The grade is picked before the class because the
// class box offers just the classes of the chosen grade; gradeAfter comes last to show what
// changing the grade does to a class already picked.
TEST_P(StudentFilters, SelectTheStudentsOfTheConditions) {
  const FilterCase& f = GetParam();
  CStuMngView* view = OpenStudents();
  if (f.status) Pick(view, CStuMngView::IDC_STATUS, QString::fromUtf8(f.status));
  Type(view, CStuMngView::IDC_STUNO, QString::fromUtf8(f.stuNo));
  Type(view, CStuMngView::IDC_STUNAME, QString::fromUtf8(f.stuName));
  if (f.grade)
    Pick(view, CStuMngView::IDC_GRADE, QString::fromUtf8(f.grade), f.gradeCode ? QVariant(f.gradeCode) : QVariant());
  if (f.cls) Pick(view, CStuMngView::IDC_CLASS, QString::fromUtf8(f.cls));
  if (f.gradeAfter) Pick(view, CStuMngView::IDC_GRADE, QString::fromUtf8(f.gradeAfter));
  Click(view, CStuMngView::IDC_QUERY);
  EXPECT_EQ(Listed(view), f.listed);
  EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join('|').toStdString();
}

// "12" finds student 12 and not 123, so typed text is not wrapped in wildcards, yet a typed "%"
// still works as a pattern and matches every number. "O'Neil" must reach the query as a value,
// since a quote pasted into the SQL text would end the string early. In
// GradeAllAgainDropsTheClass, "小班" with "1班" would list just 123; going back to "ALL" empties the
// class box, and the five students in school return.
INSTANTIATE_TEST_SUITE_P(
    Students, StudentFilters,
    ::testing::Values(FilterCase{"FirstQueryListsInSchoolOnly",
                                 nullptr,
                                 "",
                                 "",
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 {"12", "123", "30", "50", "60"}},
                      FilterCase{"StatusAll",
                                 "ALL",
                                 "",
                                 "",
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 {"12", "123", "20", "30", "40", "50", "60"}},
                      FilterCase{"Graduated", "毕业", "", "", nullptr, nullptr, nullptr, nullptr, {"20"}},
                      FilterCase{"NumberWithoutWildcards", "ALL", "12", "", nullptr, nullptr, nullptr, nullptr, {"12"}},
                      FilterCase{"TypedPercentIsThePattern",
                                 nullptr,
                                 "%",
                                 "",
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 {"12", "123", "30", "50", "60"}},
                      FilterCase{
                          "QuoteIsOnlyAValue", nullptr, "", "O'Neil", nullptr, nullptr, nullptr, nullptr, {"60"}},
                      FilterCase{"Grade", "ALL", "", "", "小班", nullptr, nullptr, nullptr, {"12", "123", "40", "60"}},
                      FilterCase{"GradeAndClass", nullptr, "", "", "小班", nullptr, "1班", nullptr, {"123"}},
                      FilterCase{"GradeAllAgainDropsTheClass",
                                 nullptr,
                                 "",
                                 "",
                                 "小班",
                                 nullptr,
                                 "1班",
                                 "ALL",
                                 {"12", "123", "30", "50", "60"}},
                      // Two grades of one name are two entries, each with its own classes.
                      FilterCase{"FirstGradeOfAName", "ALL", "", "", "中班", "02", nullptr, nullptr, {"20", "50"}},
                      FilterCase{"SecondGradeOfAName", "ALL", "", "", "中班", "03", nullptr, nullptr, {"30"}},
                      FilterCase{"ClassOfTheChosenGrade", "ALL", "", "", "中班", "02", "一班", nullptr, {"20", "50"}},
                      FilterCase{"NameAndGrade", nullptr, "", "王二", "小班", nullptr, nullptr, nullptr, {"123"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StudentsTest, ClassFilterHoldsTheChosenGradesClassesWithAllFirst) {
  CStuMngView* view = OpenStudents();
  Pick(view, CStuMngView::IDC_GRADE, "小班");
  // "1班" sorts before "ALL" by character code, so "ALL" has to be put in front separately and not
  // sorted in with the names.
  EXPECT_EQ(Entries(view, CStuMngView::IDC_CLASS), (QStringList{"ALL", "1班", "一班"}));
  EXPECT_EQ(view->DlgItem<QComboBox>(CStuMngView::IDC_CLASS)->currentText(), "ALL");
  // The code picks the second of the two "中班" entries. Its one class is "三班"; the classes of the
  // other "中班" must not show up here.
  Pick(view, CStuMngView::IDC_GRADE, "中班", "03");
  EXPECT_EQ(Entries(view, CStuMngView::IDC_CLASS), (QStringList{"ALL", "三班"}));
  Pick(view, CStuMngView::IDC_GRADE, "ALL");
  // Going back to "ALL" leaves the class box without a single entry, unlike a freshly opened
  // window, where it holds "ALL".
  EXPECT_TRUE(Entries(view, CStuMngView::IDC_CLASS).isEmpty());
}

// The students are still in the table, but a student whose grade has no Grade row is not listed,
// so the query returns nothing and the window must cope with that.
TEST_F(StudentsTest, WithoutGradesOrClassesTheFiltersHoldOnlyAllAndNobodyIsListed) {
  Run("delete from Grade");
  Run("delete from Class");
  CStuMngView* view = OpenStudents();
  EXPECT_EQ(Entries(view, CStuMngView::IDC_GRADE), QStringList{"ALL"});
  EXPECT_EQ(Entries(view, CStuMngView::IDC_CLASS), QStringList{"ALL"});
  Click(view, CStuMngView::IDC_QUERY);
  EXPECT_TRUE(Listed(view).isEmpty());
}

TEST_F(StudentsTest, RowsAreNumberedFromZeroTrimmedMappedAndNullsEmpty) {
  // Gives student 50 a telephone padded with blanks and a NULL address, on top of the NULL name
  // from the set-up, so that one row covers both trimming and NULL handling.
  Run("update Tab_StudentInfo set StuTel = '  138  ', StuAddr = NULL where StuNo = '50'");
  CStuMngView* view = OpenStudents();
  Pick(view, CStuMngView::IDC_STATUS, "ALL");
  Click(view, CStuMngView::IDC_QUERY);
  const CListCtrlCl& list = view->List();
  for (int r = 0; r < list.GetItemCount(); ++r) {
    EXPECT_EQ(list.GetItemText(r, 0), QString::number(r));
    EXPECT_EQ(list.GetItemText(r, 14), "详细");
  }
  const int r50 = RowOf(view, "50");
  EXPECT_EQ(list.GetItemText(r50, 2), "");
  EXPECT_EQ(list.GetItemText(r50, 11), "138");
  EXPECT_EQ(list.GetItemText(r50, 8), "在读");
  EXPECT_EQ(list.GetItemText(RowOf(view, "20"), 8), "毕业");
  EXPECT_EQ(list.GetItemText(RowOf(view, "40"), 8), "");  // a status outside the mapping
  EXPECT_EQ(list.GetItemText(r50, 9), "中班");
  EXPECT_EQ(list.GetItemText(r50, 10), "一班");
  // The row map of a modify holds an empty text for a NULL field.
  Select(view, {"50"});
  Click(view, CStuMngView::IDC_MODIFY);
  // The map's keys count columns from one: the name in column 2 is key "3" and the address in
  // column 12 is key "13". The "<missing>" default separates a key that is absent from one that
  // holds an empty text.
  EXPECT_EQ(view->LastRowMap().value("3", "<missing>"), "");
  EXPECT_EQ(view->LastRowMap().value("13", "<missing>"), "");
  EXPECT_EQ(view->LastRowMap().size(), 15);
}

// Delete walks the selected rows from the top and asks about each in turn. A No moves on to the
// next row; the first Yes deletes that row and ends the walk, so the third selected row is neither
// asked about nor removed.
TEST_F(StudentsTest, DeleteAsksFromTheTopAndDeletesTheFirstRowAnsweredYes) {
  CStuMngView* view = OpenStudents();
  Click(view, CStuMngView::IDC_QUERY);
  Select(view, {"12", "123", "60"});
  // Finds the topmost selected row by its index, so the test does not depend on how the list
  // happens to be sorted.
  const int top = std::min({RowOf(view, "12"), RowOf(view, "123"), RowOf(view, "60")});
  const QString upper = view->List().GetItemText(top, 1);
  // Answers are used in order: No for the upper row, Yes for the next, OK for the success message.
  AnswerBoxes({platform::IDNO, platform::IDYES, platform::IDOK});
  Click(view, CStuMngView::IDC_DELETE);
  // Asked about the upper row, then about the next; nothing asked after the Yes.
  EXPECT_EQ(asked, (QStringList{"确认要删除？", "确认要删除？", "删除成功."}));
  // The row answered with No must survive. The table goes from eight students to seven, and the
  // list from five to four.
  EXPECT_EQ(One("select count(*) from Tab_StudentInfo where StuNo = ?", {upper}), "1");
  EXPECT_EQ(One("select count(*) from Tab_StudentInfo"), "7");
  EXPECT_EQ(view->List().GetItemCount(), 4);  // queried again
}

TEST_F(StudentsTest, DeleteWithNothingSelectedOrEveryAnswerNoDoesNothing) {
  CStuMngView* view = OpenStudents();
  Click(view, CStuMngView::IDC_QUERY);
  // The first click asks nothing and so leaves this answer unused for the second click.
  AnswerBoxes({platform::IDNO});
  Click(view, CStuMngView::IDC_DELETE);
  EXPECT_TRUE(asked.isEmpty());
  Select(view, {"12"});
  Click(view, CStuMngView::IDC_DELETE);
  EXPECT_EQ(asked, QStringList{"确认要删除？"});
  EXPECT_EQ(One("select count(*) from Tab_StudentInfo"), "8");
}

TEST_F(StudentsTest, DeleteThatRemovesNoRowIsReportedAsFailed) {
  // The list shows the key trimmed, which matches no stored row.
  AddStudent(" 80 ", "钱六", "01", "0101");
  CStuMngView* view = OpenStudents();
  Click(view, CStuMngView::IDC_QUERY);
  Select(view, {"80"});
  AnswerBoxes({platform::IDYES, platform::IDOK});
  Click(view, CStuMngView::IDC_DELETE);
  // The delete looks for "80" while the stored key is " 80 ", so it runs without removing a row,
  // and that counts as a failure. The table keeps its eight seeded students plus this one.
  EXPECT_EQ(asked, (QStringList{"确认要删除？", "删除失败."}));
  EXPECT_EQ(One("select count(*) from Tab_StudentInfo"), "9");
}

TEST_F(StudentsTest, ModifyLoadsTheLowerOfTwoSelectedRowsAndDoubleClickDoesTheSame) {
  CStuMngView* view = OpenStudents();
  Click(view, CStuMngView::IDC_MODIFY);  // nothing listed, nothing selected
  EXPECT_EQ(boxes.texts(), QStringList{"请点击选中待修改的行数据..."});
  // The mode changes to "修改" even though no row was selected and the click ended in a message.
  EXPECT_EQ(view->m_strMode, "修改");
  Click(view, CStuMngView::IDC_QUERY);
  Select(view, {"12", "30"});
  // Lower on the screen means the larger row index. Modify takes the last selected row, whereas
  // delete begins with the first.
  const QString lower = view->List().GetItemText(std::max(RowOf(view, "12"), RowOf(view, "30")), 1);
  Click(view, CStuMngView::IDC_MODIFY);
  CDlgAddStu* dlg = view->ModifyDialog();
  ASSERT_NE(dlg, nullptr);
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_EQ(dlg->GetWindowText(), "信息修改");
  EXPECT_EQ(dlg->GetDlgItemText(CDlgAddStu::IDC_STUNO), lower);
  EXPECT_TRUE(dlg->DlgItem<QLineEdit>(CDlgAddStu::IDC_STUNO)->isReadOnly());
  EXPECT_TRUE(dlg->DlgItem<QLineEdit>(CDlgAddStu::IDC_AGE)->isReadOnly());
  // The main window is the parent, not the view, which lets the dialog stay open after the view
  // has closed.
  EXPECT_EQ(dlg->parentWidget(), main);
  // A double-click runs the same modify, with the same dialog.
  Select(view, {"123"});
  // Calls what a double-click on a row leads to. The existing dialog is filled again with the
  // newly selected row, so nothing of the earlier student may remain.
  view->List().EditRowInParent();
  EXPECT_EQ(view->ModifyDialog(), dlg);
  EXPECT_EQ(dlg->GetDlgItemText(CDlgAddStu::IDC_STUNO), "123");
  EXPECT_EQ(dlg->GetDlgItemText(CDlgAddStu::IDC_GRADE), "小班");
  EXPECT_EQ(dlg->GetDlgItemText(CDlgAddStu::IDC_CLASS), "1班");
  testsupport::SaveScreenshot(dlg, "student_dialog_modify_320");
}

TEST_F(StudentsTest, DetailsShowTheClickedRowReadOnly) {
  CStuMngView* view = OpenStudents();
  Click(view, CStuMngView::IDC_QUERY);
  Select(view, {"60"});
  // Sets by hand the focus and the clicked column that a click on the row's "详细" cell would leave
  // behind, before the details are opened.
  view->List().SetItemState(RowOf(view, "60"), CListCtrlCl::LVIS_FOCUSED, CListCtrlCl::LVIS_FOCUSED);
  view->List().m_nClickedColumn = 14;
  view->List().OpenRowDetails();
  CDlgAddStu* dlg = view->DetailsDialog();
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(dlg->GetWindowText(), "详细信息");
  EXPECT_EQ(dlg->GetDlgItemText(CDlgAddStu::IDC_NAME), "O'Neil");
  // With the OK and upload buttons hidden and the inputs disabled, there is no way to change the
  // record from here.
  EXPECT_FALSE(dlg->GetDlgItem(platform::IDOK)->isVisible());
  EXPECT_FALSE(dlg->GetDlgItem(CDlgAddStu::kUploadButton)->isVisible());
  for (int id : {CDlgAddStu::IDC_NAME, CDlgAddStu::IDC_BIRTH, CDlgAddStu::IDC_START, CDlgAddStu::IDC_SEX,
                 CDlgAddStu::IDC_ADDR, CDlgAddStu::IDC_GRADE, CDlgAddStu::IDC_CLASS, CDlgAddStu::IDC_REMARK,
                 CDlgAddStu::IDC_TEL, CDlgAddStu::IDC_STATUS})
    EXPECT_FALSE(dlg->GetDlgItem(id)->isEnabled()) << id;
  EXPECT_TRUE(dlg->DlgItem<QLineEdit>(CDlgAddStu::IDC_STUNO)->isReadOnly());
  EXPECT_EQ(view->m_strMode, "");  // details leave the mode alone
  // Details use a dialog of their own, so looking at a row does not disturb one that is being
  // modified.
  EXPECT_NE(dlg, view->ModifyDialog());
  testsupport::SaveScreenshot(dlg, "student_dialog_details_320");
}

// Follows both kinds of dialog through QPointer, which turns null once its object is destroyed. An
// add dialog goes as soon as it is hidden; the modify dialog stays for reuse while its window
// exists, and goes when hidden after that window has closed.
TEST_F(StudentsTest, DialogsOutliveTheirWindowAndGoOnceHidden) {
  CStuMngView* view = OpenStudents();
  Click(view, CStuMngView::IDC_QUERY);
  Click(view, CStuMngView::IDC_ADD);
  ASSERT_EQ(Shown<CDlgAddStu>().size(), 1);
  QPointer<CDlgAddStu> add = Shown<CDlgAddStu>().front();
  EXPECT_EQ(add->GetWindowText(), "信息添加");
  EXPECT_FALSE(add->GetDlgItem(CDlgAddStu::IDC_AGE)->isEnabled());
  Click(add.data(), platform::IDCANCEL);
  Settle();
  EXPECT_TRUE(add.isNull());  // nobody shows an add dialog again
  Select(view, {"12"});
  Click(view, CStuMngView::IDC_MODIFY);
  QPointer<CDlgAddStu> kept = view->ModifyDialog();
  Click(kept.data(), platform::IDCANCEL);
  Settle();
  EXPECT_FALSE(kept.isNull());  // the window shows it again
  // Shows the kept dialog again, so that it is open at the moment its window closes.
  Click(view, CStuMngView::IDC_MODIFY);
  main->MdiArea()->closeAllSubWindows();
  Settle();
  ASSERT_FALSE(kept.isNull());  // open still, though its window is gone
  EXPECT_TRUE(kept->isVisible());
  Click(kept.data(), platform::IDCANCEL);
  Settle();
  EXPECT_TRUE(kept.isNull());
}

TEST_F(StudentsTest, MinimisingADialogKeepsWhatWasTyped) {
  CStuMngView* view = OpenStudents();
  Click(view, CStuMngView::IDC_QUERY);
  Click(view, CStuMngView::IDC_ADD);
  ASSERT_EQ(Shown<CDlgAddStu>().size(), 1);
  QPointer<CDlgAddStu> add = Shown<CDlgAddStu>().front();
  Select(view, {"12"});
  Click(view, CStuMngView::IDC_MODIFY);
  QPointer<CDlgAddStu> kept = view->ModifyDialog();
  main->MdiArea()->closeAllSubWindows();  // the modify dialog is kept by nobody now
  Settle();
  // The add dialog goes once it is closed; so does the modify dialog of the window closed since.
  for (const QPointer<CDlgAddStu>& dlg : {add, kept}) {
    ASSERT_FALSE(dlg.isNull());
    Type(dlg.data(), CDlgAddStu::IDC_REMARK, "正在填写");
    dlg->showMinimized();
    Settle();
    ASSERT_FALSE(dlg.isNull());
    EXPECT_TRUE(dlg->isMinimized());
    dlg->showNormal();
    Settle();
    EXPECT_EQ(dlg->GetDlgItemText(CDlgAddStu::IDC_REMARK), "正在填写");
    Click(dlg.data(), platform::IDCANCEL);
    Settle();
    EXPECT_TRUE(dlg.isNull());
  }
}

TEST_F(StudentsTest, ExportWritesTheListAsTheStudentsReport) {
  CStuMngView* view = OpenStudents();
  Click(view, CStuMngView::IDC_QUERY);
  const QString path = file("students.xls");
  // Prepared answer for the prompt that asks where to save the export.
  answers = {path};
  Click(view, CStuMngView::IDC_EXPORT);
  EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("导出文件保存于%1!").arg(path)});
  const xlstest::Readback book = xlstest::ReadXls(path);
  ASSERT_TRUE(book.ok) << book.error.toStdString();
  EXPECT_EQ(book.sheets, QStringList{"学生报表"});
  // One heading row and the five students in school that the query listed.
  EXPECT_EQ(book.rows, 6);
}

}  // namespace
