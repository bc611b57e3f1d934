#pragma once
// The card windows as the card dialogs and the pickers see them: the parent card window and the staff card
// window each implement their side, and the dialogs and pickers reach them through nothing else. They find the
// window as the active view of the main frame's active child:
//   if (auto* window = ActiveCardWindow<ParentCardWindow>()) ...
// and send it the picked label as a message to its window (platform::CWnd).
#include <QString>

#include "core/TovraneApp.h"
#include "core/ui/MainWnd.h"
#include "platform/ui/window.h"

// Sent by the pickers to the card window in mode "查询": wParam a const QString* with the picked label
// "%s(%s)" (the name, then the number in parentheses), lParam 0.
constexpr platform::UINT WM_FAMILYVIEW_STUDENT_PICKED = platform::WM_USER + 0x6A;
constexpr platform::UINT WM_TCARDVIEW_TEACHER_PICKED = platform::WM_USER + 0x73;

// What both card windows offer.
class CardWindow {
 public:
  // The window's mode m_strMode: "添加" before an issue, "修改" before a change, "查询" after opening its own
  // picker; the dialogs read it at each submit and the pickers at each pick.
  virtual QString CardWindowMode() const = 0;
  // The holder condition of the list query (the student number of a parent card, the job number of a staff
  // card); an empty number is no condition. The dialogs set it for one refresh and empty it again.
  virtual void SetHolderCondition(const QString& number) = 0;
  // Refills the window's list (QueryParentCards, QueryTeacherCards).
  virtual void QueryCardList() = 0;

 protected:
  ~CardWindow() = default;
};

// The parent card window (CFamilyMngView): m_strStuNoCond is its holder condition; it handles
// WM_FAMILYVIEW_STUDENT_PICKED.
class ParentCardWindow : public CardWindow {
 protected:
  ~ParentCardWindow() = default;
};

// The staff card window (CTeCherCardMngView): m_strWkNoCond is its holder condition; it handles
// WM_TCARDVIEW_TEACHER_PICKED.
class StaffCardWindow : public CardWindow {
 protected:
  ~StaffCardWindow() = default;
};

// The active view when it implements `Side`, else nullptr.
template <class Side>
Side* ActiveCardWindow() {
  return theApp.m_pMainWnd ? theApp.m_pMainWnd->ActiveViewOf<Side>() : nullptr;
}

// The window of a card window, to send it messages.
inline platform::CWnd* CardWindowWnd(CardWindow* window) { return dynamic_cast<platform::CWnd*>(window); }
