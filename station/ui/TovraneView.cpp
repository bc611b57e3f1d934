/*
 * Runs the handover history window on top of CHistoryView, which is constructed from a constant
 * description of columns, placements and queries. Changes in the two edits are stored as
 * conditions, the grade and class combos are left to m_gradeClass, and FilterConditions joins both
 * sources. The combos are filled through a message the window sends itself when OnFiltersReady is
 * called. Printing and preview both end in PrintPages, and the print dialog can be replaced by a
 * runner shared by all views.
 */
#include "station/ui/TovraneView.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>
#include <iterator>

#include "core/FolderDateHelpers.h"
#include "core/TovraneApp.h"
#include "core/ui/MainWnd.h"
#include "station/ui/DlgCQinCountNew.h"
#include "station/ui/DlgSafeConnect.h"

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

// Two rows: grade, class and date lie at height 10, the student edits and the buttons at 40. A
// label ends where its field begins, as 5011 from 50 with width 50 does for the grade combo at
// 100; the date label ends at 470, 5 short of its field.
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

// The same columns from both joins: the parent by the event's UserID (the query, platform events) or by the card.
constexpr char kHandoverSelect[] =
    "select Tab_HistoryInfo.SerialNo as SerialNo, Tab_HistoryInfo.HistoryNo as HistoryNo, "
    "Tab_HistoryInfo.ElecLabelNo as ElecLabelNo, Tab_HistoryInfo.SwingCardTime as SwingCardTime, "
    "Tab_FamilyInfo.fName as fName, Tab_FamilyInfo.fChengHu as fChengHu, Tab_FamilyInfo.StuNo as StuNo, "
    "Tab_StudentInfo.StuName as StuName, Grade.GradeName as GradeName, Class.ClassName as ClassName from "
    "Tab_HistoryInfo, Tab_FamilyInfo, Tab_StudentInfo, Class, Grade where";

// Both queries are inner joins: a handover without a matching family, student, grade or class row
// is not listed. Both include Tab_StudentInfo, which the filter conditions name.
const HistoryDescription kDescription = {
    CTovraneView::kTemplateId,
    CTovraneView::IDC_LIST,
    CTovraneView::IDC_START,
    CTovraneView::IDC_QUERY,
    CTovraneView::IDC_DELETE,
    CTovraneView::IDC_EXPORT,
    CTovraneView::IDC_DATE,
    kColumns,
    kPlacements,
    CTovraneView::kHandoverCardType,
    {kHandoverSelect,
     "Tab_StudentInfo.StuNo = Tab_FamilyInfo.StuNo AND Tab_HistoryInfo.UserID = Tab_FamilyInfo.UserID AND "
     "Tab_StudentInfo.GradeCode = Grade.GradeCode AND Tab_StudentInfo.ClassCode = Class.ClassCode"},
    {kHandoverSelect,
     "Tab_StudentInfo.StuNo = Tab_FamilyInfo.StuNo AND Tab_HistoryInfo.ElecLabelNo = Tab_FamilyInfo.ElecLabelNo "
     "AND Tab_StudentInfo.GradeCode = Grade.GradeCode AND Tab_StudentInfo.ClassCode = Class.ClassCode"},
    true,
    WM_HANDOVERVIEW_SHOW_LATEST,
    &FormatDayUnpadded,
    "交接报表",
    [](QWidget* topLevel) { CDlgSafeConnect::Open(topLevel); },
};

CTovraneView::PrintDialogRunner& PrintDialog() {
  // Starts empty, meaning no replacement; the reference returned lets the setter change this one
  // instance.
  static CTovraneView::PrintDialogRunner runner;
  return runner;
}

