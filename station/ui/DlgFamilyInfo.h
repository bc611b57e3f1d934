#pragma once
// The parent card dialog (322): issues a card to a parent bound to a child ("家长配卡"), changes a parent and
// the parent's card ("信息修改"), or shows one parent ("详细信息"). While open for issue or change it reads the
// reader every second; the submit acts for the parent card window that is the active view (CardWindow.h).
#include <QPointer>

#include "station/ui/CardDialog.h"

class CDlgStuSel;

// wParam a const QString*: with lParam a const QString* "StuNo" a student number, with lParam 0 a tree label
// "%s(%s)" (the name, then the student number).
constexpr platform::UINT WM_FAMILYDLG_SET_STUDENT = platform::WM_USER + 0x69;
// wParam a const RowMap* of the parent card list, lParam 0; returns 1.
constexpr platform::UINT WM_FAMILYDLG_LOAD_ROW = platform::WM_USER + 0x6B;
constexpr platform::UINT WM_FAMILYDLG_DRAW_PHOTOS = platform::WM_USER + 0x6C;

class CDlgFamilyInfo : public CCardDialog {
 public:
  static constexpr int kDialogId = 322;
  static constexpr platform::UINT_PTR kReadTimer = 2;
  static const CardDialogKind kKind;

  CDlgFamilyInfo();

  void SubmitParentCard();
  void UploadParentPhoto();
  void ChooseStudent();
  // Takes over a row of the parent card list (keys "2" parent number, "3" card, "4" student number, "8" to
  // "12" the parent's texts).
  void LoadParentRow(const RowMap& row);
  // Shows the child `text` names: a student number when `byNumber`, else a tree label.
  void LoadStudent(const QString& text, bool byNumber);

  QByteArray ParentPhoto() const { return m_varParentPhoto; }
  const CPicture& ParentPicture() const { return m_picParent; }
  const CPicture& StudentPicture() const { return m_picStudent; }
  CDlgStuSel* LastStudentPicker() const;

 protected:
  bool OnInitDialog() override;

 private:
  // The required fields' checks, then the state of `card`; nothing after a message (or a failed query).
  std::optional<QString> CheckedCardStatus(const QString& card);
  void AddParent(const QString& card);
  void ModifyParent(const QString& card);
  // The parent's fields of the row, for an insert or an update.
  AdoValues ParentFields() const;
  void Succeeded(const QString& text);
  void Exchange(bool save);

  CPicture m_picParent;
  QByteArray m_varParentPhoto;  // what a submit stores
  CPicture m_picStudent;
  QByteArray m_varStudentPhoto;
  QPointer<CDlgStuSel> m_pDlgStuSel;
  QString m_strFamilyNo;
  QString m_strParentName, m_strChengHu, m_strCompany, m_strIdCard, m_strTel;
  QString m_strStuNo, m_strStuName, m_strGradeName, m_strClassName;
  QString m_strRemark;
};
