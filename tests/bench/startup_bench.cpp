// Start-up to the event loop, in a process of its own each time: the station started as its main starts it,
// on an empty database and on the full one of tests/bench/benchdb.h, beside a bare Qt window (a process that
// shows one widget). Both children are this program run again; the time runs from the fork to the child's
// first turn of its event loop. The station's figure includes the splash's minimum time on screen, given as
// the counter splash_s.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cloud/PlatformWebService.h"
#include "core/ui/SplashWindow.h"
#include "core/SuperLog.h"
#include "core/TovraneApp.h"
#include "platform/appfolder.h"
#include "platform/translations.h"
#include "platform/msgbox.h"
#include "platform/ui/qtbox.h"
#include "tests/bench/benchdb.h"

namespace {

constexpr int kReadyFd = 3;  // where a child tells that it has reached its event loop
constexpr char kChildArg[] = "--startup-child";

void TellAtEventLoop() {
  QTimer::singleShot(0, [] {
    (void)!::write(kReadyFd, "1", 1);
    QCoreApplication::quit();
  });
}

// The station's start-up and exit in main's order, with the program folder given and every box answered
// (nobody is at the screen); the single-instance lock is left out, so that runs never wait on each other.
int StationChild(int argc, char** argv, const char* folder) {
  platform::SetAppFolderForTests(QString::fromUtf8(folder));
  QApplication app(argc, argv);
  platform::InstallQtBoxes();
  QApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
  platform::LoadQtChineseTranslations(app);
  platform::AnswerBoxesUnattended();
  theApp.Create();
  SuperLog::Start();
  CreatePlatformProxies();
  if (theApp.InitInstance()) {
    TellAtEventLoop();
    QApplication::exec();
  }
  const int code = theApp.ExitInstance();
  DestroyPlatformProxies();
  SuperLog::Stop();
  theApp.Destroy();
  return code;
}

int BareWindowChild(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.resize(800, 600);
  window.show();
  TellAtEventLoop();
  return QApplication::exec();
}

// Runs this program again as `mode` ("station" or "bare") and times it up to its event loop.
void MeasureStart(benchmark::State& state, const char* mode, const QString& folder) {
  const std::string self = "/proc/self/exe", folderArg = folder.toStdString();
  for (auto _ : state) {
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) {
      state.SkipWithError("no pipe");
      break;
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
      ::dup2(ready[1], kReadyFd);  // the copy is kept open across exec
      ::execl(self.c_str(), self.c_str(), kChildArg, mode, folderArg.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(ready[1]);
    char byte = 0;
    const bool reached = child > 0 && ::read(ready[0], &byte, 1) == 1;
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    ::close(ready[0]);
    int status = 0;
    if (child > 0) ::waitpid(child, &status, 0);
    if (!reached) {
      state.SkipWithError("the child ended before its event loop");
      break;
    }
  }
}

void BM_Station(benchmark::State& state, QString (*folder)()) {
  MeasureStart(state, "station", folder());
  state.counters["splash_s"] = CSplashWindow::kMinimumShownMs / 1000.0;
}
void BM_BareWindow(benchmark::State& state) { MeasureStart(state, "bare", QString()); }

BENCHMARK_CAPTURE(BM_Station, empty, &benchdb::EmptyFolder)
    ->Name("start-up to the event loop, empty database/ours")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareWindow)
    ->Name("start-up to the event loop, empty database/bare Qt window")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Station, full, &benchdb::FullFolder)
    ->Name("start-up to the event loop, 1,000,000 history rows/ours")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareWindow)
    ->Name("start-up to the event loop, 1,000,000 history rows/bare Qt window")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (argc == 4 && std::strcmp(argv[1], kChildArg) == 0) {
    int childArgc = 1;  // Qt sees the program's name only
    return std::strcmp(argv[2], "station") == 0 ? StationChild(childArgc, argv, argv[3])
                                                : BareWindowChild(childArgc, argv);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
