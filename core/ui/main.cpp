// Kelvanu: the station program. The process-wide objects are built here in their order and destroyed in reverse.
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>

#include "cloud/PlatformWebService.h"
#include "core/ui/StationProcess.h"
#include "core/TovraneApp.h"
#include "platform/single_instance.h"
#include "platform/msgbox.h"
#include "platform/ui/qtbox.h"

namespace {

int g_signalPipe[2] = {-1, -1};

void OnSignal(int sig) {
  const char byte = 1;
  (void)!write(g_signalPipe[1], &byte, 1);
  signal(sig, SIG_DFL);  // a second one ends the program at once, even while a box of the exit routine waits
}

// SIGINT and SIGTERM close the program in order, as closing the main window does: the exit routine runs and the
// log is written to its end; boxes from then on are logged instead of shown. A second signal ends the process at
// once.
void QuitOnSignals(QApplication& app) {
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0) return;
  auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
  QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
    char byte;
    (void)!read(g_signalPipe[0], &byte, 1);
    platform::AnswerBoxesUnattended();  // nobody may be at the screen: the exit routine must not wait on a box
    QCoreApplication::quit();
  });
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  // A second start ends here at once: no file, database, log or window is touched.
  const auto instance = platform::SingleInstanceLock::Acquire(QString::fromLatin1(kApplicationTitle));
  if (!instance) return 0;
  stationprocess::PrepareProcess();

  QApplication app(argc, argv);
  platform::InstallQtBoxes();
  stationprocess::SetUpApplication(app);
  QuitOnSignals(app);

  stationprocess::StartServices();
  CreatePlatformProxies();

  if (theApp.InitInstance()) QApplication::exec();
  const int code = theApp.ExitInstance();
  DestroyPlatformProxies();

  stationprocess::StopServices();
  return code;
}
