#pragma once
// The two card windows, one description each on the record view with a table of their differences:
//   - the parent cards window (template 362, "家长配卡"): the parents of Tab_FamilyInfo with their child, the
//     child's grade and class, filtered by student number and name (exact); issues and changes parent cards in
//     the parent card dialog, picks a child in the student picker;
//   - the staff cards window (template 370, "教师配卡"): the bindings of Tab_TCherCardInfo with their staff
//     member, grade and class, filtered by job number and name (LIKE, the pattern as typed); issues and changes
//     staff cards in the staff card dialog, picks a staff member in the staff picker.
// Both export "班级报表". The dialogs and pickers reach a window only through its card window side.
#include <QPointer>

#include "core/ui/RecordView.h"
#include "station/ui/CardDialog.h"
#include "station/ui/CardWindow.h"
#include "station/ui/DlgFamilyInfo.h"
#include "station/ui/DlgTCherCardInfo.h"
#include "station/ui/PersonPicker.h"

// What differs between the two windows besides their descriptions.
struct CardMngKind {
  const records::RecordDescription& description;
  int holderFilter;  // the number filter the dialogs' refresh sets for one query
  int nameFilter;
  int pickButton;
  platform::UINT pickedMessage;
  const char* issueTitle;
  const char* changeTitle;     // the title of a change
  const char* newChangeTitle;  // the title of a change that makes the dialog (null: changeTitle)
};

template <class Side, class Dialog, class Picker>
class CCardWindowView : public records::CRecordView, public Side {
 public:
  // CardWindow.
  QString CardWindowMode() const override { return m_strMode; }
  void SetHolderCondition(const QString& number) override { SetEditCondition(m_kind.holderFilter, number); }
  void QueryCardList() override { Query(); }

  void PickPerson();
  // The picked label "%s(%s)" into the number and name filters, whose change handlers set the conditions; the
  // list is queried at the next "查询".
  void OnPersonPicked(const QString& label);

  Dialog* CardDialog() const { return m_dialog.get(); }
  Dialog* DetailsDialog() const { return m_details.get(); }
  Picker* LastPicker() const { return m_pPicker.data(); }

 protected:
  CCardWindowView(const CardMngKind& kind, QWidget* parent);
  bool AddAllowed() override;
  void OnAdd() override;
  void OnModify(const RowMap& row) override;
  void OnShowDetails(const RowMap& row) override;

  const CardMngKind& m_kind;
  CardDialogHold<Dialog> m_dialog;   // the dialog made last, shown again by a change
  CardDialogHold<Dialog> m_details;  // the details dialog, made by the first details request
  QPointer<Picker> m_pPicker;
};

class CFamilyMngView : public CCardWindowView<ParentCardWindow, CDlgFamilyInfo, CDlgStuSel> {
 public:
  static constexpr int kTemplateId = 362;
  enum ControlId : int {
    IDC_LIST = 4001,
    IDC_QUERY = 4002,
    IDC_ISSUE = 4003,
    IDC_DELETE = 4004,
    IDC_MODIFY = 4005,
    IDC_STUNO = 4007,
    IDC_PICK = 4008,
    IDC_STUNAME = 4010,
    IDC_EXPORT = 4011,
  };
  explicit CFamilyMngView(QWidget* parent = nullptr);

  void QueryParentCards() { Query(); }
  void IssueParentCard() { Add(); }
  void ModifyParentCard() { Modify(); }
  void PickStudent() { PickPerson(); }
  void DeleteParentCard() { Delete(); }
  void ShowRowDetails(const RowMap& row) { OnShowDetails(row); }

 protected:
  void FillRow(int row, const AdoRecordsetPtr& rs) override;
  records::RowDelete PrepareDelete(int row) override;
};

class CTeCherCardMngView : public CCardWindowView<StaffCardWindow, CDlgTCherCardInfo, CDlgTCherSel> {
 public:
  static constexpr int kTemplateId = 370;
  enum ControlId : int {
    IDC_LIST = 6001,
    IDC_QUERY = 6002,
    IDC_ISSUE = 6003,
    IDC_DELETE = 6004,
    IDC_MODIFY = 6005,
    IDC_WKNO = 6007,
    IDC_PICK = 6008,
    IDC_WKNAME = 6010,
    IDC_EXPORT = 6011,
  };
  explicit CTeCherCardMngView(QWidget* parent = nullptr);

  void QueryTeacherCards() { Query(); }
  void IssueTeacherCard() { Add(); }
  void ChangeTeacherCard() { Modify(); }
  void PickTeacher() { PickPerson(); }
  void DeleteTeacherCard() { Delete(); }
  void ShowRowDetails(const RowMap& row) { OnShowDetails(row); }

 protected:
  records::RowDelete PrepareDelete(int row) override;
};
