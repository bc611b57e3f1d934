#pragma once
// The grades and classes window (template 366, "班级管理"): lists either every grade or the classes of one
// grade, as its two filters choose; deletes and modifies the record of a row, adds grades and classes, and
// exports "班级报表". Each row keeps its record's SNo as item data (the sort moves it with the row); its kind is
// that of the query that listed it.
#include <QMap>

#include "core/ui/RecordView.h"

// Sent by the view to itself when it opens and by the add dialog after every submit: fills the grade filter;
// returns 1.
constexpr platform::UINT WM_CLASSVIEW_FILL_GRADES = platform::WM_USER + 0x67;

class CClassMngView : public records::CRecordView {
 public:
  static constexpr int kTemplateId = 366;
  static constexpr char kGradeQuery[] = "select * from grade";
  enum ControlId : int {
    IDC_LIST = 1001,
    IDC_QUERY = 1002,
    IDC_ADD = 1003,
    IDC_DELETE = 1004,
    IDC_GRADE = 1005,
    IDC_GRADE_LABEL = 1006,
    IDC_CLASS = 1008,
    IDC_CLASS_LABEL = 1009,
    IDC_MODIFY = 1010,
    IDC_EXPORT = 1011,
  };
  enum class RowKind { Grade, Class };

  explicit CClassMngView(QWidget* parent = nullptr);

  void QueryGradesOrClasses() { Query(); }
  void DeleteGradeOrClass() { Delete(); }
  void ModifyGradeOrClass() { Modify(); }
  void AddGradeOrClass() { Add(); }
  void ExportClassReport() { Export(); }

  // The kind of the rows listed now.
  RowKind ListedKind() const { return m_listedKind; }
  QString GradeQuery() const { return m_strGradeQuery; }
  records::Condition ClassCondition() const { return m_strClassCond; }

 protected:
  void OnFiltersReady() override;
  QString QueryStatement(AdoValues& values) override;
  void FillRow(int row, const AdoRecordsetPtr& rs) override;
  records::RowDelete PrepareDelete(int row) override;
  void OnAdd() override;
  void OnModify(const RowMap& row) override;

 private:
  void FillGradeCombo();
  void OnGradeChanged();
  void OnClassChanged();
  void SetClassCondition();

  QString m_strGradeText;
  QString m_strClassText;
  QMap<QString, QString> m_mapClassCodes;  // class name to code, of every class ever loaded; never emptied
  QString m_strGradeQuery;                 // the grades are listed next while it is set
  records::Condition m_strClassCond;       // else the classes of this condition
  RowKind m_listedKind = RowKind::Grade;
};
