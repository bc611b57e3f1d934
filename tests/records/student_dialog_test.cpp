#include <gtest/gtest.h>

#include <QFile>

#include "tests/records/records_fixture.h"
#include "tests/testmain/screenshot.h"

namespace {

using recordstest::Photo;
using recordstest::RecordsTest;

class StudentDialogTest : public RecordsTest {
 protected:
  // Two classes are named 一班, in different grades, so a class name means one code only together
  // with its grade. Student 12 is added without a photograph, and tests that save a modify of that
  // row have to supply one first.
  void SetUp() override {
    RecordsTest::SetUp();
    AddGrade("01", "小班");
    AddGrade("02", "中班");
    AddClass("0101", "一班", "01");
    AddClass("0102", "二班", "01");
    AddClass("0201", "一班", "02");
    AddStudent("12", "王一", "01", "0101");
    view = OpenStudents();
    ASSERT_NE(view, nullptr);
  }

  // The window gives access to its modify and details dialogs but the add dialog is looked for
  // here among the visible ones, by exclusion and by caption. With several add dialogs open, the
  // first found is returned.
  CDlgAddStu* OpenAdd() {
    Click(view, CStuMngView::IDC_ADD);
    for (CDlgAddStu* d : Shown<CDlgAddStu>())
      if (d != view->ModifyDialog() && d != view->DetailsDialog() && d->GetWindowText() == "信息添加") return d;
    // This records a failure without ending the test, so a caller that goes on to use the null
    // result needs its own ASSERT.
    ADD_FAILURE() << "no add dialog";
    return nullptr;
  }
  CDlgAddStu* OpenModify(const QString& stuNo) {
    // Status ALL makes the list include graduates and unknown statuses, which the later modify
    // tests need to find their row.
    Pick(view, CStuMngView::IDC_STATUS, "ALL");
    Click(view, CStuMngView::IDC_QUERY);
    Select(view, {stuNo});
    Click(view, CStuMngView::IDC_MODIFY);
    return view->ModifyDialog();
  }
  void Upload(CDlgAddStu* dlg, const QString& path) {
    answers = {path};
    Click(dlg, CDlgAddStu::kUploadButton);
    answers.clear();
  }
  // Number, name, grade, class and photograph, as an operator fills a new student in.
  void FillIn(CDlgAddStu* dlg, const QString& no, const QString& name = "新生") {
    Type(dlg, CDlgAddStu::IDC_STUNO, no);
    Type(dlg, CDlgAddStu::IDC_NAME, name);
    // The grade comes before the class because choosing a grade is what fills the class entries.
    // 小班 then 二班 leads to code 0102.
    Pick(dlg, CDlgAddStu::IDC_GRADE, "小班");
    Pick(dlg, CDlgAddStu::IDC_CLASS, "二班");
    Upload(dlg, Photo("baby101.jpg"));
  }
  QString Stored(const char* column, const QString& stuNo) {
    return One(QStringLiteral("select %1 from Tab_StudentInfo where StuNo = ?").arg(QLatin1String(column)), {stuNo});
  }
  QString Count() { return One("select count(*) from Tab_StudentInfo"); }

