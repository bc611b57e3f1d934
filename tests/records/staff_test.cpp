/*
 * Drives the teacher window and its dialogs through their buttons and fields, then checks the
 * message boxes, the listed rows and what Tab_TeacherInfo holds. The fixture seeds the table and
 * opens the window, and the tests share that window through `view`. The list stays empty until a
 * query runs, so a row has to be queried before it can be selected for modify, details or delete.
 * Adding and modifying go through one dialog slot of the window, while details has its own.
 * Photographs reach a dialog through the fixture's file dialog answer, set just for the upload
 * click.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "tests/records/records_fixture.h"
#include "tests/testmain/screenshot.h"

namespace {

using recordstest::Photo;
using recordstest::RecordsTest;

class StaffTest : public RecordsTest {
 protected:
  // The base SetUp has to come first, since it creates the database and the main frame that the
  // inserts and OpenWindow use.
  void SetUp() override {
    RecordsTest::SetUp();
    AddGrade("01", "小班");
    AddClass("0101", "一班", "01");
    AddClass("0102", "二班", "01");
    // The names are chosen for the filter cases: 王老 is the beginning of 王老师, and O'Hara carries a
    // quote that would break a statement built by joining texts.
    for (const auto& [no, name] : {std::pair{"301", "王老师"}, {"302", "O'Hara"}, {"303", "王老"}})
      Run("insert into Tab_TeacherInfo (wkNo, UserID, wkName, GradeCode, ClassCode, wkImage) values (?, ?, ?, '01', "
          "'0101', ?)",
          {no, no, QString::fromUtf8(name), QByteArray("jpeg")});
    // Class 0199 is never added, so this row counts in the table but cannot be listed with a
    // class: four rows stored, three shown.
    Run("insert into Tab_TeacherInfo (wkNo, wkName, GradeCode, ClassCode) values ('309', '无班', '01', '0199')");
    view = OpenWindow<CTeacherMngView>(32784);
    ASSERT_NE(view, nullptr);
  }
  CDlgInfo* OpenAdd() {
    Click(view, CTeacherMngView::IDC_ADD);
    return view->InfoDialog();
  }
  // Queries first because a row must be listed to be selected. The query runs under the filters
  // now in the window, so a filter that hides `wkNo` would leave nothing to select.
  CDlgInfo* OpenModify(const QString& wkNo) {
    Click(view, CTeacherMngView::IDC_QUERY);
    Select(view, {wkNo});
    Click(view, CTeacherMngView::IDC_MODIFY);
    return view->InfoDialog();
  }
  // The answer is withdrawn after the click, so a file dialog opened later counts as cancelled and
  // does not pick the same photograph again.
  void Upload(CDlgInfo* dlg, const QString& path) {
    answers = {path};
    Click(dlg, CDlgInfo::kUploadButton);
    answers.clear();
  }
  QString Stored(const char* column, const QString& wkNo) {
    return One(QStringLiteral("select %1 from Tab_TeacherInfo where wkNo = ?").arg(QLatin1String(column)), {wkNo});
  }

  CTeacherMngView* view = nullptr;
};

TEST_F(StaffTest, OpensOnItsCommandAndListsStaffWithAGradeAndClass) {
  EXPECT_EQ(main->MDIGetActive()->windowTitle(), "教师管理");
  const QStringList captions = {"序号",     "工号", "姓名", "年龄",     "性别",     "职务", "职称",
                                "政治面貌", "年级", "班级", "身份证号", "联系方式", "备注", "详细信息"};
  // The count is asserted before the loop, so a missing column ends the test here and is not asked
  // for by index.
  ASSERT_EQ(view->List().GetColumnCount(), captions.size());
  for (int c = 0; c < captions.size(); ++c) EXPECT_EQ(view->List().GetColumnCaption(c), captions[c]);
  EXPECT_EQ(view->List().GetItemCount(), 0);
  EXPECT_EQ(view->GetDlgItemRect(CTeacherMngView::IDC_WKNAME), QRect(300, 40, 100, 25));
  Click(view, CTeacherMngView::IDC_QUERY);
  EXPECT_EQ(Listed(view), (QStringList{"301", "302", "303"}));  // 309's class does not exist
  EXPECT_EQ(view->List().GetItemText(0, 13), "详细");
  testsupport::SaveScreenshot(view->window(), "staff_view_363");
}

// An empty `wkNo` or `wkName` leaves that filter out, and `listed` holds the job numbers expected,
// sorted as Listed returns them.
struct StaffFilterCase {
  const char* name;
  const char* wkNo;
  const char* wkName;
  QStringList listed;
};
class StaffFilters : public StaffTest, public ::testing::WithParamInterface<StaffFilterCase> {};

TEST_P(StaffFilters, CompareWholeValues) {
  Type(view, CTeacherMngView::IDC_WKNO, QString::fromUtf8(GetParam().wkNo));
  Type(view, CTeacherMngView::IDC_WKNAME, QString::fromUtf8(GetParam().wkName));
  Click(view, CTeacherMngView::IDC_QUERY);
  EXPECT_EQ(Listed(view), GetParam().listed);
  EXPECT_TRUE(boxes.texts().isEmpty());
}

// Filters match a whole value: 王老 finds 303 but not 301, whose name 王老师 begins with it, and "30"
// finds no number. When both are filled a row must satisfy both, so 302 with 王老师 lists nobody.
INSTANTIATE_TEST_SUITE_P(Staff, StaffFilters,
                         ::testing::Values(StaffFilterCase{"WholeName", "", "王老", {"303"}},
                                           StaffFilterCase{"PartOfANameListsNobody", "", "王", {}},
                                           StaffFilterCase{"JobNumber", "301", "", {"301"}},
                                           StaffFilterCase{"PartOfANumber", "30", "", {}},
                                           StaffFilterCase{"QuoteIsOnlyAValue", "", "O'Hara", {"302"}},
                                           StaffFilterCase{"Both", "301", "王老师", {"301"}},
                                           StaffFilterCase{"Disagreeing", "302", "王老师", {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StaffTest, AddAsksForFieldsInOrderThenThePhotographBeforeTheNumber) {
  CDlgInfo* dlg = OpenAdd();
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(dlg->GetWindowText(), "教师信息添加");
  EXPECT_EQ(dlg->GetDlgItemText(CDlgInfo::IDC_SEX), "男");
  Click(dlg, platform::IDOK);
  // 301 is already taken, but that is reported last. Each click on OK stops at the first thing
  // missing, so six clicks give the six boxes compared below, in order.
  Type(dlg, CDlgInfo::IDC_WKNO, "301");
  Click(dlg, platform::IDOK);
  Type(dlg, CDlgInfo::IDC_NAME, "重号");
  Click(dlg, platform::IDOK);
  Pick(dlg, CDlgInfo::IDC_GRADE, "小班");
  Click(dlg, platform::IDOK);
  Pick(dlg, CDlgInfo::IDC_CLASS, "二班");
  Click(dlg, platform::IDOK);  // an existing number without photograph: the photograph first
  Upload(dlg, Photo("teacher301.jpg"));
  Click(dlg, platform::IDOK);
  EXPECT_EQ(boxes.texts(), (QStringList{"请填写工号.", "请填写姓名.", "请填写年级.", "请填写班级.", "请上传相应照片.",
                                        "该工号已存在，请重新输入."}));
  EXPECT_EQ(One("select count(*) from Tab_TeacherInfo"), "4");
  testsupport::SaveScreenshot(dlg, "staff_dialog_add_321");
}

TEST_F(StaffTest, AddStoresTheJobNumberTwiceAndEmptyFieldsAsEmptyTexts) {
  CDlgInfo* dlg = OpenAdd();
  Type(dlg, CDlgInfo::IDC_WKNO, "310");
  Type(dlg, CDlgInfo::IDC_NAME, "新老师");
  Type(dlg, CDlgInfo::IDC_AGE, "三十");  // stored as typed
  Pick(dlg, CDlgInfo::IDC_GRADE, "小班");
  Pick(dlg, CDlgInfo::IDC_CLASS, "二班");
  Upload(dlg, Photo("teacher301.jpg"));
  Click(dlg, platform::IDOK);
  EXPECT_EQ(boxes.texts(), QStringList{"数据添加成功."});
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_EQ(Stored("UserID", "310"), "310");
  EXPECT_EQ(Stored("wkYear", "310"), "三十");
  EXPECT_EQ(Stored("ClassCode", "310"), "0102");
  // None of these fields was typed in. An empty result alone might not tell an empty text from a
  // null, so the second query counts nulls and must find none.
  for (const char* column : {"wkJob", "wkAcaTitle", "wkPolitiStatus", "wkIDCARD", "wkTel", "reMark"}) {
    EXPECT_EQ(Stored(column, "310"), "") << column;
    EXPECT_EQ(One(QStringLiteral("select count(*) from Tab_TeacherInfo where wkNo = '310' and %1 is null")
                      .arg(QLatin1String(column))),
              "0")
        << column;
  }
  QFile photo(Photo("teacher301.jpg"));
  ASSERT_TRUE(photo.open(QIODevice::ReadOnly));
  EXPECT_EQ(theApp.m_adoConn->OpenQuery("select wkImage from Tab_TeacherInfo where wkNo = '310'")->GetChunk("wkImage"),
            photo.readAll());
  // No query was clicked in this test, so the rows listed here show that a successful add queries
  // the window itself.
  EXPECT_EQ(Listed(view), (QStringList{"301", "302", "303", "310"}));
}

TEST_F(StaffTest, ModifyRightAfterAnAddReusesThatDialogAndWritesTheLoadedRowOnly) {
  CDlgInfo* add = OpenAdd();
  CDlgInfo* dlg = OpenModify("302");
  EXPECT_EQ(dlg, add);
  EXPECT_EQ(dlg->GetWindowText(), "信息修改");
  EXPECT_TRUE(dlg->DlgItem<QLineEdit>(CDlgInfo::IDC_WKNO)->isReadOnly());
  EXPECT_EQ(dlg->GetDlgItemText(CDlgInfo::IDC_NAME), "O'Hara");
  EXPECT_EQ(dlg->GetDlgItemText(CDlgInfo::IDC_SEX), "");  // an empty loaded sex selects nothing
  EXPECT_EQ(dlg->GetDlgItemText(CDlgInfo::IDC_CLASS), "一班");
  EXPECT_TRUE(dlg->HasPhoto());
  Type(dlg, CDlgInfo::IDC_TEL, "139");
  Click(dlg, platform::IDOK);
  EXPECT_EQ(boxes.texts(), QStringList{"数据修改成功."});
  EXPECT_EQ(Stored("wkTel", "302"), "139");
  EXPECT_EQ(Stored("UserID", "302"), "302");
  EXPECT_EQ(Stored("wkSex", "302"), "");
  EXPECT_EQ(One("select count(*) from Tab_TeacherInfo where wkTel = '139'"), "1");
  // A new add starts a fresh dialog; the one before is no longer kept.
  QPointer<CDlgInfo> before = dlg;
  // The old dialog is compared before Settle runs its deferred deletion. While it still exists the
  // new one cannot have the same address, so the difference is real.
  EXPECT_NE(OpenAdd(), before.data());
  Settle();
  EXPECT_TRUE(before.isNull());
}

TEST_F(StaffTest, DetailsDisableEveryFieldAndDeleteGoesByJobNumber) {
  Click(view, CTeacherMngView::IDC_QUERY);
  Select(view, {"301"});
  // Selection and focus are separate states. The details are opened as a click on column 13, the
  // 详细 column, of the focused row would do, and the selection made above serves the delete further
  // down.
  view->List().SetItemState(RowOf(view, "301"), CListCtrlCl::LVIS_FOCUSED, CListCtrlCl::LVIS_FOCUSED);
  view->List().m_nClickedColumn = 13;
  view->List().OpenRowDetails();
  CDlgInfo* dlg = view->DetailsDialog();
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(dlg->GetWindowText(), "详细信息");
  EXPECT_EQ(dlg->GetDlgItemText(CDlgInfo::IDC_WKNO), "301");
  for (int id : {CDlgInfo::IDC_WKNO, CDlgInfo::IDC_NAME, CDlgInfo::IDC_SEX, CDlgInfo::IDC_GRADE, CDlgInfo::IDC_REMARK})
    EXPECT_FALSE(dlg->GetDlgItem(id)->isEnabled()) << id;
  EXPECT_FALSE(dlg->GetDlgItem(platform::IDOK)->isVisible());
  testsupport::SaveScreenshot(dlg, "staff_dialog_details_321");
  // AnswerBoxes replaces the fixture's box answerer, so from here the texts arrive in `asked` and
  // not in `boxes`. Yes confirms the delete and OK closes the success box.
  AnswerBoxes({platform::IDYES, platform::IDOK});
  Click(view, CTeacherMngView::IDC_DELETE);
  EXPECT_EQ(asked, (QStringList{"确认要删除？", "删除成功."}));
  EXPECT_EQ(Stored("count(*)", "301"), "0");
  EXPECT_EQ(Listed(view), (QStringList{"302", "303"}));
}

}  // namespace
