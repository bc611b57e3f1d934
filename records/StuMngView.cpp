#include "records/StuMngView.h"

#include "core/TovraneApp.h"
#include "records/DlgAddStu.h"

using platform::LPARAM;
using platform::LRESULT;
using platform::WPARAM;
using namespace records;

namespace {

// Serves both the status column and the status filter: a stored 1 reads 在读, and choosing 在读
// compares StuStates with 1.
constexpr ValueName kStatusNames[] = {{"1", "在读"}, {"0", "毕业"}};

// Field names must match the aliases in the select below. StuNo must stay at index 1, where
// deleteKeyColumn looks for the key.
constexpr Column kColumns[] = {
    {"序号", 60},
    {"学号", 60, "StuNo"},
    {"姓名", 80, "StuName"},
    {"性别", 60, "StuSex"},
    {"年龄", 60, "StuYear"},
    {"出生日期", 100, "StuDateOfBirth"},
    {"入学时间", 100, "StuStartSChDate"},
    {"毕业时间", 100, "StuGraduationTime"},
    {"学生状态", 60, "StuStates", kStatusNames},
    {"年级", 80, "GradeName"},
    {"班级", 80, "ClassName"},
    {"联系方式", 100, "StuTel"},
    {"家庭住址", 120, "StuAddr"},
    {"备注", 100, "StuRemark"},
};

// In a client area 1000 pixels wide, 添加 starts at 500, 查询 at 600, 删除 at 700, 修改 at 800 and Excel导出
// at 900.
constexpr Button kButtons[] = {
    {CStuMngView::IDC_EXPORT, "Excel导出", 100, Action::Export}, {CStuMngView::IDC_ADD, "添加", 500, Action::Add},
    {CStuMngView::IDC_QUERY, "查询", 400, Action::Query, true},  {CStuMngView::IDC_MODIFY, "修改", 200, Action::Modify},
    {CStuMngView::IDC_DELETE, "删除", 300, Action::Delete},
};

// Number and name use LIKE on the text as typed, so 20% finds the numbers that begin with 20.
constexpr Filter kFilters[] = {
    {FilterKind::Grade, CStuMngView::IDC_GRADE, "年级：", 50, 50, 100, 100, 10, "Tab_StudentInfo.Gradecode"},
    {FilterKind::Class, CStuMngView::IDC_CLASS, "班级：", 220, 50, 270, 100, 10, "Tab_StudentInfo.Classcode"},
    {FilterKind::Fixed, CStuMngView::IDC_STATUS, "学生状态：", 400, 60, 460, 100, 10, "Tab_StudentInfo.StuStates",
     Compare::Equal, kStatusNames},
    {FilterKind::Edit, CStuMngView::IDC_STUNO, "学号：", 50, 50, 100, 100, 40, "Tab_StudentInfo.StuNo", Compare::Like},
    {FilterKind::Edit, CStuMngView::IDC_STUNAME, "姓名：", 220, 50, 270, 100, 40, "Tab_StudentInfo.StuName",
     Compare::Like},
};

// The base condition is an inner join, so a student whose grade or class code has no match is not
// listed.
constexpr RecordDescription kDescription = {
    .listId = CStuMngView::IDC_LIST,
    .reportTitle = "学生报表",
    .columns = kColumns,
    .detailsWidth = 60,
    .buttons = kButtons,
    .filters = kFilters,
    .select =
        "select Tab_StudentInfo.iNo as iNo, Tab_StudentInfo.StuNo as StuNo, Tab_StudentInfo.StuGraduationTime "
        "as StuGraduationTime, Tab_StudentInfo.StuStates as StuStates, Tab_StudentInfo.StuName as StuName, "
        "Tab_StudentInfo.StuYear as StuYear, Tab_StudentInfo.StuDateOfBirth as StuDateOfBirth, "
        "Tab_StudentInfo.StuSex as StuSex, Tab_StudentInfo.StuAddr as StuAddr, Tab_StudentInfo.StuTel as "
        "StuTel, Tab_StudentInfo.StuStartSChDate as StuStartSChDate, Tab_StudentInfo.StuRemark as StuRemark, "
        "Grade.GradeName as GradeName, Class.ClassName as ClassName from Tab_StudentInfo, Class, Grade where ",
    .baseCondition = "Tab_StudentInfo.Classcode = Class.Classcode and Grade.Gradecode = Tab_StudentInfo.Gradecode",
    .deleteStatement = "delete from Tab_StudentInfo where StuNo = ?",
    .deleteKeyColumn = 1,
};

// Returns null when creation fails; a kept pointer then stays empty and the next call tries again.
CDlgAddStu* NewDialog(QWidget* view) {
  auto* dlg = new CDlgAddStu(RecordDialogParent(view));
  if (!dlg->Create()) {
    delete dlg;
    return nullptr;
  }
  return dlg;
}

}  // namespace

