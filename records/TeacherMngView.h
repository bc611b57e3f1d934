#pragma once
// The staff window (template 363, "教师管理"): the staff of Tab_TeacherInfo with their grade and class names,
// filtered by whole name and whole job number; deletes by job number, exports "教师报表", and opens the staff
// record dialog to add, modify and show one staff member.
#include <QPointer>

#include "core/ui/RecordView.h"
#include "records/DlgInfo.h"

class CTeacherMngView : public records::CRecordView {
 public:
  static constexpr int kTemplateId = 363;
  enum ControlId : int {
    IDC_LIST = 3001,
    IDC_WKNO = 3003,
    IDC_WKNAME = 3005,
    IDC_ADD = 3006,
    IDC_QUERY = 3007,
    IDC_MODIFY = 3008,
    IDC_DELETE = 3009,
    IDC_EXPORT = 3010,
  };

  explicit CTeacherMngView(QWidget* parent = nullptr);

  void QueryTeachers() { Query(); }
  void ModifyTeacher() { Modify(); }
  void AddTeacher() { Add(); }
  void DeleteTeacher() { Delete(); }
  void ExportTeacherReport() { Export(); }
  void ShowRowDetails(const RowMap& row) { OnShowDetails(row); }

  // The dialog of the latest add, or of the first modify when no add came after it.
  CDlgInfo* InfoDialog() const { return m_pDlgInfo; }
  CDlgInfo* DetailsDialog() const { return m_pDlgDetails; }

 protected:
  void OnAdd() override;
  void OnModify(const RowMap& row) override;
  void OnShowDetails(const RowMap& row) override;

 private:
  QPointer<CDlgInfo> m_pDlgInfo;
  QPointer<CDlgInfo> m_pDlgDetails;
};