bool RunPrintDialog(QPrinter& printer, QWidget* owner) {
  // An empty runner tests false and falls through to Qt's dialog. Either way the settings are made
  // on the caller's printer, which is then printed on.
  if (PrintDialog()) return PrintDialog()(printer, owner);
  QPrintDialog dialog(&printer, owner);
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace

void CTovraneView::SetPrintDialogRunner(PrintDialogRunner runner) { PrintDialog() = std::move(runner); }

// The filter columns carry their table name because Grade and Class have code columns of the same
// names, so a bare name would be ambiguous in the joins.
CTovraneView::CTovraneView(QWidget* parent)
    : CHistoryView(kDescription, parent),
      m_gradeClass(*this, IDC_GRADE, IDC_CLASS, QStringLiteral("Tab_StudentInfo.Gradecode"),
                   QStringLiteral("Tab_StudentInfo.Classcode")) {
  MapMessage(WM_HANDOVERVIEW_FILL_GRADES, [this](WPARAM, LPARAM) { return FillGradeCombo(); });
  MapControl(IDC_STUNO, platform::EN_CHANGE, [this] { OnStuNoChanged(); });
  MapControl(IDC_STUNAME, platform::EN_CHANGE, [this] { OnStuNameChanged(); });
  MapControl(IDC_GRADE, platform::CBN_SELCHANGE, [this] { m_gradeClass.OnGradeChanged(); });
  MapControl(IDC_CLASS, platform::CBN_SELCHANGE, [this] { m_gradeClass.OnClassChanged(); });
  MapControl(IDC_STATS, platform::BN_CLICKED, [this] { OnAttendanceStats(); });
  // The print ids have no entry in the placement table. Mapped like button clicks, they can be
  // served when the frame passes an id to OnCmdMsg, which forwards it to OnCommand.
  MapControl(ID_FILE_PRINT, platform::BN_CLICKED, [this] { OnFilePrint(false); });
  MapControl(ID_FILE_PRINT_DIRECT, platform::BN_CLICKED, [this] { OnFilePrint(true); });
  MapControl(ID_FILE_PRINT_PREVIEW, platform::BN_CLICKED, [this] { OnFilePrintPreview(); });
}

void CTovraneView::OnFiltersReady() { SendMessage(WM_HANDOVERVIEW_FILL_GRADES); }

// ---- Filters ----

LRESULT CTovraneView::FillGradeCombo() {
  m_gradeClass.FillGrades();
  return 0;
}

void CTovraneView::OnStuNoChanged() {
  const QString text = GetDlgItemText(IDC_STUNO);
  // Equality, unlike the LIKE of the staff window: typing 20 finds student 20 but not 2001, and a
  // percent sign is no wildcard.
  m_stuNoCond = text.isEmpty() ? Condition{} : Condition{QStringLiteral("Tab_StudentInfo.StuNo = ?"), text};
}

void CTovraneView::OnStuNameChanged() {
  const QString text = GetDlgItemText(IDC_STUNAME);
  m_stuNameCond = text.isEmpty() ? Condition{} : Condition{QStringLiteral("Tab_StudentInfo.StuName = ?"), text};
}

QList<Condition> CTovraneView::FilterConditions() {
  // Each condition carries its own value, so joining the lists cannot pair a placeholder with the
  // wrong text.
  return QList<Condition>{m_stuNoCond, m_stuNameCond} + m_gradeClass.Conditions();
}

void CTovraneView::OnAttendanceStats() { CDlgCQinCountNew::Open(this); }

// ---- Printing and the edit menu ----

void CTovraneView::OnDraw(QPainter&) {
  // The window draws nothing itself: its list is a control of its own.
}

void CTovraneView::PrintPages(QPrinter& printer) {
  QPainter painter;
  // When the printer cannot be started, for instance because its output file cannot be written,
  // the call ends without a page or a message. After a successful begin a page exists even though
  // OnDraw paints nothing.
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

QPrintPreviewDialog* CTovraneView::OnFilePrintPreview() {
  // On the heap because open() returns while the preview is still showing; a local dialog would be
  // destroyed at once. The returned pointer is valid until the preview closes.
  auto* preview = new QPrintPreviewDialog(this);
  preview->setAttribute(Qt::WA_DeleteOnClose);
  // The signal can come again while the preview is open, so PrintPages must stay repeatable.
  // Capturing this is sound because the preview is the view's child and is destroyed with it.
  QObject::connect(preview, &QPrintPreviewDialog::paintRequested, preview,
                   [this](QPrinter* printer) { PrintPages(*printer); });
  preview->open();
  return preview;
}

void CTovraneView::contextMenuEvent(QContextMenuEvent* event) { ShowEditMenu(event->globalPos()); }

void CTovraneView::ShowEditMenu(const QPoint& globalPos) {
  // The application's edit menu; this window handles none of its commands, so they stay disabled.
  auto* menu = new QMenu(this);
  // popup() returns before a choice is made, so the menu has to delete itself on closing.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // An unregistered menu name yields an empty list, and the menu then has no entries.
  for (const QString& item : RegisteredContextMenus().value(QStringLiteral("编辑"))) {
    QAction* action = menu->addAction(item);
    action->setEnabled(false);
  }
  menu->popup(globalPos);
}
