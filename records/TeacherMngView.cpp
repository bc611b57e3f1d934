#include "records/TeacherMngView.h"

#include "core/TovraneApp.h"

using platform::WPARAM;
using namespace records;

namespace {

// The wkNo column must stay at index 1, since the delete takes its key from there, and field names
// must match the select's aliases.
constexpr Column kColumns[] = {
    {"序号", 50},
    {"工号", 60, "wkNo"},
    {"姓名", 80, "wkName"},
    {"年龄", 50, "wkYear"},
    {"性别", 50, "wkSex"},
    {"职务", 100, "wkJob"},
    {"职称", 100, "wkAcaTitle"},
    {"政治面貌", 100, "wkPolitiStatus"},
    {"年级", 80, "GradeName"},
    {"班级", 120, "ClassName"},
    {"身份证号", 120, "wkIDCARD"},
    {"联系方式", 100, "wkTel"},
    {"备注", 120, "reMark"},
};

constexpr Button kButtons[] = {
    {CTeacherMngView::IDC_EXPORT, "Excel导出", 100, Action::Export},
    {CTeacherMngView::IDC_ADD, "添加", 500, Action::Add},
    {CTeacherMngView::IDC_QUERY, "查询", 400, Action::Query, true},
    {CTeacherMngView::IDC_MODIFY, "修改", 200, Action::Modify},
    {CTeacherMngView::IDC_DELETE, "删除", 300, Action::Delete},
};

// Whole values only, unlike the students' patterns.
constexpr Filter kFilters[] = {
    {FilterKind::Edit, CTeacherMngView::IDC_WKNO, "工号：", 50, 50, 100, 100, 40, "Tab_TeacherInfo.wkNo"},
    {FilterKind::Edit, CTeacherMngView::IDC_WKNAME, "姓名：", 250, 50, 300, 100, 40, "Tab_TeacherInfo.wkName"},
};
// Name goes before number, the reverse of the screen order: with both filled in, the statement
// ends in wkName = ? and wkNo = ?, and the values must follow in that order.
constexpr int kConditionOrder[] = {CTeacherMngView::IDC_WKNAME, CTeacherMngView::IDC_WKNO};

// The select ends in "where " because the base condition always follows it. That condition is an
// inner join, so staff without a matching grade and class are not listed.
constexpr RecordDescription kDescription = {
    .listId = CTeacherMngView::IDC_LIST,
    .reportTitle = "教师报表",
    .columns = kColumns,
    .detailsWidth = 70,
    .buttons = kButtons,
    .filters = kFilters,
    .filtersBeforeButtons = true,
    .conditionOrder = kConditionOrder,
    .select =
        "select Tab_TeacherInfo.iNo as iNo, Tab_TeacherInfo.wkNo as wkNo, Tab_TeacherInfo.wkName as wkName, "
        "Tab_TeacherInfo.wkYear as wkYear, Tab_TeacherInfo.wkSex as wkSex, Tab_TeacherInfo.wkJob as wkJob, "
        "Tab_TeacherInfo.wkAcaTitle as wkAcaTitle, Tab_TeacherInfo.wkPolitiStatus as wkPolitiStatus, "
        "Tab_TeacherInfo.wkIDCARD as wkIDCARD, Tab_TeacherInfo.wkTel as wkTel, Tab_TeacherInfo.reMark as "
        "reMark, Grade.GradeName as GradeName, Class.ClassName as ClassName from Tab_TeacherInfo, Class, Grade "
        "where ",
    .baseCondition = "Tab_TeacherInfo.Classcode = Class.Classcode and Grade.Gradecode = Tab_TeacherInfo.Gradecode",
    .deleteStatement = "delete from Tab_TeacherInfo where wkNo = ?",
    .deleteKeyColumn = 1,
};

// The caller gets a created dialog or null; a failed one is deleted here, so no half-made dialog
// is kept.
CDlgInfo* NewDialog(QWidget* view) {
  auto* dlg = new CDlgInfo(RecordDialogParent(view));
  if (!dlg->Create()) {
    delete dlg;
    return nullptr;
  }
  return dlg;
}

}  // namespace

CTeacherMngView::CTeacherMngView(QWidget* parent) : CRecordView(kDescription, parent) {}

void CTeacherMngView::OnAdd() {
  // Every add starts a fresh dialog, which the next modify reuses; the one held before is shown by nobody now.
  DeleteWhenHidden(m_pDlgInfo.data());
  // Clearing the pointer makes KeptDialog build a new dialog. Reusing the old one after a modify
  // would leave the job number read-only for the new record.
  m_pDlgInfo = nullptr;
  CDlgInfo* dlg = KeptDialog<CDlgInfo>(m_pDlgInfo, [this] { return NewDialog(this); });
  if (!dlg) return;
  dlg->SetPurpose(m_strMode);
  ShowRecordDialog(dlg, QStringLiteral("教师信息添加"), false);
}

// Takes over the dialog of the latest add if it still exists, changing its purpose and title
// before loading the row; otherwise it makes one.
void CTeacherMngView::OnModify(const RowMap& row) {
  CDlgInfo* dlg = KeptDialog<CDlgInfo>(m_pDlgInfo, [this] { return NewDialog(this); });
  if (!dlg) return;
  dlg->SetPurpose(m_strMode);
  ShowRecordDialog(dlg, QStringLiteral("信息修改"), false);
  // The job number is the key that the delete statement matches, and it stays fixed while a record
  // is modified.
  dlg->SetDlgItemReadOnly(CDlgInfo::IDC_WKNO);
  dlg->SendMessage(WM_TEACHERDLG_LOAD_ROW, reinterpret_cast<WPARAM>(&row));
}

void CTeacherMngView::OnShowDetails(const RowMap& row) {
  CDlgInfo* dlg = KeptDialog<CDlgInfo>(m_pDlgDetails, [this] { return NewDialog(this); });
  if (!dlg) return;
  dlg->SetPurpose(QString());
  ShowRecordDialog(dlg, QStringLiteral("详细信息"), false);
  dlg->ShowDlgItem(CDlgInfo::kUploadButton, false);
  dlg->ShowDlgItem(platform::IDOK, false);
  // Nothing here enables these fields again, so this dialog must not be shared with add or modify.
  for (int id : {CDlgInfo::IDC_WKNO, CDlgInfo::IDC_NAME, CDlgInfo::IDC_AGE, CDlgInfo::IDC_SEX, CDlgInfo::IDC_JOB,
                 CDlgInfo::IDC_GRADE, CDlgInfo::IDC_CLASS, CDlgInfo::IDC_TITLE, CDlgInfo::IDC_IDCARD,
                 CDlgInfo::IDC_POLITICS, CDlgInfo::IDC_TEL, CDlgInfo::IDC_REMARK})
    dlg->EnableDlgItem(id, false);
  dlg->SendMessage(WM_TEACHERDLG_LOAD_ROW, reinterpret_cast<WPARAM>(&row));
}
