// The student and staff pickers as one table: what the tree holds, and where a pick goes.
#include <QPushButton>

#include "tests/station/card_dialog_fixture.h"

namespace cardtest {
namespace {

// Each test below runs once per side. Picker's helpers turn the side into a table, a dialog class,
// a label and a view; a test body branches on Student() where the two pickers differ.
enum class Side { Student, Staff };

std::string SideName(Side side) { return side == Side::Student ? "Student" : "Staff"; }

class Picker : public CardFixture, public testing::WithParamInterface<Side> {
 protected:
  bool Student() const { return GetParam() == Side::Student; }
  // A person of class `classCode`.
  void AddPerson(const char* number, const AdoValue& name, const char* classCode) {
    // The name is a parameter, so AdoValue() can stand for a person without one; classCode may
    // name a class without a row.
    if (Student())
      Run("insert into Tab_StudentInfo (StuNo, StuName, Classcode) values (?, ?, ?)", {number, name, classCode});
    else
      Run("insert into Tab_TeacherInfo (wkNo, wkName, ClassCode) values (?, ?, ?)", {number, name, classCode});
  }
  // Opens this side's picker. The student branch is cast to the base because the conditional
  // operator finds no common type for two sibling pointers.
  CDlgPersonSel* Open(platform::CWnd* opener) {
    return Student() ? static_cast<CDlgPersonSel*>(CDlgPersonSel::Open<CDlgStuSel>(opener))
                     : CDlgPersonSel::Open<CDlgTCherSel>(opener);
  }
  // The tree as "grade/class/person" paths of its leaves and inner items, in order.
  static QStringList Paths(CXTreeCtrl* tree) {
    QStringList out;
    // Depth first, a parent before its children, so a grade is followed at once by its classes and
    // a class by its people. The lambda needs a std::function to call itself by name.
    std::function<void(QTreeWidgetItem*, const QString&)> walk = [&](QTreeWidgetItem* item, const QString& above) {
      const QString path = above.isEmpty() ? item->text(0) : above + '/' + item->text(0);
      out << path;
      for (int i = 0; i < item->childCount(); ++i) walk(item->child(i), path);
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i) walk(tree->topLevelItem(i), QString());
    return out;
  }
  // A failed ASSERT_TRUE returns from this helper only; the calling test goes on without a pick.
  static void PressLabel(CXTreeCtrl* tree, const QString& text) {
    QTreeWidgetItem* item = tree->findItems(text, Qt::MatchRecursive).value(0);
    ASSERT_TRUE(item) << text.toStdString();
    // An item inside a collapsed branch has an empty rectangle, so its ancestors are opened before
    // it is measured.
    for (QTreeWidgetItem* up = item->parent(); up; up = up->parent()) up->setExpanded(true);
    // The rectangle is in viewport coordinates, hence the click on viewport() and not on the tree.
    // With left 40 and a text 80 wide, x is 40 + 16 + 8 + 40 = 104.
    const QRect r = tree->visualItemRect(item);
    // Past the 16-pixel image, on the text.
    const QPoint at(r.left() + 16 + 8 + tree->fontMetrics().horizontalAdvance(text) / 2, r.center().y());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
  }
  QString Label() const { return Student() ? "王小丫(S001)" : "李老师(T001)"; }
  QString NoPick() const { return Student() ? "请选择学生." : "请选择老师."; }
  std::vector<QString>& Picked() const { return Student() ? parentView->picked : staffView->picked; }
  void SetViewMode(const char* mode) { (Student() ? parentView->mode : staffView->mode) = mode; }
  CChildFrame* ViewFrame() const { return Student() ? parentFrame : staffFrame; }
};

TEST_P(Picker, TreeHoldsGradesClassesAndPeople) {
  Run("insert into Grade (gradecode, GradeName) values ('02', '中班'), ('03', '中班'), ('04', NULL)");
  // " 中二班 ": the student picker trims a class's name at both ends, the staff picker shows it as stored.
  Run("insert into Class (Classcode, ClassName, Gradecode) values ('0201', '中一班', '02'), ('0301', ' 中二班 ', "
      "'03'), "
      "(' ', '无码班', '02'), ('0401', '无名级班', '04')");
  AddPerson("S9", AdoValue(), "0201");  // no name
  AddPerson("S8", "孤儿", "9999");      // a class no row has
  auto* picker = Open(nullptr);
  ASSERT_TRUE(picker);
  const QString first = Student() ? "小班/小一班/王小丫(S001)" : "小班/小一班/李老师(T001)";
  QStringList expected{"小班",        "小班/小一班",      first,         "中班",
                       "中班/中一班", "中班/中一班/(S9)", "中班/中二班", "中班",
                       "中班/中一班", "中班/中一班/(S9)", "中班/中二班"};
  if (!Student()) {
    // No code left out: the class without code is listed; the grade without name is an empty label with no class.
    expected = QStringList{"小班",
                           "小班/小一班",
                           first,
                           "中班",
                           "中班/中一班",
                           "中班/中一班/(S9)",
                           "中班/无码班",
                           "中班/ 中二班 ",
                           "中班",
                           "中班/中一班",
                           "中班/中一班/(S9)",
                           "中班/无码班",
                           "中班/ 中二班 ",
                           ""};
  }
  EXPECT_EQ(Paths(picker->Tree()), expected);
  EXPECT_EQ(picker->Tree()->palette().color(QPalette::Base), QColor(220, 200, 220));
  EXPECT_FALSE(picker->Tree()->topLevelItem(0)->icon(0).isNull());
  EXPECT_EQ(picker->GetWindowText(), Student() ? "学生选择" : "教师选择");
  EXPECT_EQ(picker->parentWidget(), main);
  testsupport::SaveScreenshot(picker, Student() ? "student_picker" : "staff_picker");
}

TEST_P(Picker, AnEmptyTreeAsksForAPick) {
  // Grades are the roots, so without them nothing is shown, although classes and people are still
  // in the database.
  Run("delete from Grade");
  auto* picker = Open(nullptr);
  EXPECT_EQ(picker->Tree()->topLevelItemCount(), 0);
  picker->DlgItem<QPushButton>(platform::IDOK)->click();
  EXPECT_EQ(boxes.texts(), QStringList{NoPick()});
  EXPECT_TRUE(picker->IsWindowVisible());
}

TEST_P(Picker, APickFromACardDialogGoesBackToIt) {
  CCardDialog* dlg =
      Student() ? static_cast<CCardDialog*>(CCardDialog::New<CDlgFamilyInfo>()) : CCardDialog::New<CDlgTCherCardInfo>();
  dlg->SetKept(true);
  dlg->ShowWindow(platform::SW_SHOW);
  Activate(ViewFrame());
  SetViewMode("查询");  // the window's own picker is open too: the pick still goes only to the dialog
  if (Student())
    dynamic_cast<CDlgFamilyInfo*>(dlg)->ChooseStudent();
  else
    dynamic_cast<CDlgTCherCardInfo*>(dlg)->ChooseTeacher();
  CDlgPersonSel* picker = Student()
                              ? static_cast<CDlgPersonSel*>(dynamic_cast<CDlgFamilyInfo*>(dlg)->LastStudentPicker())
                              : dynamic_cast<CDlgTCherCardInfo*>(dlg)->LastTeacherPicker();
  ASSERT_TRUE(picker);
  QPointer<CDlgPersonSel> alive = picker;
  // A card dialog gives the picker a non-empty mode; one opened by Open(nullptr) has an empty one.
  EXPECT_EQ(picker->m_strPickMode, Student() ? "学号" : "工号");
  PressLabel(picker->Tree(), Label());
  picker->DlgItem<QPushButton>(platform::IDOK)->click();
  EXPECT_EQ(boxes.texts(), QStringList{"选择成功"});
  EXPECT_TRUE(Picked().empty());
  // The dialog takes the name alone, 王小丫 out of 王小丫(S001), whereas the window receives the whole
  // label.
  EXPECT_EQ(dlg->GetDlgItemText(Student() ? 10630 : 1071), Student() ? "王小丫" : "李老师");
  // Deferred deletions wait for an event loop, which the test does not run here, so they are
  // delivered by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(alive);  // deleted once hidden
}

TEST_P(Picker, APickFromTheWindowGoesToItWhileItIsInQueryMode) {
  auto* picker = Open(nullptr);
  QPointer<CDlgPersonSel> alive = picker;
  EXPECT_TRUE(picker->m_strPickMode.isEmpty());
  PressLabel(picker->Tree(), Label());
  Activate(ViewFrame());
  // The right frame is active but in another mode, so OK finds no receiver and shows no box.
  SetViewMode("添加");
  picker->DlgItem<QPushButton>(platform::IDOK)->click();  // no route
  EXPECT_TRUE(boxes.texts().isEmpty());
  EXPECT_TRUE(Picked().empty());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  if (Student()) {
    ASSERT_TRUE(alive);  // the student picker stays open with its pick
    EXPECT_TRUE(picker->IsWindowVisible());
    Activate(otherFrame);
    picker->DlgItem<QPushButton>(platform::IDOK)->click();
    EXPECT_TRUE(boxes.texts().isEmpty());
  } else {
    EXPECT_FALSE(alive);  // the staff picker hides silently, its pick dropped
    picker = Open(nullptr);
    PressLabel(picker->Tree(), Label());
  }
  // Needed again on the student side, where otherFrame was made active above.
  Activate(ViewFrame());
  SetViewMode("查询");
  picker->DlgItem<QPushButton>(platform::IDOK)->click();
  EXPECT_EQ(boxes.texts(), QStringList{"选择成功"});
  EXPECT_EQ(Picked(), std::vector<QString>{Label()});
}

INSTANTIATE_TEST_SUITE_P(Sides, Picker, testing::Values(Side::Student, Side::Staff),
                         [](const testing::TestParamInfo<Side>& info) { return SideName(info.param); });

}  // namespace
}  // namespace cardtest
