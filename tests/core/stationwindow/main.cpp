// The station with one window open as a person would have opened it, for the tests of its stop by signal: the
// run of Kelvanu's own main (stationprocess::Run), from the program folder that it is copied into.
//
//   stationwindow NAME     NAME: handover, attendance, record, login, box
//
// Prints "open NAME" on standard output once the window is open. The module windows take the platform login
// as done; "login" is the login dialog of the first module command itself.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <functional>

#include "cloud/ui/DlgLogin.h"
#include "core/ui/MainFrm.h"
#include "core/ui/StationProcess.h"
#include "core/TovraneApp.h"
#include "platform/single_instance.h"
#include "platform/msgbox.h"
#include "records/DlgAddStu.h"
#include "records/StuMngView.h"
#include "station/ui/DlgSafeConnect.h"
#include "station/ui/DlgTCherKQin.h"
#include "station/ui/TeCherKQMngView.h"
#include "station/ui/TovraneView.h"

namespace {

// Opens a module window after a login taken as done and clicks a button of it.
void ClickInModule(int commandId, int buttonId) {
  theApp.m_bLoggedIn = TRUE;
  theApp.OpenModuleCommand(commandId);
  if (auto* view = theApp.m_pMainWnd->ActiveViewOf<platform::CWnd>())
    if (auto* button = view->DlgItem<QPushButton>(buttonId)) button->click();
}

template <class Window>
bool ShownWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (dynamic_cast<Window*>(w) && w->isVisible()) return true;
  return false;
}

template <class Window>
bool ModalWindow() {
  return dynamic_cast<Window*>(QApplication::activeModalWidget()) != nullptr;
}

struct Window {
  const char* name;
  std::function<void()> open;  // may wait in a modal loop
  std::function<bool()> isOpen;
};
const Window kWindows[] = {
    {"handover", [] { ClickInModule(32789, CTovraneView::IDC_START); }, ShownWindow<CDlgSafeConnect>},
    {"attendance", [] { ClickInModule(32790, CTeCherKQMngView::IDC_START); }, ShownWindow<CDlgTCherKQin>},
    {"record", [] { ClickInModule(32783, CStuMngView::IDC_ADD); }, ShownWindow<CDlgAddStu>},
    {"login", [] { theApp.OpenModuleCommand(32789); }, ModalWindow<CDlgLogin>},
    {"box",
     [] { platform::MessageBox(theApp.m_pMainWnd, QStringLiteral("确认要删除？"), QString(), platform::MB_YESNO); },
     ModalWindow<QMessageBox>},
};

}  // namespace

int main(int argc, char** argv) {
  const Window* window = nullptr;
  for (const Window& w : kWindows)
    if (argc == 2 && QByteArray(argv[1]) == w.name) window = &w;
  if (!window) return 2;
  const auto instance = platform::SingleInstanceLock::Acquire(QString::fromLatin1(kApplicationTitle));
  if (!instance) return 1;
  stationprocess::PrepareProcess();
  QApplication app(argc, argv);
  return stationprocess::Run(app, [window] {
    // Told from the event loop: inside the modal loop of a window that waits in it.
    QTimer::singleShot(0, [window] {
      std::printf("%s %s\n", window->isOpen() ? "open" : "not open", window->name);
      std::fflush(stdout);
    });
    window->open();
  });
}
