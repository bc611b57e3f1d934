#pragma once
// A main frame as start-up leaves it, in a scratch program folder with a per-user store of its own, and with
// every message box answered and recorded.
#include <QAction>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <algorithm>

#include "core/ui/DocTemplates.h"
#include "core/ui/MainFrm.h"
#include "core/TovraneApp.h"
#include "platform/registry.h"
#include "tests/testmain/testsupport.h"

namespace frametest {

class FrameRun : public testsupport::ScratchFolder {
 public:
  FrameRun() {
    platform::SetRegistryRootForTests(file("config"));
    theApp.m_strIniPath = file("Quorbel.ini");
    theApp.m_bEnableModules = TRUE;  // as start-up sets the flags
    theApp.m_bEnableAdminCmds = FALSE;
    theApp.m_bEnableDbConfig = FALSE;
    RegisterDocTemplates();
  }
  ~FrameRun() {
    closeFrame();
    theApp.m_bLoggedIn = FALSE;
    platform::SetRegistryRootForTests({});
  }
  CMainFrame* openFrame() {
    closeFrame();
    auto* frame = new CMainFrame;
    frame->LoadFrame();
    theApp.m_pMainWnd = frame;
    frame->ShowMaximized();
    return frame;
  }
  void closeFrame() { delete theApp.m_pMainWnd; }
  CMainFrame* frame() const { return static_cast<CMainFrame*>(theApp.m_pMainWnd); }
  QList<QMdiSubWindow*> windows() const { return frame()->MdiArea()->subWindowList(); }
  QStringList titles() const {
    QStringList out;
    for (QMdiSubWindow* w : windows()) out << w->windowTitle();
    return out;
  }
  bool enabled(int command) const {
    frame()->UpdateCommandUI();
    const QList<QAction*> actions = frame()->CommandActions(command);
    return !actions.isEmpty() && std::all_of(actions.begin(), actions.end(), [](QAction* a) { return a->isEnabled(); });
  }

  testsupport::BoxRecorder boxes;
};

}  // namespace frametest