CStuMngView::CStuMngView(QWidget* parent) : CRecordView(kDescription, parent) {
  MapMessage(WM_STUVIEW_FILL_GRADES, [this](WPARAM, LPARAM) -> LRESULT {
    if (GradeClass()) GradeClass()->FillGrades();
    return 1;
  });
}

void CStuMngView::OnFiltersReady() {
  // Students in school until the operator chooses otherwise.
  SelectFilterEntry(IDC_STATUS, QStringLiteral("在读"));
  // This override replaces the default filling of the grade and class pair, so it has to be
  // started here.
  SendMessage(WM_STUVIEW_FILL_GRADES);
}

void CStuMngView::OnAdd() {
  // A new dialog for every add; nobody shows it again, so it goes once hidden.
  CDlgAddStu* dlg = NewDialog(this);
  if (!dlg) return;
  dlg->SetPurpose(m_strMode);
  ShowRecordDialog(dlg, QStringLiteral("信息添加"), true);
  dlg->EnableDlgItem(CDlgAddStu::IDC_AGE, false);
}

// Has a dialog separate from the details one, whose fields are disabled and whose buttons are
// hidden without being restored here.
void CStuMngView::OnModify(const RowMap& row) {
  CDlgAddStu* dlg = KeptDialog<CDlgAddStu>(m_pDlgModify, [this] { return NewDialog(this); });
  if (!dlg) return;
  dlg->SetPurpose(m_strMode);
  ShowRecordDialog(dlg, QStringLiteral("信息修改"), false);
  dlg->SetDlgItemReadOnly(CDlgAddStu::IDC_STUNO);
  dlg->SetDlgItemReadOnly(CDlgAddStu::IDC_AGE);
  // The row travels as an address, so the handler must read it as a const RowMap pointer.
  dlg->SendMessage(WM_STUDLG_LOAD_ROW, reinterpret_cast<WPARAM>(&row));
}

void CStuMngView::OnShowDetails(const RowMap& row) {
  CDlgAddStu* dlg = KeptDialog<CDlgAddStu>(m_pDlgDetails, [this] { return NewDialog(this); });
  if (!dlg) return;
  dlg->SetPurpose(QString());
  ShowRecordDialog(dlg, QStringLiteral("详细信息"), false);
  dlg->SetDlgItemReadOnly(CDlgAddStu::IDC_STUNO);
  dlg->SetDlgItemReadOnly(CDlgAddStu::IDC_AGE);
  dlg->ShowDlgItem(CDlgAddStu::kUploadButton, false);
  dlg->ShowDlgItem(platform::IDOK, false);
  for (int id : {CDlgAddStu::IDC_NAME, CDlgAddStu::IDC_BIRTH, CDlgAddStu::IDC_START, CDlgAddStu::IDC_SEX,
                 CDlgAddStu::IDC_ADDR, CDlgAddStu::IDC_GRADE, CDlgAddStu::IDC_CLASS, CDlgAddStu::IDC_REMARK,
                 CDlgAddStu::IDC_TEL, CDlgAddStu::IDC_STATUS})
    dlg->EnableDlgItem(id, false);
  dlg->SendMessage(WM_STUDLG_LOAD_ROW, reinterpret_cast<WPARAM>(&row));
}
