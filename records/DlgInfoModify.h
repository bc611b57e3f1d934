#pragma once
// Changes the name, place, teacher in charge and phone of one grade or class (template 317). The grades and
// classes window fills it from a row; the codes cannot be changed, each list holding only the row's code.
#include "core/ui/ListCtrlCl.h"
#include "platform/ui/dialog.h"

class CDlgInfoModify : public platform::CDialog {
 public:
  static constexpr int kTemplateId = 317;
  enum ControlId : int {
    IDC_GRADENAME = 1019,
    IDC_ADDR = 1020,
    IDC_LINKMAN = 1021,
    IDC_LINKTEL = 1022,
    IDC_GRADECODE = 1023,
    IDC_CLASSCODE = 1024,
    IDC_CLASSNAME = 1025,
  };

  explicit CDlgInfoModify(QWidget* parent = nullptr);

  // The row's cells (keys as the grades and classes list has them) and its kind: a class row's grade name,
  // or a grade row's class code and name, cannot be edited.
  void Fill(const RowMap& row, bool classRow);
  // "提交": the record of the row's code updated; a change of no row is reported as failed.
  void SubmitGradeOrClass();

 private:
  bool m_bClassRow = false;
};
