#pragma once
// The student picker (323) and the staff picker (328): a tree of grades, their classes and the people of each
// class, filled once on the shared connection; "选择" hands the pressed person's label "%s(%s)" (the name, then
// the number in parentheses) to whoever opened the picker:
//   - a card dialog (its "..."): the label goes back to that dialog with its set-person message;
//   - the card window (its own "...", which then sets its mode "查询"): the label goes to the window with its
//     picked-label message, when it is still the active view and in mode "查询".
// Only the opener gets the pick. The two pickers are one class with a table of their differences. A picker is
// parented to the main frame and deleted once hidden; every "..." opens a new one.
#include <QIcon>
#include <QPointer>

#include "platform/ado/adoconn.h"
#include "platform/ui/dialog.h"

class CardWindow;
class CXTreeCtrl;

struct PickerKind {
  int dialogId;
  int treeId;
  const char* title;             // null: the template's caption
  const char* noPickText;        // "选择" without a pressed person
  const char* pickMode;          // m_strPickMode of a picker a card dialog opened
  platform::UINT dialogMessage;  // to the card dialog: wParam the label, lParam 0
  platform::UINT windowMessage;  // to the card window: wParam the label, lParam 0
  CardWindow* (*activeWindow)();
  bool hideWithoutRoute;  // a pick no route takes hides the picker (else it stays open, label kept)
  // The fill.
  const char* classesOfGrade;  // the classes under a grade item, given the grade's name
  const char* peopleOfClass;   // the people under a class item, given the class's code: columns number, name
  bool leaveOutEmpty;          // grades without name and classes without code are left out; codes and labels trimmed
};

class CDlgPersonSel : public platform::CDialog {
 public:
  // A new picker of class `Picker`, shown and centred; `opener` is the card dialog that opened it, or nullptr
  // for the card window. Nullptr when its template cannot be built.
  template <class Picker>
  static Picker* Open(platform::CWnd* opener) {
    auto* picker = new Picker;
    if (!picker->Create()) {
      delete picker;
      return nullptr;
    }
    picker->Show(opener);
    return picker;
  }

  CXTreeCtrl* Tree() const;
  // "选择".
  void OnSelect();

  QString m_strPickMode;  // the kind's pick mode when a card dialog opened the picker, else empty

 protected:
  explicit CDlgPersonSel(const PickerKind& kind);
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

 private:
  void Show(platform::CWnd* opener);
  void FillTree(ADOConn& db);
  void HandOver();

  const PickerKind& m_kind;
  QIcon m_itemImages;  // image 0, and image 1 when selected
  QPointer<QObject> m_pOpener;
  platform::CWnd* m_pOpenerWnd = nullptr;  // valid while m_pOpener is
};

class CDlgStuSel : public CDlgPersonSel {
 public:
  static const PickerKind kKind;
  CDlgStuSel() : CDlgPersonSel(kKind) {}
};

class CDlgTCherSel : public CDlgPersonSel {
 public:
  static const PickerKind kKind;
  CDlgTCherSel() : CDlgPersonSel(kKind) {}
};