  CStuMngView* view = nullptr;
};

TEST_F(StudentDialogTest, AddPresentationStartsWithItsDefaults) {
  CDlgAddStu* dlg = OpenAdd();
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(dlg->GetDlgItemText(CDlgAddStu::IDC_SEX), "男");
  EXPECT_EQ(dlg->GetDlgItemText(CDlgAddStu::IDC_STATUS), "在读");
  // The grades appear in the reverse of the order in which SetUp adds them.
  EXPECT_EQ(Entries(dlg, CDlgAddStu::IDC_GRADE), (QStringList{"中班", "小班"}));
  EXPECT_TRUE(Entries(dlg, CDlgAddStu::IDC_CLASS).isEmpty());
  EXPECT_EQ(dlg->BirthDate(), "2024-03-05");
  EXPECT_EQ(dlg->StartDate(), "2024-03-05");
  EXPECT_FALSE(dlg->HasPhoto());
  EXPECT_EQ(dlg->parentWidget(), main);
  Pick(dlg, CDlgAddStu::IDC_GRADE, "小班");
  // The 一班 of grade 02 is left out, so the two entries are classes 0101 and 0102.
  EXPECT_EQ(Entries(dlg, CDlgAddStu::IDC_CLASS), (QStringList{"一班", "二班"}));
  EXPECT_EQ(dlg->GetDlgItemText(CDlgAddStu::IDC_CLASS), "");  // asked for after every change of grade
  Upload(dlg, Photo("baby102.jpg"));
  EXPECT_TRUE(dlg->Picture().HasPicture());
  testsupport::SaveScreenshot(dlg, "student_dialog_add_320");
  EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join('|').toStdString();
}

// `grade` and `cls` tell whether the test chooses an entry in that combo, and `message` is the one
// box expected.
struct RequiredCase {
  const char* name;
  const char* no;
  const char* studentName;
  bool grade, cls;
  const char* message;
};

class StudentRequired : public StudentDialogTest, public ::testing::WithParamInterface<RequiredCase> {};

TEST_P(StudentRequired, TheFirstEmptyFieldIsAskedForAndNothingIsStored) {
  const RequiredCase& c = GetParam();
  // The same case runs for both forms. A modify starts with the loaded values of student 12, so
  // the fields a case wants empty have to be cleared, while in an add they are empty already.
  for (const bool modify : {false, true}) {
    CDlgAddStu* dlg = modify ? OpenModify("12") : OpenAdd();
    ASSERT_NE(dlg, nullptr);
    if (!modify) Type(dlg, CDlgAddStu::IDC_STUNO, QString::fromUtf8(c.no));
    if (modify && !*c.no) Type(dlg, CDlgAddStu::IDC_STUNO, "");
    Type(dlg, CDlgAddStu::IDC_NAME, QString::fromUtf8(c.studentName));
    // Index -1 removes the loaded grade. When the case wants a grade it is picked again right
    // after, which leaves the class unchosen.
    if (c.grade || modify) dlg->DlgItem<QComboBox>(CDlgAddStu::IDC_GRADE)->setCurrentIndex(-1);
    if (c.grade) Pick(dlg, CDlgAddStu::IDC_GRADE, "小班");
    if (c.cls) Pick(dlg, CDlgAddStu::IDC_CLASS, "一班");
    // With a photograph present, the box that appears can come just from the fields under test.
    Upload(dlg, Photo("baby101.jpg"));
    boxes.clear();
    Click(dlg, platform::IDOK);
    EXPECT_EQ(boxes.texts(), QStringList{QString::fromUtf8(c.message)}) << (modify ? "modify" : "add");
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(Count(), "1");
    EXPECT_EQ(Stored("StuName", "12"), "王一");
  }
}

// Each case fills what comes before the named field and leaves that field empty, which fixes the
// order as number, name, grade, class. The Number case leaves the name empty as well, and the
// number is still asked for first.
INSTANTIATE_TEST_SUITE_P(Students, StudentRequired,
                         ::testing::Values(RequiredCase{"Number", "", "", false, false, "请填写学号."},
                                           RequiredCase{"Name", "77", "", false, false, "请填写姓名."},
                                           RequiredCase{"Grade", "77", "甲", false, false, "请填写年级."},
                                           RequiredCase{"Class", "77", "甲", true, false, "请填写班级."}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StudentDialogTest, AddStoresTheStudentWithNullsAndThePhotographByteForByte) {
  CDlgAddStu* dlg = OpenAdd();
  FillIn(dlg, "77", "O'Brien");
  Click(dlg, platform::IDOK);
  EXPECT_EQ(boxes.texts(), QStringList{"数据添加成功."});
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_EQ(Stored("StuName", "77"), "O'Brien");
  EXPECT_EQ(Stored("Gradecode", "77"), "01");
  EXPECT_EQ(Stored("Classcode", "77"), "0102");
  EXPECT_EQ(Stored("StuStates", "77"), "1");
  EXPECT_EQ(Stored("StuSex", "77"), "男");
  EXPECT_EQ(Stored("StuDateOfBirth", "77"), "2024-03-05");
  // An add stores untouched fields as null, where a modify stores empty texts. StuYear is among
  // them because the birth date was never changed, and the age is filled in by such a change.
  for (const char* column : {"StuYear", "StuAddr", "StuTel", "StuRemark", "StuGraduationTime", "UserID"})
    EXPECT_TRUE(IsNull(column, "77")) << column;
  QFile photo(Photo("baby101.jpg"));
  ASSERT_TRUE(photo.open(QIODevice::ReadOnly));
  AdoRecordsetPtr rs = theApp.m_adoConn->OpenQuery("select StuImage from Tab_StudentInfo where StuNo = '77'");
  EXPECT_EQ(rs->GetChunk("StuImage"), photo.readAll());
  // The window was queried again under its filters.
  EXPECT_EQ(Listed(view), (QStringList{"12", "77"}));
}

TEST_F(StudentDialogTest, AddRefusesANumberInUseAndAMissingPhotographInThatOrder) {
  CDlgAddStu* dlg = OpenAdd();
  // Number 12 is in use and no photograph is loaded, so both checks would fail and the number is
  // reported first. The second click keeps the other fields and changes the number alone, which
  // brings up the photograph.
  Type(dlg, CDlgAddStu::IDC_STUNO, "12");
  Type(dlg, CDlgAddStu::IDC_NAME, "重号");
  Pick(dlg, CDlgAddStu::IDC_GRADE, "小班");
  Pick(dlg, CDlgAddStu::IDC_CLASS, "一班");
  Click(dlg, platform::IDOK);
  Type(dlg, CDlgAddStu::IDC_STUNO, "78");
  Click(dlg, platform::IDOK);
  EXPECT_EQ(boxes.texts(), (QStringList{"该学号已存在，请重新输入.", "请上传相应照片."}));
  EXPECT_EQ(Count(), "1");
  EXPECT_TRUE(dlg->isVisible());
}

TEST_F(StudentDialogTest, GraduatedStoresTodayAndModifyingBackClearsIt) {
  CDlgAddStu* dlg = OpenAdd();
  FillIn(dlg, "77");
  Pick(dlg, CDlgAddStu::IDC_STATUS, "毕业");
  Click(dlg, platform::IDOK);
  EXPECT_EQ(Stored("StuStates", "77"), "0");
  EXPECT_EQ(Stored("StuGraduationTime", "77"), "2024-03-05");
  // Moving the clock makes the day of the modify differ from the day of the add, so a date merely
  // kept from before would show.
  platform::SetClockForTests(QDateTime(QDate(2024, 7, 1), QTime(9, 0)));
  dlg = OpenModify("77");
  EXPECT_EQ(dlg->GetDlgItemText(CDlgAddStu::IDC_STATUS), "毕业");
  Click(dlg, platform::IDOK);  // modifying a graduate stores the day of the modify again
  EXPECT_EQ(Stored("StuGraduationTime", "77"), "2024-07-01");
  dlg = OpenModify("77");
  Pick(dlg, CDlgAddStu::IDC_STATUS, "在读");
  Click(dlg, platform::IDOK);
  EXPECT_EQ(Stored("StuStates", "77"), "1");
  EXPECT_EQ(Stored("StuGraduationTime", "77"), "");
  // Going back to 在读 clears the date to an empty text, not to null.
  EXPECT_FALSE(IsNull("StuGraduationTime", "77"));
}

TEST_F(StudentDialogTest, ModifyStoresEmptyTextsAndKeepsAnUnknownStatus) {
  // Status 5 matches no entry of the combo, and the photograph is set because a save without one
  // is refused.
  Run("update Tab_StudentInfo set StuStates = '5', StuGraduationTime = NULL, StuSex = NULL, StuTel = '139', "
      "StuImage = ? where StuNo = '12'",
      {QByteArray("jpeg")});
  CDlgAddStu* dlg = OpenModify("12");
  // An empty or unknown loaded status or sex selects no entry.
  EXPECT_EQ(dlg->GetDlgItemText(CDlgAddStu::IDC_STATUS), "");
  EXPECT_EQ(dlg->GetDlgItemText(CDlgAddStu::IDC_SEX), "");
  EXPECT_TRUE(dlg->HasPhoto());
  Type(dlg, CDlgAddStu::IDC_TEL, "");
  Click(dlg, platform::IDOK);
  EXPECT_EQ(boxes.texts(), QStringList{"数据修改成功."});
  EXPECT_EQ(Stored("StuTel", "12"), "");
  EXPECT_FALSE(IsNull("StuTel", "12"));
  // StuYear was null before, since AddStudent does not set it. The modify writes the empty field
  // back as an empty text.
  EXPECT_FALSE(IsNull("StuYear", "12"));
  // With no status chosen, the stored 5 must survive the save, and the graduation date stays null
  // because the status is not 毕业.
  EXPECT_EQ(Stored("StuStates", "12"), "5");
  EXPECT_TRUE(IsNull("StuGraduationTime", "12"));
  EXPECT_EQ(Stored("Classcode", "12"), "0101");
  EXPECT_EQ(Stored("StuImage", "12"), "jpeg");
}

TEST_F(StudentDialogTest, ModifyKeepsATextLongerThanTheListCut) {
  // If the dialog took the address from the list's shortened text, saving it unchanged would cut
  // the stored one. All 1500 characters have to come back.
  const QString address(1500, QChar(u'路'));
  Run("update Tab_StudentInfo set StuAddr = ?, StuImage = ? where StuNo = '12'", {address, QByteArray("jpeg")});
  CDlgAddStu* dlg = OpenModify("12");
  Click(dlg, platform::IDOK);
  EXPECT_EQ(Stored("StuAddr", "12"), address);
}

struct BirthCase {
  const char* name;
  QDate today, birth;
  const char* age;
};

class StudentAge : public StudentDialogTest, public ::testing::WithParamInterface<BirthCase> {};

TEST_P(StudentAge, CountsTheYearsOnly) {
  // The clock is set before the dialog opens because the dialog takes its starting dates from it.
  platform::SetClockForTests(QDateTime(GetParam().today, QTime(8, 0)));
  CDlgAddStu* dlg = OpenAdd();
  FillIn(dlg, "77");
  dlg->DlgItem<QDateTimeEdit>(CDlgAddStu::IDC_BIRTH)->setDate(GetParam().birth);
  EXPECT_EQ(dlg->GetDlgItemText(CDlgAddStu::IDC_AGE), GetParam().age);
  Click(dlg, platform::IDOK);
  EXPECT_EQ(Stored("StuYear", "77"), GetParam().age);
  EXPECT_EQ(Stored("StuDateOfBirth", "77"), GetParam().birth.toString("yyyy-MM-dd"));
}

// The age is the difference of the year numbers, whatever the month and day. Born on 2023-12-31
// and seen on 2024-01-01 gives 2024 - 2023 = 1 after a single day, and a birth in 2025 gives -1.
INSTANTIATE_TEST_SUITE_P(Students, StudentAge,
                         ::testing::Values(BirthCase{"ThisYear", QDate(2024, 3, 5), QDate(2024, 1, 2), "0"},
                                           BirthCase{"NextYear", QDate(2024, 3, 5), QDate(2025, 6, 1), "-1"},
                                           BirthCase{"LastDayOfLastYear", QDate(2024, 1, 1), QDate(2023, 12, 31), "1"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StudentDialogTest, SubmitDoesNothingWhileAnotherWindowIsActive) {
  CDlgAddStu* dlg = OpenAdd();
  FillIn(dlg, "77");
  // The dialog stays open and filled in, so the one thing that changes is which window is active.
  // OK then does nothing at all, without even a message.
  ASSERT_TRUE(main->RunCommand(32789));  // the handover history window comes to the front
  ASSERT_EQ(main->ActiveViewOf<CStuMngView>(), nullptr);
  Click(dlg, platform::IDOK);
  EXPECT_TRUE(boxes.texts().isEmpty());
  EXPECT_EQ(Count(), "1");
  EXPECT_TRUE(dlg->isVisible());
}

TEST_F(StudentDialogTest, GradeOrClassCodeNotFoundRefusesTheSave) {
  CDlgAddStu* dlg = OpenAdd();
  FillIn(dlg, "77");
  // The class disappears after it was chosen, so the save must look the codes up again and not
  // rely on the combo. Once the grade is gone too, both are missing and the grade is asked for
  // first.
  Run("delete from Class where Classcode = '0102'");
  Click(dlg, platform::IDOK);
  Run("delete from Grade where gradecode = '01'");
  Click(dlg, platform::IDOK);
  EXPECT_EQ(boxes.texts(), (QStringList{"请填写班级.", "请填写年级."}));
  EXPECT_EQ(Count(), "1");
}

TEST_F(StudentDialogTest, AZeroByteOrMissingFileLeavesThePhotographBefore) {
  write("empty.jpg", QByteArray());
  CDlgAddStu* dlg = OpenAdd();
  FillIn(dlg, "77");
  Upload(dlg, file("missing.jpg"));  // cannot be opened: the photograph before stays
  EXPECT_TRUE(dlg->Picture().HasPicture());
  Upload(dlg, QString());  // cancelled
  EXPECT_EQ(boxes.texts(), QStringList{"请选择图片的正确地址"});
  Upload(dlg, file("empty.jpg"));  // no picture
  EXPECT_EQ(boxes.texts(), (QStringList{"请选择图片的正确地址", "所选文件不是图片."}));
  EXPECT_TRUE(dlg->Picture().HasPicture());
  boxes.clear();
  Click(dlg, platform::IDOK);
  EXPECT_EQ(boxes.texts(), QStringList{"数据添加成功."});
  QFile photo(Photo("baby101.jpg"));
  EXPECT_EQ(Stored("length(StuImage)", "77"), QString::number(photo.size()));
}

TEST_F(StudentDialogTest, ReusedModifyDialogDropsThePhotographOfTheRowBefore) {
  AddStudent("13", "王三", "01", "0101");
  Run("update Tab_StudentInfo set StuImage = ? where StuNo = '12'", {QByteArray("jpeg")});
  CDlgAddStu* dlg = OpenModify("12");
  EXPECT_TRUE(dlg->HasPhoto());
  // The same dialog is reused for student 13, who has no photograph. If the one of student 12
  // stayed loaded, saving would store it under 13, so the refusal below is the wanted result.
  EXPECT_EQ(OpenModify("13"), dlg);
  EXPECT_FALSE(dlg->HasPhoto());
  Click(dlg, platform::IDOK);
  EXPECT_EQ(boxes.texts(), QStringList{"请上传相应照片."});
}

TEST_F(StudentDialogTest, ARowThatCannotBeReadKeepsTheFieldsFilledAndThePhotograph) {
  AddStudent("13", "王三", "01", "0102");
  QFile photo(Photo("baby101.jpg"));
  ASSERT_TRUE(photo.open(QIODevice::ReadOnly));
  const QByteArray bytes = photo.readAll();
  Run("update Tab_StudentInfo set StuImage = ? where StuNo = '12'", {bytes});
  CDlgAddStu* dlg = OpenModify("12");
  ASSERT_TRUE(dlg->Picture().HasPicture());
  Select(view, {"13"});
  Run("alter table Tab_StudentInfo rename to Tab_StudentGone");
  Click(view, CStuMngView::IDC_MODIFY);
  Run("alter table Tab_StudentGone rename to Tab_StudentInfo");
  EXPECT_TRUE(boxes.texts().isEmpty());  // not reported
  EXPECT_EQ(dlg->GetDlgItemText(CDlgAddStu::IDC_NAME), "王三");
  EXPECT_EQ(dlg->GetDlgItemText(CDlgAddStu::IDC_CLASS), "二班");
  EXPECT_EQ(dlg->PhotoBytes(), bytes);
  EXPECT_TRUE(dlg->Picture().HasPicture());
  // No row was loaded: "提交" writes over none.
  Type(dlg, CDlgAddStu::IDC_REMARK, "改过");
  Click(dlg, platform::IDOK);
  EXPECT_EQ(One("select count(*) from Tab_StudentInfo where StuRemark = '改过'"), "0");
  EXPECT_EQ(Stored("StuName", "12"), "王一");
}

TEST_F(StudentDialogTest, ModifyWritesOnlyTheLoadedRowAndNothingWhenItIsGone) {
  // A second row of the same number: only the loaded one (the first) is written.
  AddStudent("12", "同号", "01", "0101");
  Run("update Tab_StudentInfo set StuImage = ?", {QByteArray("jpeg")});
  Pick(view, CStuMngView::IDC_STATUS, "ALL");
  Click(view, CStuMngView::IDC_QUERY);
  // The row is found by name in column 2, since both rows carry number 12 and Select would take
  // whichever is listed first.
  view->List().SetItemState(-1, 0, CListCtrlCl::LVIS_SELECTED);
  int row = 0;
  while (view->List().GetItemText(row, 2) != "王一") ++row;
  view->List().SetItemState(row, CListCtrlCl::LVIS_SELECTED, CListCtrlCl::LVIS_SELECTED);
  Click(view, CStuMngView::IDC_MODIFY);
  CDlgAddStu* dlg = view->ModifyDialog();
  Type(dlg, CDlgAddStu::IDC_REMARK, "改过");
  Click(dlg, platform::IDOK);
  EXPECT_EQ(One("select count(*) from Tab_StudentInfo where StuRemark = '改过'"), "1");
  EXPECT_EQ(One("select StuName from Tab_StudentInfo where StuRemark = '改过'"), "王一");
  // The loaded row deleted meanwhile: the database's own text, nothing written.
  dlg = OpenModify("12");
  // LoadedRow gives the iNo of the row in the dialog, so exactly that row is deleted and the other
  // student 12 stays. The save must not fall back on the number and write to that one.
  Run("delete from Tab_StudentInfo where iNo = ?", {dlg->LoadedRow()});
  boxes.clear();
  Type(dlg, CDlgAddStu::IDC_REMARK, "又改");
  Click(dlg, platform::IDOK);
  ASSERT_EQ(boxes.texts().size(), 1);
  EXPECT_NE(boxes.texts().front(), "数据修改成功.");
  EXPECT_EQ(One("select count(*) from Tab_StudentInfo where StuRemark = '又改'"), "0");
  EXPECT_TRUE(dlg->isVisible());
}

TEST_F(StudentDialogTest, AddAndModifyDialogsOpenTogetherNeverActForEachOther) {
  Run("update Tab_StudentInfo set StuImage = ?", {QByteArray("jpeg")});
  // The mode belongs to the window, not to a dialog, and the last command decides it. Opening the
  // add dialog next therefore takes the mode away from this one while it is still visible.
  CDlgAddStu* modify = OpenModify("12");
  CDlgAddStu* add = OpenAdd();
  FillIn(add, "12", "冒名");      // a number in use
  Click(modify, platform::IDOK);  // the window's mode is "添加" now: the modify dialog does nothing
  EXPECT_TRUE(boxes.texts().isEmpty());
  EXPECT_TRUE(modify->isVisible());
  OpenModify("12");
  Click(add, platform::IDOK);  // the mode is "修改": the add dialog does nothing
  EXPECT_TRUE(boxes.texts().isEmpty());
  EXPECT_EQ(Count(), "1");
  EXPECT_EQ(Stored("StuName", "12"), "王一");
  // The button is clicked directly, not through OpenAdd, because the test needs the mode changed
  // while it goes on using the add dialog it already filled in.
  Click(view, CStuMngView::IDC_ADD);  // the mode is "添加" again: the add dialog's number is checked as new
  Click(add, platform::IDOK);
  EXPECT_EQ(boxes.texts(), QStringList{"该学号已存在，请重新输入."});
  EXPECT_EQ(Count(), "1");
  EXPECT_EQ(Stored("StuName", "12"), "王一");
}

}  // namespace
