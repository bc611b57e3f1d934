#pragma once
// The staff attendance history window (template 361, "教师考勤", in its child frame): the history window of the
// staff attendances, filtered also by job number and name (LIKE on the typed text, so the operator's own
// wildcards keep their meaning and none is added). Everything runs on the user-interface thread.
#include "station/ui/HistoryView.h"

class CTeCherKQMngView : public CHistoryView {
 public:
  static constexpr int kTemplateId = 361;
  enum ControlId : int {
    IDC_LIST = 7001,
    IDC_START = 7002,
    IDC_QUERY = 7003,
    IDC_DELETE = 7004,
    IDC_WKNO = 7006,
    IDC_WKNAME = 7008,
    IDC_DATE = 7010,
    IDC_EXPORT = 7011,
  };
  // The kind of the history rows this window lists and deletes.
  static constexpr char kAttendanceCardType[] = "1";

  explicit CTeCherKQMngView(QWidget* parent = nullptr);

 protected:
  QList<records::Condition> FilterConditions() override;

 private:
  records::Condition m_wkNoCond;
  records::Condition m_wkNameCond;
};
