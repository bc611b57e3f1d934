#include "records/DlgInfo.h"

#include "core/TovraneApp.h"
#include "core/ui/MainWnd.h"
#include "records/TeacherMngView.h"

namespace {

constexpr records::RequiredField kRequired[] = {
    {CDlgInfo::IDC_WKNO, "请填写工号."},
    {CDlgInfo::IDC_NAME, "请填写姓名."},
    {CDlgInfo::IDC_GRADE, "请填写年级."},
    {CDlgInfo::IDC_CLASS, "请填写班级."},
};

// The values are positional and must keep the order of RecordDialogSpec's members.
constexpr records::RecordDialogSpec kSpec = {
    CDlgInfo::kTemplateId,  "Tab_TeacherInfo",        "wkNo",    "wkImage", CDlgInfo::IDC_GRADE, CDlgInfo::IDC_CLASS,
    WM_TEACHERDLG_LOAD_ROW, WM_TEACHERDLG_DRAW_PHOTO, kRequired,
};

// Row map keys of the staff list and the fields they fill.
struct KeyField {
  const char* key;
  int id;
};
// Keys "5", "9" and "10" are absent because they belong to lists, where FillFromRow selects an
// entry instead of setting a text.
constexpr KeyField kTextKeys[] = {
    {"2", CDlgInfo::IDC_WKNO},    {"3", CDlgInfo::IDC_NAME},  {"4", CDlgInfo::IDC_AGE},
    {"6", CDlgInfo::IDC_JOB},     {"7", CDlgInfo::IDC_TITLE}, {"8", CDlgInfo::IDC_POLITICS},
    {"11", CDlgInfo::IDC_IDCARD}, {"12", CDlgInfo::IDC_TEL},  {"13", CDlgInfo::IDC_REMARK},
};

}  // namespace

CDlgInfo::CDlgInfo(QWidget* parent) : CRecordDialog(kSpec, parent) {}

bool CDlgInfo::OnInitDialog() {
  for (const char* sex : {"男", "女"}) AddString(IDC_SEX, QString::fromUtf8(sex));
  SelectEntryStartingWith(IDC_SEX, QStringLiteral("男"));  // by its text: the sorted list orders by code point
  return CRecordDialog::OnInitDialog();
}

records::CRecordView* CDlgInfo::ServedView() const {
  // Null when there is no main window, so callers must allow for it.
  return theApp.m_pMainWnd ? theApp.m_pMainWnd->ActiveViewOf<CTeacherMngView>() : nullptr;
}

QString CDlgInfo::FillFromRow(const RowMap& row) {
  for (const KeyField& k : kTextKeys)
    if (row.contains(QLatin1String(k.key))) SetDlgItemText(k.id, row.value(QLatin1String(k.key)));
  if (row.contains("5")) SelectEntryStartingWith(IDC_SEX, row.value("5"));
  // A key the row lacks gives an empty text here, unlike the texts above, which then stay as they
  // were.
  SelectLoadedGradeAndClass(row.value("9"), row.value("10"));
  return GetDlgItemText(IDC_WKNO);
}

records::RecordFields CDlgInfo::Fields(const QString& gradeCode, const QString& classCode) const {
  const QString wkNo = GetDlgItemText(IDC_WKNO);
  // The job number is also the staff member's user id.
  return {
      {"wkNo", wkNo},
      {"UserID", wkNo},
      {"wkName", GetDlgItemText(IDC_NAME)},
      {"wkYear", GetDlgItemText(IDC_AGE)},
      {"wkSex", GetDlgItemText(IDC_SEX)},
      {"wkJob", GetDlgItemText(IDC_JOB)},
      {"GradeCode", gradeCode},
      {"ClassCode", classCode},
      {"wkIDCARD", GetDlgItemText(IDC_IDCARD)},
      {"wkTel", GetDlgItemText(IDC_TEL)},
      {"wkAcaTitle", GetDlgItemText(IDC_TITLE)},
      {"wkPolitiStatus", GetDlgItemText(IDC_POLITICS)},
      {"reMark", GetDlgItemText(IDC_REMARK)},
  };
}

bool CDlgInfo::AddRecord(const QString& gradeCode, const QString& classCode) {
  // The photograph is asked for before the job number is checked.
  if (!RequirePhoto()) return false;
  const std::optional<bool> inUse = NumberInUse(GetDlgItemText(IDC_WKNO));
  // Without an answer from the lookup the number might be taken, so nothing is stored.
  if (!inUse) return false;
  if (*inUse) {
    MessageBox(this, QStringLiteral("该工号已存在，请重新输入."));
    return false;
  }
  return StoreNewRecord(Fields(gradeCode, classCode));
}

bool CDlgInfo::ModifyRecord(const QString& gradeCode, const QString& classCode) {
  // The order of the operands matters: without a photograph no field is read and nothing is
  // written.
  return RequirePhoto() && StoreLoadedRecord(Fields(gradeCode, classCode));
}
