#pragma once
// The student attendance statistics (dialog 376, titled "学生出勤统计"): for each child, the handovers recorded
// for the child's parents between two chosen days, with the child's number, name, grade and class; the list can
// be exported as the workbook "出勤统计报表".
//
// Modeless and owning itself: the handover history window's button "出勤统计" makes a new one on every click
// (Open, with the history window as parent), and it deletes itself when it closes (Escape or the close box);
// it also goes with the history window.
#include <QDateTime>
#include <QString>

#include "core/ui/ListToExcel.h"
#include "platform/ui/dialog.h"

class CListCtrlCl;

class CDlgCQinCountNew : public platform::CDialog {
 public:
  static constexpr int IDD = 376;
  enum ControlId : int {
    IDC_LIST = 1116,
    IDC_COUNT = 1117,
    IDC_START = 1118,
    IDC_END = 1119,
    IDC_EXPORT = 11012,
  };

  // Each child's handover rows (kind "2") whose swipe time lies in the range (two time parameters, both ends
  // included), over any of its parents, with its number, name, grade and class and their count as "cqin"; a
  // child whose grade or class has no row is not counted.
  static const char kCountStatement[];

  explicit CDlgCQinCountNew(QWidget* parent = nullptr);

  // Creates, shows, centres and titles a new dialog over `parent`; nullptr when its template cannot be built.
  static CDlgCQinCountNew* Open(QWidget* parent);

  // Button "统计": counts the handovers of the range per child into the list, rows numbered from 0 in the
  // order the database gives them (the list then places them by the text of that number). A failing query
  // leaves the list as it was (the database's description is shown).
  void OnCount();
  // Button "Excel导出".
  void OnExport();

  CListCtrlCl& List() const { return *m_list; }
  // The counted range, from 00:00 of the start day to 00:00 of the day after the end day, both included.
  QDateTime RangeFrom() const { return m_rangeFrom; }
  QDateTime RangeTo() const { return m_rangeTo; }

 protected:
  bool OnInitDialog() override;
  void OnOK() override { DestroyWindow(); }
  void OnCancel() override { DestroyWindow(); }
  void PostNcDestroy() override { deleteLater(); }

 private:
  void OnStartDateChanged();
  void OnEndDateChanged();

  CListCtrlCl* m_list = nullptr;
  CListToExcel m_excel;
  QString m_strStartText;  // the start day as column 6 shows it
  QDateTime m_rangeFrom;
  QString m_strEndText;  // the end day as column 7 shows it
  QDateTime m_rangeTo;
};
