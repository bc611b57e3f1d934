#pragma once
// The student record dialog (template 320): adds a student, modifies one or shows one read-only, with the
// photograph. Opened by the students window, which sets the presentation and the purpose.
#include "records/RecordDialog.h"

// wParam: the RowMap of a students list row; returns 1 after loading, 0 when the row could not be read.
constexpr platform::UINT WM_STUDLG_LOAD_ROW = platform::WM_USER + 0x65;
// Draws the photograph into its frame; returns 1.
constexpr platform::UINT WM_STUDLG_DRAW_PHOTO = platform::WM_USER + 0x6D;

class CDlgAddStu : public records::CRecordDialog {
 public:
  static constexpr int kTemplateId = 320;
  enum ControlId : int {
    IDC_CLASS = 1006,
    IDC_STUNO = 1029,
    IDC_NAME = 1030,
    IDC_BIRTH = 1032,
    IDC_AGE = 1033,
    IDC_START = 1034,
    IDC_SEX = 1038,
    IDC_ADDR = 1039,
    IDC_GRADE = 1040,
    IDC_REMARK = 1042,
    IDC_STATUS = 1062,
    IDC_TEL = 10430,
  };

  explicit CDlgAddStu(QWidget* parent = nullptr);

  QString BirthDate() const { return m_strBirthDate; }
  QString StartDate() const { return m_strStartDate; }
  QString GraduationDate() const { return m_strGradTime; }

 protected:
  bool OnInitDialog() override;
  records::CRecordView* ServedView() const override;
  QString FillFromRow(const RowMap& row) override;
  bool AddRecord(const QString& gradeCode, const QString& classCode) override;
  bool ModifyRecord(const QString& gradeCode, const QString& classCode) override;

 private:
  void OnStartDateChanged();
  void OnBirthDateChanged();
  void OnStatusChanged();
  // The fields of an add or a modify, in their order.
  records::RecordFields Fields(bool adding, const QString& gradeCode, const QString& classCode);

  QString m_strBirthDate, m_strStartDate, m_strGradTime;
};
