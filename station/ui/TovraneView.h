#pragma once
// The handover history window (template 360, "安全交接", in its child frame): the history window of the
// handovers, filtered also by student number, student name, grade and class, with the attendance statistics,
// printing and the edit menu. Everything runs on the user-interface thread.
#include <QString>
#include <functional>

#include "station/ui/HistoryView.h"

class QPainter;
class QPrinter;
class QPrintPreviewDialog;

// The view sends itself this after its first update: fills the grade and class filters; returns 0.
constexpr platform::UINT WM_HANDOVERVIEW_FILL_GRADES = platform::WM_USER + 0x71;

// The framework's print commands, served by this window (the child frame serves them during print preview).
constexpr int ID_FILE_PRINT = 57607;
constexpr int ID_FILE_PRINT_DIRECT = 57608;
constexpr int ID_FILE_PRINT_PREVIEW = 57609;

class CTovraneView : public CHistoryView {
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

  // The refresh (WM_HANDOVERVIEW_SHOW_LATEST) from another source than "device" or "weixin" lists nothing.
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

 protected:
  void OnFiltersReady() override;
  QList<records::Condition> FilterConditions() override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  platform::LRESULT FillGradeCombo();
  void OnStuNoChanged();
  void OnStuNameChanged();
  void OnDraw(QPainter& painter);
  void PrintPages(QPrinter& printer);

  records::Condition m_stuNoCond;
  records::Condition m_stuNameCond;
  records::GradeClassFilter m_gradeClass;
};
