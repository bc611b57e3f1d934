#pragma once
// CFormView: a window built from a dialog template that lives inside another window (a module's view in its
// child frame) rather than as a dialog of its own. Controls, messages and timers are CWnd's.
//
//   class CTovraneView : public platform::CFormView {
//    public:
//     explicit CTovraneView(QWidget* parent) : CFormView(360, parent) { MapControl(...); }
//    protected:
//     void OnInitialUpdate() override { ... }   // the controls exist here
//   };
//   auto* view = new CTovraneView(frame); view->Create();
//
// A form is never laid out smaller than its template: its minimum size. The window that holds a view puts it into
// FormScroller, so that a window narrower or lower than that scrolls instead of letting controls cover one
// another, and a larger one gives the view all its room.
#include <QWidget>
#include <optional>

#include "platform/ui/window.h"

namespace platform {

class CFormView : public QWidget, public CWnd {
 public:
  explicit CFormView(int templateId, QWidget* parent = nullptr);
  CFormView(const DialogTemplate& t, QWidget* parent = nullptr);
  // Builds the controls and runs OnInitialUpdate once; false when the template could not be built.
  bool Create();

 protected:
  virtual void OnInitialUpdate() {}

 private:
  std::optional<DialogTemplate> template_;
  bool built_ = false;
};

// A scroll area without a frame of its own that holds `view` (which it takes) at the area's size, but never below
// the view's minimum size: scroll bars show the rest.
QWidget* FormScroller(QWidget* view);

}  // namespace platform
