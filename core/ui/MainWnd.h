#pragma once
// theApp.m_pMainWnd as the windows see it: the station's one top-level window, the parent of their dialogs,
// whose active view (the view of its current child frame) is the view that the dialogs test. The start-up builds
// the main frame (CMainFrame, MainFrm.h, which only the composition root includes) and installs it there.
//
//   theApp.m_pMainWnd->GetActiveView()                      the view of the current child (or nullptr)
//   theApp.m_pMainWnd->ActiveViewOf<CTovraneView>()         the same when it is of that class
//   if (auto* view = theApp.m_pMainWnd->ActiveViewOf<platform::CWnd>()) view->SendMessage(WM_..., w, l);
// The current child stays current while another top-level window (a station dialog) has the focus.
#include <QMainWindow>
#include <QMap>
#include <QString>
#include <QStringList>

#include "platform/ui/window.h"

class CMainWnd : public QMainWindow, public platform::CWnd {
 public:
  CMainWnd() : platform::CWnd(this) {}

  virtual QWidget* GetActiveView() const = 0;
  template <class View>
  View* ActiveViewOf() const {
    return dynamic_cast<View*>(GetActiveView());
  }
};

// The context menus that the start-up registers (PreLoadState), by name: their item texts.
const QMap<QString, QStringList>& RegisteredContextMenus();
