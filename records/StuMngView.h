#pragma once
// The students window (template 365, "学生管理"): the students of Tab_StudentInfo with their grade and class
// names, filtered by grade, class, status, number and name; deletes by student number, exports "学生报表", and
// opens the student record dialog to add, modify and show one student.
#include <QPointer>

#include "core/ui/RecordView.h"
#include "records/DlgAddStu.h"

// The view sends itself this after its first update: fills the grade and class filters; returns 1.
constexpr platform::UINT WM_STUVIEW_FILL_GRADES = platform::WM_USER + 0x66;

class CStuMngView : public records::CRecordView {
 public:
  static constexpr int kTemplateId = 365;
  enum ControlId : int {
    IDC_LIST = 2001,
    IDC_ADD = 2002,
    IDC_QUERY = 2003,
    IDC_GRADE = 2005,
    IDC_CLASS = 2007,
    IDC_STUNO = 2008,
    IDC_STUNAME = 2011,
    IDC_MODIFY = 2012,
    IDC_DELETE = 2013,
    IDC_STATUS = 2014,
    IDC_EXPORT = 2015,
  };

  explicit CStuMngView(QWidget* parent = nullptr);

  void QueryStudents() { Query(); }
  void ModifyStudent() { Modify(); }
  void AddStudent() { Add(); }
  void DeleteStudent() { Delete(); }
  void ExportStudentReport() { Export(); }
  void ShowRowDetails(const RowMap& row) { OnShowDetails(row); }

  CDlgAddStu* ModifyDialog() const { return m_pDlgModify; }
  CDlgAddStu* DetailsDialog() const { return m_pDlgDetails; }

 protected:
  void OnFiltersReady() override;
  void OnAdd() override;
  void OnModify(const RowMap& row) override;
  void OnShowDetails(const RowMap& row) override;

 private:
  QPointer<CDlgAddStu> m_pDlgModify;
  QPointer<CDlgAddStu> m_pDlgDetails;
};
