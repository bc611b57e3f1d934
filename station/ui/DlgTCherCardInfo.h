#pragma once
// The staff card dialog (327): binds a card to a staff member ("教师配卡"), moves the binding to a new card
// ("换卡", or "修改" when shown again), or shows one binding ("详细信息"). While open for issue or change it reads
// the reader every second; the submit acts for the staff card window that is the active view (CardWindow.h),
// and ends the dialog silently when there is none or its mode is neither "添加" nor "修改".
#include <QPointer>

#include "station/ui/CardDialog.h"

class CDlgTCherSel;

constexpr platform::UINT WM_TCARDDLG_DRAW_PHOTO = platform::WM_USER + 0x72;
// wParam a const QString*: with lParam a const QString* "WorkNo" a job number, with lParam 0 a tree label
// "%s(%s)" (the name, then the job number). The number is the staff card window's WM_TCARDVIEW_TEACHER_PICKED.
constexpr platform::UINT WM_TCARDDLG_SET_TEACHER = platform::WM_USER + 0x73;
// wParam a const RowMap* of the staff card list, lParam 0; returns 1.
constexpr platform::UINT WM_TCARDDLG_LOAD_ROW = platform::WM_USER + 0x74;

class CDlgTCherCardInfo : public CCardDialog {
 public:
  static constexpr int kDialogId = 327;
  static constexpr platform::UINT_PTR kReadTimer = 1;
  static constexpr int kChooseTeacher = 1070;
  static const CardDialogKind kKind;

  CDlgTCherCardInfo();

  void SubmitTeacherCard();
  void ChooseTeacher();
  // Takes over a row of the staff card list (keys "2" record number, "3" card, "4" job number).
  void LoadCardRow(const RowMap& row);
  // Shows the staff member `text` names: a job number when `byNumber`, else a tree label.
  void LoadTeacher(const QString& text, bool byNumber);

  const CPicture& TeacherPicture() const { return m_picTeacher; }
  CDlgTCherSel* LastTeacherPicker() const;

 protected:
  bool OnInitDialog() override;

 private:
  // The checks both submits share: the card and the job number given, the card free (a card in use is refused
  // with a message, a stopped or unknown one ends the dialog silently).
  bool CardIsFree(const QString& card);
  void IssueCard(const QString& card);
  void ChangeCard(const QString& card);
  void Exchange(bool save);
  void EndSilently() { EndReading(platform::IDOK); }

  CPicture m_picTeacher;
  QPointer<CDlgTCherSel> m_pDlgTCherSel;
  QString m_strTCherNo;
  QString m_strWkNo;
  QString m_strName, m_strSex, m_strYear, m_strAcaTitle, m_strPolitiStatus, m_strJob, m_strGradeName, m_strClassName,
      m_strTel, m_strIdCard, m_strRemark;
};
