#pragma once
// The handover history window (template 360, "安全交接", in its child frame): lists the handovers filtered by
// day, student number, student name, grade and class, deletes one event, exports the list, starts the handover
// dialog, and lists the day's handovers again when the handover dialog records one while this window is the
// active view. Everything runs on the user-interface thread.
//
// Each listed row keeps the event's auto-numbered key (Tab_HistoryInfo.SerialNo) as its item data, so a delete
// removes exactly that event, never another one that carries the same history number.
#include <QString>
#include <functional>

#include "core/ListCtrlCl.h"
#include "platform/ado/adoconn.h"
#include "platform/ui/formview.h"
#include "records/RecordView.h"

class QPainter;
class QPrinter;
class QPrintPreviewDialog;

// The view sends itself this after its first update: fills the grade and class filters; returns 0.
constexpr platform::UINT WM_HANDOVERVIEW_FILL_GRADES = platform::WM_USER + 0x71;

// The framework's print commands, served by this window (the child frame serves them during print preview).
constexpr int ID_FILE_PRINT = 57607;
constexpr int ID_FILE_PRINT_DIRECT = 57608;
constexpr int ID_FILE_PRINT_PREVIEW = 57609;

class CTovraneView : public platform::CFormView {
 public:
  static constexpr int kTemplateId = 360;
  enum ControlId : int {
    IDC_LIST = 5001,
    IDC_START = 5002,
    IDC_QUERY = 5003,
    IDC_DATE = 5004,
    IDC_DELETE = 5006,
    IDC_STUNO = 5008,
    IDC_STUNAME = 5010,
    IDC_GRADE = 5012,
    IDC_CLASS = 5014,
    IDC_EXPORT = 5015,
    IDC_STATS = 5016,
  };
  // The kind of the history rows this window lists and deletes (staff attendances are "1").
  static constexpr char kHandoverCardType[] = "2";

  explicit CTovraneView(QWidget* parent = nullptr);

  // Button "查询": the handovers that the conditions select.
  void QueryRecords();
  // WM_HANDOVERVIEW_SHOW_LATEST: the handovers of `day` ("%d-%d-%d") recorded from `source` ("device": card
  // events, whose card is a parent's current card; "weixin": platform events, listed as the query lists them;
  // any other source lists nothing). The day stays the date condition of later queries. Returns 1.
  platform::LRESULT OnRefreshLatest(const QString& day, const QString& source);
  // Button "删除": asks for each selected row from the top until the operator answers Yes, then deletes that
  // one event.
  void OnDeleteRecord();
  // Button "Excel导出": the list as the workbook "交接报表".
  void OnExportExcel();
  // Button "开始交接": the one handover dialog, created when none is open, else brought to the front.
  void OnStartHandover();
  // Button "出勤统计".
  void OnAttendanceStats();

  // Commands 57607 and 57608 (direct: the default printer, without the print dialog when there is one) and
  // 57609. The window draws nothing itself, so a printed page is empty. The preview opens as its own window
  // and is returned (it deletes itself when closed).
  void OnFilePrint(bool direct);
  QPrintPreviewDialog* OnFilePrintPreview();
  // A command from the frame (the print commands); true when this window serves it.
  bool OnCmdMsg(int id) { return OnCommand(id); }
  // The edit menu of a right click, at `globalPos`.
  void ShowEditMenu(const QPoint& globalPos);

  // Where the print dialog is asked: production runs Qt's print dialog on `printer`; tests set the printer up
  // (a PDF file) and answer. True when printing goes ahead. An empty runner restores the dialog.
  using PrintDialogRunner = std::function<bool(QPrinter& printer, QWidget* owner)>;
  static void SetPrintDialogRunner(PrintDialogRunner runner);

  CListCtrlCl& List() const { return *m_list; }
  QString Source() const { return m_strSource; }
  QString DateText() const { return m_strDate; }

 protected:
  void OnInitialUpdate() override;
  void resizeEvent(QResizeEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  enum class ParentJoin { ByUserId, ByCardNumber };

  void OnSize(int cx, int cy);
  platform::LRESULT FillGradeCombo();
  void OnDateChanged();
  void OnStuNoChanged();
  void OnStuNameChanged();
  void RunQuery(ParentJoin join);
  void OnDraw(QPainter& painter);
  void PrintPages(QPrinter& printer);

  QString m_strSource;
  CListCtrlCl* m_list = nullptr;
  records::Condition m_stuNoCond;
  records::Condition m_stuNameCond;
  records::GradeClassFilter m_gradeClass;
  QString m_strDate;
};
