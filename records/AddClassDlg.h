#pragma once
// Adds one grade or one class (template 313) with codes from the pool of grade and class codes (EduCode),
// which it also keeps: "+" makes the next code, "-" removes one. After every submit it has the active view
// refill its grade filter (only the grades and classes window does).
#include <optional>

#include "platform/ado/adoconn.h"
#include "platform/ui/dialog.h"

class CAddClassDlg : public platform::CDialog {
 public:
  static constexpr int kTemplateId = 313;
  enum ControlId : int {
    IDC_NAME = 1010,
    IDC_GRADE_RADIO = 1011,
    IDC_CLASS_RADIO = 1012,
    IDC_ADDR = 1014,
    IDC_LINKMAN = 1015,
    IDC_CLASSCODE = 1018,
    IDC_ADD_GRADECODE = 1091,
    IDC_GRADECODE = 10170,
    IDC_LINKTEL = 10160,
    IDC_DELETE_GRADECODE = 10920,
    IDC_ADD_CLASSCODE = 10930,
    IDC_DELETE_CLASSCODE = 10940,
  };

  explicit CAddClassDlg(QWidget* parent = nullptr);

  void OnGradeRadio();
  void OnClassRadio();
  void OnGradeCodeChanged();
  void OnClassCodeChanged();
  void AddGradeCode();
  void DeleteGradeCode();
  void AddClassCode();
  void DeleteClassCode();
  // "提交".
  void InsertGradeOrClass();

  bool AddsGrade() const { return m_bAddGrade; }
  bool ClassMode() const { return m_bClassMode; }

 protected:
  bool OnInitDialog() override;

 private:
  // Fills a code list with "请选择" (none selected) and the codes of `statement`; a failing statement leaves the
  // list as it was (the database's text has been shown).
  void FillCodeList(int id, const QString& statement, const AdoValues& values = {});
  // The next number of a "+": the scratch copy of the pool made by `copy` (after the old one is dropped), then
  // the number after the highest code that `codes` reads from it, by number ("100" is above "99"). Nothing
  // when making the copy or reading it failed (the database's text has been shown).
  static std::optional<int> NextNumber(const QString& copy, const QString& codes, const AdoValues& values,
                                       int prefixLength);
  // True when the code is a chosen one, not empty or "请选择".
  static bool IsCode(const QString& code);
  bool CodeInUse(const QString& table, const QString& column, const QString& code);

  bool m_bAddGrade = false;
  bool m_bClassMode = false;
  QString m_strGradeCode;
  QString m_strClassCode;
};
