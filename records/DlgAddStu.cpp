#include "records/DlgAddStu.h"

#include <QComboBox>
#include <QDateTimeEdit>

#include "core/FolderDateHelpers.h"
#include "core/TovraneApp.h"
#include "core/ui/MainWnd.h"
#include "platform/clock.h"
#include "records/StuMngView.h"

namespace {

// These texts are both the list entries and what Fields compares with; it then stores "1" for the
// first and "0" for the second.
constexpr char kInSchool[] = "在读";
constexpr char kGraduated[] = "毕业";

constexpr records::RequiredField kRequired[] = {
    {CDlgAddStu::IDC_STUNO, "请填写学号."},
    {CDlgAddStu::IDC_NAME, "请填写姓名."},
    {CDlgAddStu::IDC_GRADE, "请填写年级."},
    {CDlgAddStu::IDC_CLASS, "请填写班级."},
};

// The values are positional, so they must keep the order of RecordDialogSpec's members.
constexpr records::RecordDialogSpec kSpec = {
    CDlgAddStu::kTemplateId, "Tab_StudentInfo",    "StuNo",   "StuImage", CDlgAddStu::IDC_GRADE, CDlgAddStu::IDC_CLASS,
    WM_STUDLG_LOAD_ROW,      WM_STUDLG_DRAW_PHOTO, kRequired,
};

QString Today() { return FormatDateYmd(platform::Now()); }

}  // namespace

CDlgAddStu::CDlgAddStu(QWidget* parent) : CRecordDialog(kSpec, parent) {
  MapControl(IDC_START, platform::DTN_DATETIMECHANGE, [this] { OnStartDateChanged(); });
  MapControl(IDC_BIRTH, platform::DTN_DATETIMECHANGE, [this] { OnBirthDateChanged(); });
  MapControl(IDC_STATUS, platform::CBN_SELCHANGE, [this] { OnStatusChanged(); });
}

