#pragma once
// The staff record dialog (template 321): adds a staff member, modifies one or shows one read-only, with the
// photograph. Opened by the staff window, which sets the presentation and the purpose.
#include "records/RecordDialog.h"

// wParam: the RowMap of a staff list row; returns 1 after loading, 0 when the row could not be read.
constexpr platform::UINT WM_TEACHERDLG_LOAD_ROW = platform::WM_USER + 0x68;
// Draws the photograph into its frame; returns 1.
constexpr platform::UINT WM_TEACHERDLG_DRAW_PHOTO = platform::WM_USER + 0x6E;

class CDlgInfo : public records::CRecordDialog {
 public:
  static constexpr int kTemplateId = 321;
  enum ControlId : int {
    IDC_POLITICS = 1017,
    IDC_WKNO = 1041,
    IDC_NAME = 1042,
    IDC_AGE = 1043,
    IDC_SEX = 1044,
    IDC_JOB = 1045,
    IDC_GRADE = 1046,
    IDC_CLASS = 1047,
    IDC_TITLE = 1048,
    IDC_IDCARD = 1049,
    IDC_TEL = 10160,
    IDC_REMARK = 10520,
  };

  explicit CDlgInfo(QWidget* parent = nullptr);

 protected:
  bool OnInitDialog() override;
  records::CRecordView* ServedView() const override;
  QString FillFromRow(const RowMap& row) override;
  bool AddRecord(const QString& gradeCode, const QString& classCode) override;
  bool ModifyRecord(const QString& gradeCode, const QString& classCode) override;

 private:
  // The thirteen fields of both paths, in their order, empty texts as empty texts.
  records::RecordFields Fields(const QString& gradeCode, const QString& classCode) const;
};
