#include "platform/process.h"

#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <string>
#include <string_view>
#include <thread>

namespace platform {
namespace {

// Gone, or a zombie that only waits for its parent.
bool HasEnded(pid_t pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return true;
  const QByteArray line = stat.readAll();
  // In "12 (a) b) S 1" the last ')' ends the name, and the state letter stands two characters
  // after it.
  const qsizetype close = line.lastIndexOf(')');  // the command name may hold anything, ')' included
  return close < 0 || line.mid(close + 2, 1) == "Z" || line.mid(close + 2, 1) == "X";
}

}  // namespace

std::vector<pid_t> ProcessesByExecutable(const QString& path) {
  // The folder as the kernel names it; the file itself may be gone while an old copy of it still runs.
  const QFileInfo file(path);
  const QString folder = QFileInfo(file.path()).canonicalFilePath();
  if (folder.isEmpty()) return {};
  const std::string wanted = QFile::encodeName(folder + '/' + file.fileName()).toStdString();
  const std::string replaced = wanted + " (deleted)";  // how the kernel shows an executable replaced since
  std::vector<pid_t> found;
  const pid_t self = getpid();
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool numeric = false;
    const pid_t pid = pid_t(entry.toInt(&numeric));
    if (!numeric || pid == self) continue;
    char target[4096];
    const std::string link = "/proc/" + entry.toStdString() + "/exe";
    const ssize_t n = readlink(link.c_str(), target, sizeof target);
    if (n <= 0 || n == ssize_t(sizeof target)) continue;
    const std::string_view running(target, size_t(n));
    if (running == wanted || running == replaced) found.push_back(pid);
  }
  std::sort(found.begin(), found.end());
  return found;
}

bool EndProcess(pid_t pid, std::chrono::milliseconds grace) {
  using namespace std::chrono;
  if (kill(pid, SIGTERM) != 0) return false;
  const auto waitEnd = [pid](milliseconds bound) {
    for (const auto until = steady_clock::now() + bound; steady_clock::now() < until;) {
      if (HasEnded(pid)) return true;
      std::this_thread::sleep_for(20ms);
    }
    // A last look after the bound, so even a grace of zero checks once.
    return HasEnded(pid);
  };
  if (waitEnd(grace)) return true;
  // The result is not needed: the process may have ended just before, and the wait that follows
  // settles it.
  kill(pid, SIGKILL);
  return waitEnd(5s);
}

}  // namespace platform