bool CDlgAddStu::OnInitDialog() {
  for (const char* sex : {"男", "女"}) AddString(IDC_SEX, QString::fromUtf8(sex));
  for (const char* status : {kInSchool, kGraduated}) AddString(IDC_STATUS, QString::fromUtf8(status));
  // The defaults by their texts: the sorted lists order by code point.
  SelectEntryStartingWith(IDC_SEX, QStringLiteral("男"));
  SelectEntryStartingWith(IDC_STATUS, QString::fromUtf8(kInSchool));
  // Both pickers show today, without counting as a pick.
  for (int id : {IDC_BIRTH, IDC_START}) {
    if (auto* picker = DlgItem<QDateTimeEdit>(id)) {
      QSignalBlocker quiet(picker);
      picker->setDate(platform::Now().date());
      picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
  }
  // The blocked signals ran no change handler, so the members get the same day here; otherwise a
  // picker left untouched would leave its date empty.
  m_strStartDate = m_strBirthDate = Today();
  return CRecordDialog::OnInitDialog();
}

records::CRecordView* CDlgAddStu::ServedView() const {
  return theApp.m_pMainWnd ? theApp.m_pMainWnd->ActiveViewOf<CStuMngView>() : nullptr;
}

void CDlgAddStu::OnStartDateChanged() {
  if (auto* picker = DlgItem<QDateTimeEdit>(IDC_START))
    m_strStartDate = FormatDateYmd(QDateTime(picker->date(), QTime(0, 0)));
}

// A birth date of 2015-12-31 picked on 2024-03-01 gives 2024 - 2015 = 9. The age is stored as the
// text its control shows, so it does not grow by itself later.
void CDlgAddStu::OnBirthDateChanged() {
  auto* picker = DlgItem<QDateTimeEdit>(IDC_BIRTH);
  if (!picker) return;
  // Only the years count: a birthday later in the year makes no difference.
  SetDlgItemText(IDC_AGE, QString::number(platform::Now().date().year() - picker->date().year()));
  m_strBirthDate = FormatDateYmd(QDateTime(picker->date(), QTime(0, 0)));
}

// Fields takes the day again on submit, so the stored date is that of the submit, not of this
// choice.
void CDlgAddStu::OnStatusChanged() {
  if (GetDlgItemText(IDC_STATUS) == QString::fromUtf8(kGraduated)) m_strGradTime = Today();
}

QString CDlgAddStu::FillFromRow(const RowMap& row) {
  // A key absent from the row leaves its control as it was.
  auto text = [this, &row](int id, const char* key) {
    if (row.contains(QLatin1String(key))) SetDlgItemText(id, row.value(QLatin1String(key)));
  };
  text(IDC_STUNO, "2");
  text(IDC_NAME, "3");
  if (row.contains("4")) SelectEntryStartingWith(IDC_SEX, row.value("4"));
  text(IDC_AGE, "5");
  auto date = [this, &row](int id, const char* key, QString& member) {
    if (!row.contains(QLatin1String(key))) return;
    // The row's text is kept even when it does not parse: "2015/9/1" leaves the picker alone, but
    // the member holds it, and a submit without a new pick writes it back unchanged.
    member = row.value(QLatin1String(key));
    if (auto* picker = DlgItem<QDateTimeEdit>(id)) {
      // Without this, setting the birth date would run OnBirthDateChanged and replace the age just
      // loaded from key "5".
      QSignalBlocker quiet(picker);
      const QDate d = QDate::fromString(member, QStringLiteral("yyyy-MM-dd"));
      if (d.isValid()) picker->setDate(d);
    }
  };
  date(IDC_BIRTH, "6", m_strBirthDate);
  date(IDC_START, "7", m_strStartDate);
  if (row.contains("8")) m_strGradTime = row.value("8");
  if (row.contains("9")) SelectEntryStartingWith(IDC_STATUS, row.value("9"));
  SelectLoadedGradeAndClass(row.value("10"), row.value("11"));
  text(IDC_TEL, "12");
  text(IDC_ADDR, "13");
  text(IDC_REMARK, "14");
  return GetDlgItemText(IDC_STUNO);
}

records::RecordFields CDlgAddStu::Fields(bool adding, const QString& gradeCode, const QString& classCode) {
  // A new student's empty texts are stored as NULL; a modify stores them as empty texts.
  auto value = [adding](const QString& text) { return adding && text.isEmpty() ? AdoValue() : AdoValue(text); };
  records::RecordFields fields = {
      {"StuNo", value(GetDlgItemText(IDC_STUNO))}, {"StuName", value(GetDlgItemText(IDC_NAME))},
      {"StuYear", value(GetDlgItemText(IDC_AGE))}, {"StuDateOfBirth", value(m_strBirthDate)},
      {"StuSex", value(GetDlgItemText(IDC_SEX))},  {"StuAddr", value(GetDlgItemText(IDC_ADDR))},
      {"StuTel", value(GetDlgItemText(IDC_TEL))},  {"StuStartSChDate", value(m_strStartDate)},
  };
  // No status chosen (a stored one the list does not know): the status stays as stored.
  const QString status = GetDlgItemText(IDC_STATUS);
  if (status == QString::fromUtf8(kGraduated)) {
    m_strGradTime = Today();
    fields << qMakePair(QStringLiteral("StuGraduationTime"), AdoValue(m_strGradTime))
           << qMakePair(QStringLiteral("StuStates"), AdoValue("0"));
  } else if (status == QString::fromUtf8(kInSchool)) {
    // A new student in school gets no graduation date; one modified back to school loses it.
    if (!adding) {
      m_strGradTime.clear();
      fields << qMakePair(QStringLiteral("StuGraduationTime"), AdoValue(QString()));
    }
    fields << qMakePair(QStringLiteral("StuStates"), AdoValue("1"));
  }
  fields << qMakePair(QStringLiteral("Gradecode"), value(gradeCode))
         << qMakePair(QStringLiteral("Classcode"), value(classCode))
         << qMakePair(QStringLiteral("StuRemark"), value(GetDlgItemText(IDC_REMARK)));
  return fields;
}

bool CDlgAddStu::AddRecord(const QString& gradeCode, const QString& classCode) {
  const std::optional<bool> inUse = NumberInUse(GetDlgItemText(IDC_STUNO));
  // No value means the lookup gave no answer, so nothing is stored.
  if (!inUse) return false;
  if (*inUse) {
    MessageBox(this, QStringLiteral("该学号已存在，请重新输入."));
    return false;
  }
  // Fields runs only once the photograph is there, as it may set m_strGradTime.
  return RequirePhoto() && StoreNewRecord(Fields(true, gradeCode, classCode));
}

bool CDlgAddStu::ModifyRecord(const QString& gradeCode, const QString& classCode) {
  return RequirePhoto() && StoreLoadedRecord(Fields(false, gradeCode, classCode));
}
