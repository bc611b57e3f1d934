#pragma once
// CWnd: what every window built from a template has, whatever Qt widget it is (a dialog, a form in a child
// frame): child controls found by id, messages sent and posted to its own handlers, timers, and handlers of
// control notifications by id. See dialog.h for how a dialog is defined.
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "platform/thread_queue.h"
#include "platform/ui/dlgtemplate.h"
#include "platform/msgbox.h"

class QTimer;
class QWidget;

namespace platform {

using UINT = unsigned;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using UINT_PTR = std::uintptr_t;

// Private messages are WM_USER + n (thread_queue.h, shared with thread messages); each user defines its own
// names beside the window that handles them.
constexpr int IDC_STATIC = -1;

// System messages that windows handle themselves (MapMessage).
constexpr UINT WM_SETTEXT = 0x000C;  // lParam: the new text (code page 936, zero-ended) or null
constexpr UINT WM_GETTEXT = 0x000D;  // wParam: buffer size in bytes, lParam: the buffer
constexpr UINT WM_CLOSE = 0x0010;

enum ShowCommand : int {
  SW_HIDE = 0,
  SW_SHOWNORMAL = 1,
  SW_SHOWMINIMIZED = 2,
  SW_SHOWMAXIMIZED = 3,
  SW_SHOW = 5,
  SW_MINIMIZE = 6,
  SW_RESTORE = 9
};

// Control notifications, named as the controls send them.
enum Notification {
  BN_CLICKED,          // push button, check box, radio button clicked (also IDOK/IDCANCEL from Enter/Escape)
  EN_CHANGE,           // edit text changed, also when the program sets it
  CBN_SELCHANGE,       // combo selection changed by the user
  CBN_EDITCHANGE,      // combo edit text changed by the user
  LBN_SELCHANGE,       // list box selection changed
  LBN_DBLCLK,          // list box item double-clicked
  TVN_SELCHANGED,      // tree selection changed
  NM_CLICK,            // list view / tree clicked
  NM_DBLCLK,           // list view / tree double-clicked
  NM_CUSTOMDRAW,       // slider drawn: its position changed or it was shown
  DTN_DATETIMECHANGE,  // date-time picker changed
};

class CWnd {
 public:
  explicit CWnd(QWidget* self);
  virtual ~CWnd();
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  QWidget* GetSafeWidget() const { return self_; }

  // Controls by id. GetDlgItem gives nullptr for an id the window does not have.
  QWidget* GetDlgItem(int id) const;
  template <class T>
  T* DlgItem(int id) const {
    return qobject_cast<T*>(GetDlgItem(id));
  }
  QString GetDlgItemText(int id) const;
  void SetDlgItemText(int id, const QString& text);
  int GetDlgItemInt(int id, bool* ok = nullptr) const;
  void EnableDlgItem(int id, bool enable = true);
  void ShowDlgItem(int id, bool show = true);
  void SetDlgItemReadOnly(int id, bool readOnly = true);
  void CheckDlgButton(int id, bool checked);  // unchecking a radio leaves its group with none checked
  bool IsDlgButtonChecked(int id) const;
  // Adds an entry to a combo box or list box, in sorted place when the control has the "sorted" style;
  // returns its index. `data` is the entry's item data (QComboBox::itemData / Qt::UserRole).
  int AddString(int id, const QString& text, const QVariant& data = QVariant());
  QRect GetDlgItemRect(int id) const;  // the control's rectangle in the window's pixels

  // The window itself.
  void SetWindowText(const QString& text);
  QString GetWindowText() const;
  void ShowWindow(int command);
  bool IsWindowVisible() const;
  void CenterWindow();  // over the parent window, or the screen without one
  void EnableWindow(bool enable = true);
  void BringWindowToTop();
  // Closes the window for good; PostNcDestroy follows, where a window that owns itself deletes itself.
  void DestroyWindow();

  // Messages. SendMessage runs the handler before it returns (from another thread it waits for the user-
  // interface thread to run it); PostMessage queues it for the window's thread and returns at once. A message
  // without a handler returns 0. Messages posted to a window that is destroyed meanwhile are dropped.
  using MessageHandler = std::function<LRESULT(WPARAM wParam, LPARAM lParam)>;
  void MapMessage(UINT message, MessageHandler handler);
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  bool PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

  // Control notifications: the handler runs when control `id` sends `code` (ON_BN_CLICKED(id, f) is
  // MapControl(id, BN_CLICKED, f)).
  void MapControl(int id, Notification code, std::function<void()> handler);

  // Timers: OnTimer(id) runs on the window's thread every `elapseMs`; setting an id again restarts it.
  UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs);
  bool KillTimer(UINT_PTR id);

 protected:
  virtual void OnTimer(UINT_PTR id) {}
  // A command from a control or a key (BN_CLICKED of `id`): runs the mapped handler; returns whether one ran.
  virtual bool OnCommand(int id);
  virtual void PostNcDestroy() {}

  // Creates the controls of `t` as children of the window and sizes the window to the template.
  bool BuildControls(const DialogTemplate& t);
  const DialogUnits& Units() const { return units_; }
  // Runs the handler mapped to `code` of control `id`; false when there is none.
  bool Notify(int id, Notification code);

 private:
  void Wire(QWidget* control, int id);

  QWidget* self_;
  DialogUnits units_;
  QHash<int, QWidget*> controls_;
  QHash<UINT, MessageHandler> messages_;
  std::map<std::pair<int, int>, std::function<void()>> notifications_;
  struct TimerDeleter {
    void operator()(QTimer* timer) const;
  };
  std::map<UINT_PTR, std::unique_ptr<QTimer, TimerDeleter>> timers_;
  QList<QMetaObject::Connection> connections_;
  QList<QPointer<QObject>> watchers_;
  // Expires with the window: messages queued for it check this before they run. Its value means nothing.
  std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

}  // namespace platform
