// openwindow: starts the station from its program folder, as Kelvanu does (its database, devices and services),
// and opens one of the windows that the ribbon keeps disabled, so that a person can try it by hand.
//
//   openwindow NAME
//
// The window opens as its command would once enabled: a module window asks for the platform login first, as
// every module command does, and so does the password change, which changes the password of the login's
// account. Closing the main window, or one SIGINT or SIGTERM, ends the station in order, as Kelvanu does. Only
// one station runs at a time.
#include <QApplication>
#include <cstdio>
#include <functional>

#include "core/ui/DocTemplates.h"
#include "core/ui/MainFrm.h"
#include "core/ui/StationProcess.h"
#include "core/TovraneApp.h"
#include "platform/single_instance.h"
#include "platform/stop_signals.h"
#include "records/DlgOperator.h"

namespace {

// Opens the window of a module command behind its login; false when it did not open (the login was cancelled).
bool OpenModule(int commandId) {
  theApp.OpenModuleCommand(commandId);
  for (const ModuleCommand& command : kModuleCommands)
    if (command.commandId == commandId) return (theApp.*command.member)->GetFirstDoc() != nullptr;
  return false;
}

// Opens a dialog of the main frame's by its command handler; false when none came up.
template <class Dialog>
bool OpenFrameDialog(void (CMainFrame::*open)()) {
  (static_cast<CMainFrame*>(theApp.m_pMainWnd)->*open)();
  for (QWidget* child : theApp.m_pMainWnd->findChildren<QWidget*>())
    if (dynamic_cast<Dialog*>(child)) return true;
  return false;
}

struct Window {
  const char* name;
  const char* what;
  std::function<bool()> open;  // runs once the main frame is shown
};
const Window kWindows[] = {
    {"broadcast", "the class broadcast relay panel (command 60001)", [] { return OpenModule(60001); }},
    {"cardreport", "the card registrations report (command 32793)", [] { return OpenModule(32793); }},
    {"operators", "the operator accounts dialog (command 32794)",
     [] { return OpenFrameDialog<CDlgOperator>(&CMainFrame::OnOperatorManage); }},
    {"password", "the operator password change dialog (command 32795)",
     [] { return theApp.LogIn() && OpenFrameDialog<CDlgModPwd>(&CMainFrame::OnModifyPassword); }},
};

int Usage(const char* problem) {
  std::fprintf(stderr, "openwindow: %s\nusage: openwindow NAME, where NAME is one of\n", problem);
  for (const Window& w : kWindows) std::fprintf(stderr, "  %-12s %s\n", w.name, w.what);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return Usage(argc < 2 ? "name the window to open" : "open one window at a time");
  const Window* window = nullptr;
  for (const Window& w : kWindows)
    if (QByteArray(argv[1]) == w.name) window = &w;
  if (!window) return Usage(QByteArray("there is no window named '" + QByteArray(argv[1]) + "'").constData());

  const auto instance = platform::SingleInstanceLock::Acquire(QString::fromLatin1(kApplicationTitle));
  if (!instance) {
    std::fprintf(stderr, "openwindow: the station is running already; close it first\n");
    return 1;
  }
  stationprocess::PrepareProcess();
  QApplication app(argc, argv);
  bool opened = false;
  const int code = stationprocess::Run(app, [window, &opened] {
    opened = window->open();
    if (opened || platform::StopRequested()) return;  // a stop asked for meanwhile (in the login) is no failure
    std::fprintf(stderr, "openwindow: %s was not opened\n", window->name);
    QCoreApplication::exit(1);
  });
  return opened || platform::StopRequested() ? code : 1;
}
