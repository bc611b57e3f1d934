#include "station/TovraneView.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateTimeEdit>
#include <QMenu>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QResizeEvent>
#include <algorithm>
#include <iterator>

#include "core/DocTemplates.h"
#include "core/FolderDateHelpers.h"
#include "core/ListToExcel.h"
#include "core/TovraneApp.h"
#include "platform/clock.h"
#include "station/DlgCQinCountNew.h"
#include "station/DlgSafeConnect.h"

using platform::LPARAM;
using platform::LRESULT;
using platform::WPARAM;

namespace {

using records::Column;
using records::Condition;
using records::Edge;
using records::Placement;

// List columns; all centred.
constexpr Column kColumns[] = {
    {"序号", 80},
    {"交接流水号", 120, "HistoryNo"},
    {"ID卡编号", 120, "ElecLabelNo"},
    {"学生学号", 120, "StuNo"},
    {"学生姓名", 100, "StuName"},
    {"年级", 100, "GradeName"},
    {"班级", 100, "ClassName"},
    {"家长姓名", 100, "fName"},
    {"家长称呼", 100, "fChengHu"},
    {"交接时间", 160, "SwingCardTime"},
};

// The bare numbers 5005, 5007, 5009, 5011 and 5013 have no name in ControlId, so a renumbering
// there has to be carried over here by hand.
constexpr Placement kPlacements[] = {
    {CTovraneView::IDC_STATS, Edge::Right, 600, 40, 80, 25},   {CTovraneView::IDC_EXPORT, Edge::Right, 200, 40, 80, 25},
    {CTovraneView::IDC_START, Edge::Right, 500, 40, 80, 25},   {CTovraneView::IDC_QUERY, Edge::Right, 400, 40, 80, 25},
    {CTovraneView::IDC_DELETE, Edge::Right, 300, 40, 80, 25},  {5005, Edge::Left, 400, 10, 70, 25},
    {CTovraneView::IDC_DATE, Edge::Left, 475, 10, 120, 25},    {5007, Edge::Left, 50, 40, 50, 25},
    {CTovraneView::IDC_STUNO, Edge::Left, 100, 40, 100, 25},   {5009, Edge::Left, 220, 40, 50, 25},
    {CTovraneView::IDC_STUNAME, Edge::Left, 270, 40, 100, 25}, {5011, Edge::Left, 50, 10, 50, 25},
    {CTovraneView::IDC_GRADE, Edge::Left, 100, 10, 100, 25},   {5013, Edge::Left, 220, 10, 50, 25},
    {CTovraneView::IDC_CLASS, Edge::Left, 270, 10, 100, 25},
};

// Holds the one runner shared by all windows of this class. It is created empty on first use and
// returned by reference, so that SetPrintDialogRunner can replace it in place.
CTovraneView::PrintDialogRunner& PrintDialog() {
  static CTovraneView::PrintDialogRunner runner;
  return runner;
}

// An empty std::function tests as false and leads to Qt's dialog; a runner that is set answers in
// its place and may configure the printer itself.
bool RunPrintDialog(QPrinter& printer, QWidget* owner) {
  if (PrintDialog()) return PrintDialog()(printer, owner);
  QPrintDialog dialog(&printer, owner);
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace

void CTovraneView::SetPrintDialogRunner(PrintDialogRunner runner) { PrintDialog() = std::move(runner); }

CTovraneView::CTovraneView(QWidget* parent)
    : CFormView(kTemplateId, parent),
      m_gradeClass(*this, IDC_GRADE, IDC_CLASS, QStringLiteral("Tab_StudentInfo.Gradecode"),
                   QStringLiteral("Tab_StudentInfo.Classcode")) {
  RegisterReportListControl();  // the template's list is the report list
  MapMessage(WM_HANDOVERVIEW_FILL_GRADES, [this](WPARAM, LPARAM) { return FillGradeCombo(); });
  MapMessage(WM_HANDOVERVIEW_SHOW_LATEST, [this](WPARAM wParam, LPARAM lParam) -> LRESULT {
    return OnRefreshLatest(*reinterpret_cast<const QString*>(wParam), *reinterpret_cast<const QString*>(lParam));
  });
  MapControl(IDC_DATE, platform::DTN_DATETIMECHANGE, [this] { OnDateChanged(); });
  MapControl(IDC_STUNO, platform::EN_CHANGE, [this] { OnStuNoChanged(); });
  MapControl(IDC_STUNAME, platform::EN_CHANGE, [this] { OnStuNameChanged(); });
  MapControl(IDC_GRADE, platform::CBN_SELCHANGE, [this] { m_gradeClass.OnGradeChanged(); });
  MapControl(IDC_CLASS, platform::CBN_SELCHANGE, [this] { m_gradeClass.OnClassChanged(); });
  MapControl(IDC_QUERY, platform::BN_CLICKED, [this] { QueryRecords(); });
  MapControl(IDC_DELETE, platform::BN_CLICKED, [this] { OnDeleteRecord(); });
  MapControl(IDC_EXPORT, platform::BN_CLICKED, [this] { OnExportExcel(); });
  MapControl(IDC_START, platform::BN_CLICKED, [this] { OnStartHandover(); });
  MapControl(IDC_STATS, platform::BN_CLICKED, [this] { OnAttendanceStats(); });
  MapControl(ID_FILE_PRINT, platform::BN_CLICKED, [this] { OnFilePrint(false); });
  MapControl(ID_FILE_PRINT_DIRECT, platform::BN_CLICKED, [this] { OnFilePrint(true); });
  MapControl(ID_FILE_PRINT_PREVIEW, platform::BN_CLICKED, [this] { OnFilePrintPreview(); });
}

void CTovraneView::OnInitialUpdate() {
  m_list = DlgItem<CListCtrlCl>(IDC_LIST);
  records::AddColumns(*m_list, kColumns);
  records::ApplyListLook(*m_list);

  // Today, shown by the picker without counting as a pick.
  const QDate today = platform::Now().date();
  if (auto* picker = DlgItem<QDateTimeEdit>(IDC_DATE)) {
    QSignalBlocker quiet(picker);
    picker->setDate(today);
  }
  m_strDate = FormatDayUnpadded(today);

  SendMessage(WM_HANDOVERVIEW_FILL_GRADES);
  EnableDlgItem(IDC_DELETE, theApp.m_bCanDelete != FALSE);  // read only here, for the life of the window
  OnSize(width(), height());
}

void CTovraneView::resizeEvent(QResizeEvent* event) {
  CFormView::resizeEvent(event);
  OnSize(event->size().width(), event->size().height());
}

void CTovraneView::OnSize(int cx, int cy) {
  if (m_list) records::PlaceControls(*this, m_list, kPlacements, cx, cy);
}

// ---- Filters ----

LRESULT CTovraneView::FillGradeCombo() {
  m_gradeClass.FillGrades();
  return 0;
}

void CTovraneView::OnDateChanged() {
  auto* picker = DlgItem<QDateTimeEdit>(IDC_DATE);
  if (!picker) return;
  m_strDate = FormatDateYmd(QDateTime(picker->date(), QTime(0, 0)));
  picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
}

// Keeps the condition in step with the field on each change, so a query needs no look at the
// control. Typing "S12" stores the clause with its placeholder and "S12" beside it, an exact match
// rather than a search for part of the number; clearing the field stores an empty condition.
void CTovraneView::OnStuNoChanged() {
  const QString text = GetDlgItemText(IDC_STUNO);
  m_stuNoCond = text.isEmpty() ? Condition{} : Condition{QStringLiteral("Tab_StudentInfo.StuNo = ?"), text};
}

void CTovraneView::OnStuNameChanged() {
  const QString text = GetDlgItemText(IDC_STUNAME);
  m_stuNameCond = text.isEmpty() ? Condition{} : Condition{QStringLiteral("Tab_StudentInfo.StuName = ?"), text};
}

// ---- Lists ----

void CTovraneView::QueryRecords() { RunQuery(ParentJoin::ByUserId); }

LRESULT CTovraneView::OnRefreshLatest(const QString& day, const QString& source) {
  m_strDate = day;
  m_strSource = source;
  if (m_strSource == QLatin1String("weixin"))
    RunQuery(ParentJoin::ByUserId);
  else if (m_strSource == QLatin1String("device"))
    RunQuery(ParentJoin::ByCardNumber);
  else
    m_list->DeleteAllItems();
  return 1;
}

void CTovraneView::RunQuery(ParentJoin join) {
  QStringList where = {
      QStringLiteral("Tab_HistoryInfo.IdCardType = ?"), QStringLiteral("Tab_StudentInfo.StuNo = Tab_FamilyInfo.StuNo"),
      join == ParentJoin::ByUserId ? QStringLiteral("Tab_HistoryInfo.UserID = Tab_FamilyInfo.UserID")
                                   : QStringLiteral("Tab_HistoryInfo.ElecLabelNo = Tab_FamilyInfo.ElecLabelNo"),
      QStringLiteral("Tab_StudentInfo.GradeCode = Grade.GradeCode"),
      QStringLiteral("Tab_StudentInfo.ClassCode = Class.ClassCode")};
  AdoValues values = {QString::fromLatin1(kHandoverCardType)};
  Condition dateCond =
      m_strDate.isEmpty() ? Condition{} : Condition{QStringLiteral("Tab_HistoryInfo.SwingDay = kv_day(?)"), m_strDate};
  const QList<Condition> gradeClass = m_gradeClass.Conditions();
  for (const Condition& c : QList<Condition>{dateCond, m_stuNoCond, m_stuNameCond} + gradeClass) {
    if (!c.IsSet()) continue;
    where << c.sql;
    values << c.value;
  }
  // In the order the events were recorded.
  const QString statement = QStringLiteral(
                                "select Tab_HistoryInfo.SerialNo as SerialNo, Tab_HistoryInfo.HistoryNo as HistoryNo, "
                                "Tab_HistoryInfo.ElecLabelNo as ElecLabelNo, Tab_HistoryInfo.SwingCardTime as "
                                "SwingCardTime, Tab_FamilyInfo.fName as fName, Tab_FamilyInfo.fChengHu as fChengHu, "
                                "Tab_FamilyInfo.StuNo as StuNo, Tab_StudentInfo.StuName as StuName, Grade.GradeName "
                                "as GradeName, Class.ClassName as ClassName from Tab_HistoryInfo, Tab_FamilyInfo, "
                                "Tab_StudentInfo, Class, Grade where %1 order by Tab_HistoryInfo.SerialNo")
                                .arg(where.join(QStringLiteral(" AND ")));
  AdoRecordsetPtr rs = records::SharedQuery(statement, values);  // a failure is shown by the connection
  m_list->DeleteAllItems();
  for (int n = 0; rs->IsOpen() && !rs->IsEOF(); rs->MoveNext(), ++n) {
    const AdoValue key = rs->GetCollect(QStringLiteral("SerialNo"));
    if (key.IsNull()) continue;
    const int row = m_list->InsertItem(n, QString::number(n));
    m_list->SetItemData(row, quintptr(key.toInt()));
    for (int c = 1; c < int(std::size(kColumns)); ++c) m_list->SetItemText(row, c, records::CellText(rs, kColumns[c]));
  }
  rs->Close();
}

void CTovraneView::OnDeleteRecord() {
  // The event itself, by its key: the history number alone is shared after a counter restart and with the
  // staff attendance of the same number.
  const bool deleted = records::DeleteFirstConfirmedRow(this, *m_list, [this](int row) {
    return records::RunDelete(QStringLiteral("delete from Tab_HistoryInfo where SerialNo = ? and IdCardType = ?"),
                              {qint64(m_list->GetItemData(row)), QString::fromLatin1(kHandoverCardType)});
  });
  if (deleted) QueryRecords();
}

void CTovraneView::OnExportExcel() { CListToExcel().ExportListAsWorkbook(*m_list, QStringLiteral("交接报表")); }

void CTovraneView::OnStartHandover() {
  // The dialog is not tied to this window: it belongs to the top-level frame, so closing the history window
  // leaves it open.
  CDlgSafeConnect::Open(window());
}

void CTovraneView::OnAttendanceStats() { CDlgCQinCountNew::Open(this); }

// ---- Printing and the edit menu ----

void CTovraneView::OnDraw(QPainter&) {
  // The window draws nothing itself: its list is a control of its own.
}

// Both printing and the preview end here. When the painter cannot start on the printer, nothing is
// drawn and the caller is not told.
void CTovraneView::PrintPages(QPrinter& printer) {
  QPainter painter;
  if (!painter.begin(&printer)) return;
  OnDraw(painter);
  painter.end();
}

void CTovraneView::OnFilePrint(bool direct) {
  QPrinter printer;
  // Printing directly needs a default printer; without one the print dialog asks, as for a plain print.
  if (!direct || QPrinterInfo::defaultPrinter().isNull()) {
    // A cancelled dialog leaves before PrintPages, so no print job is begun.
    if (!RunPrintDialog(printer, this)) return;
  }
  PrintPages(printer);
}

// The preview lives on the heap because open() returns while it is still showing. It deletes
// itself on closing, so the returned pointer must not be used after that.
QPrintPreviewDialog* CTovraneView::OnFilePrintPreview() {
  auto* preview = new QPrintPreviewDialog(this);
  preview->setAttribute(Qt::WA_DeleteOnClose);
  // The preview asks for its pages through this signal, possibly more than once. Being a child of
  // this window, it cannot outlive the captured pointer.
  QObject::connect(preview, &QPrintPreviewDialog::paintRequested, preview,
                   [this](QPrinter* printer) { PrintPages(*printer); });
  preview->open();
  return preview;
}

void CTovraneView::contextMenuEvent(QContextMenuEvent* event) { ShowEditMenu(event->globalPos()); }

void CTovraneView::ShowEditMenu(const QPoint& globalPos) {
  // The application's edit menu; this window handles none of its commands, so they stay disabled.
  auto* menu = new QMenu(this);
  // popup() returns at once, so the menu cannot be a local object; without this attribute each
  // right click would leave another menu behind until the window is destroyed.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // With no menu registered under this name, value() gives an empty list and the menu gets no
  // entries.
  for (const QString& item : RegisteredContextMenus().value(QStringLiteral("编辑"))) {
    QAction* action = menu->addAction(item);
    action->setEnabled(false);
  }
  menu->popup(globalPos);
}
