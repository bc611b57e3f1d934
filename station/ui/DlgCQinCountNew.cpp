#include "station/ui/DlgCQinCountNew.h"

#include <QDateTimeEdit>
#include <iterator>

#include "core/FolderDateHelpers.h"
#include "core/ui/ListCtrlCl.h"
#include "core/TovraneApp.h"
#include "platform/ado/adoconn.h"
#include "platform/clock.h"
#include "station/ui/TovraneView.h"

using namespace platform;

namespace {

// List columns: caption, width in pixels, and the query's field shown in it (none: filled otherwise).
struct Column {
  const char* caption;
  int width;
  const char* field;
};
constexpr Column kColumns[] = {
    {"序号", 80, nullptr},      {"学号", 80, "StuNo"},     {"姓名", 120, "StuName"},   {"年级", 120, "GradeName"},
    {"班级", 120, "ClassName"}, {"出勤次数", 100, "cqin"}, {"起始时间", 100, nullptr}, {"结束时间", 100, nullptr},
};
constexpr int kStartTextColumn = 6;
constexpr int kEndTextColumn = 7;

// "%4d-%2d-%2d": month and day padded with spaces, as the list shows the days until one is picked.
QString PaddedDay(const QDate& day) { return QString::asprintf("%4d-%2d-%2d", day.year(), day.month(), day.day()); }

QDateTime StartOf(const QDate& day) { return QDateTime(day, QTime(0, 0)); }

}  // namespace

// The swipes of the range come first, from the swipe-time index, each then finding its parent, child, grade and
// class by theirs: SQLite keeps the order of a cross join. Left to choose, it builds an index over the whole
// history table for every count, which costs seconds on a large table even for a single day.
const char CDlgCQinCountNew::kCountStatement[] =
    "select Tab_FamilyInfo.StuNo as StuNo, Tab_StudentInfo.StuName as StuName, Grade.GradeName as GradeName, "
    "Class.ClassName as ClassName, count(Tab_StudentInfo.StuName) as cqin "
    "from Tab_HistoryInfo cross join Tab_FamilyInfo cross join Tab_StudentInfo cross join Class cross join Grade "
    "where Tab_HistoryInfo.IdCardType = ? and Tab_HistoryInfo.UserID = Tab_FamilyInfo.UserID "
    "and Tab_StudentInfo.StuNo = Tab_FamilyInfo.StuNo and Tab_StudentInfo.GradeCode = Grade.GradeCode "
    "and Tab_StudentInfo.ClassCode = Class.ClassCode "
    "and Tab_HistoryInfo.SwingCardTime BETWEEN ? AND ? "
    "group by Tab_FamilyInfo.StuNo, Tab_StudentInfo.StuName, Grade.GradeName, Class.ClassName";

CDlgCQinCountNew::CDlgCQinCountNew(QWidget* parent) : CDialog(IDD, parent) {
  RegisterReportListControl();  // the template's list is the report list
  MapControl(IDC_COUNT, BN_CLICKED, [this] { OnCount(); });
  MapControl(IDC_EXPORT, BN_CLICKED, [this] { OnExport(); });
  MapControl(IDC_START, DTN_DATETIMECHANGE, [this] { OnStartDateChanged(); });
  MapControl(IDC_END, DTN_DATETIMECHANGE, [this] { OnEndDateChanged(); });
}

CDlgCQinCountNew* CDlgCQinCountNew::Open(QWidget* parent) {
  auto* dlg = new CDlgCQinCountNew(parent);
  if (!dlg->Create()) {
    delete dlg;  // no window was made, so none would ever delete it
    return nullptr;
  }
  dlg->ShowWindow(SW_SHOW);
  dlg->CenterWindow();
  dlg->SetWindowText(QStringLiteral("学生出勤统计"));
  return dlg;
}

bool CDlgCQinCountNew::OnInitDialog() {
  m_list = DlgItem<CListCtrlCl>(IDC_LIST);
  // The last column is asked for at 9, past the end, and lands as column 7.
  for (int c = 0; c < int(std::size(kColumns)); ++c)
    m_list->AddColumn(c == kEndTextColumn ? 9 : c, QString::fromUtf8(kColumns[c].caption), kColumns[c].width);
  m_list->ApplyRowHeight();
  m_list->m_header.m_fHeightScale = 1.5f;
  m_list->m_header.m_nFontHeight = 16;
  m_list->m_header.m_nFontWidth = 0;
  m_list->m_header.m_crText = 0x64C8FF;
  m_list->m_header.m_nGradientR = 100;
  m_list->m_header.m_nGradientG = 255;
  m_list->m_header.m_nGradientB = 100;
  m_list->m_header.m_nGradientStep = 8;
  m_list->m_nRowFontHeight = 12;
  m_list->m_nRowFontWidth = 0;
  // Grid lines and whole-row selection are the report list's own.

  const QDate today = platform::Now().date();
  m_strStartText = m_strEndText = PaddedDay(today);
  m_rangeFrom = StartOf(today);
  m_rangeTo = StartOf(today.addDays(1));
  for (int id : {IDC_START, IDC_END}) {
    auto* picker = DlgItem<QDateTimeEdit>(id);
    QSignalBlocker quiet(picker);  // showing today is no choice of a day
    picker->setDate(today);
  }
  return true;
}

void CDlgCQinCountNew::OnStartDateChanged() {
  auto* picker = DlgItem<QDateTimeEdit>(IDC_START);
  const QDate day = picker->date();
  m_strStartText = FormatDateYmd(StartOf(day));
  picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  m_rangeFrom = StartOf(day);
}

void CDlgCQinCountNew::OnEndDateChanged() {
  const QDate day = DlgItem<QDateTimeEdit>(IDC_END)->date();
  m_rangeTo = StartOf(day.addDays(1));
  m_strEndText = PaddedDay(day);
}

void CDlgCQinCountNew::OnCount() {
  if (!theApp.m_adoConn) return;  // the program's connection exists for its whole run
  AdoRecordsetPtr rs =
      theApp.m_adoConn->OpenQuery(QString::fromLatin1(kCountStatement),
                                  {QString::fromLatin1(CTovraneView::kHandoverCardType), m_rangeFrom, m_rangeTo});
  platform::ShowBoxes(rs->Errors());
  if (!rs->IsOpen()) return;
  m_list->DeleteAllItems();
  for (int n = 0; !rs->IsEOF(); rs->MoveNext(), ++n) {
    // Rows are placed by the text of their number, so the row inserted is not always the last one.
    const int row = m_list->InsertItem(n, QString::number(n));
    for (int c = 1; c < kStartTextColumn; ++c)
      m_list->SetItemText(row, c, rs->GetCollect(QString::fromLatin1(kColumns[c].field)).toString().trimmed());
    m_list->SetItemText(row, kStartTextColumn, m_strStartText);
    m_list->SetItemText(row, kEndTextColumn, m_strEndText);
  }
  rs->Close();
}

void CDlgCQinCountNew::OnExport() { m_excel.ExportListAsWorkbook(*m_list, QStringLiteral("出勤统计报表")); }
