/*
 * Finds two folders: the one that holds the running executable and the user's private runtime
 * folder. An override set by tests, guarded by one mutex, wins over the executable's folder, which
 * is worked out once and then kept. The runtime folder comes from the environment, or from a
 * directory under /tmp that must pass an ownership and mode check.
 */
#include "platform/appfolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>
#include <cstdlib>
#include <mutex>

namespace platform {
namespace {
std::mutex g_mutex;
QString g_override;
}  // namespace

QString AppFolder() {
  std::lock_guard lock(g_mutex);
  if (!g_override.isEmpty()) return g_override;
  static const QString folder = [] {
    QString dir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    dir = QFileInfo(dir).absolutePath();
    return dir.endsWith('/') ? dir : dir + '/';
  }();
  return folder;
}

QString UserRuntimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime) return QString::fromLocal8Bit(runtime);
  // /tmp is shared by every user: the folder must be this user's and closed to everyone else.
  const QByteArray folder = QByteArray("/tmp/runtime-") + QByteArray::number(getuid());
  // The result is ignored because the folder usually exists already; the check below decides in
  // both cases.
  mkdir(folder.constData(), 0700);
  struct stat st {};
  // lstat does not follow a symbolic link, so a link under this name fails S_ISDIR. Mode 0750
  // fails as well: 0750 & 077 leaves 050.
  if (lstat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077) != 0)
    return QString();
  return QString::fromLocal8Bit(folder);
}

void ExportUserRuntimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime) return;
  const QString folder = UserRuntimeFolder();
  if (!folder.isEmpty()) setenv("XDG_RUNTIME_DIR", folder.toLocal8Bit().constData(), 1);
}

void SetAppFolderForTests(const QString& folder) {
  std::lock_guard lock(g_mutex);
  g_override = folder.isEmpty() || folder.endsWith('/') ? folder : folder + '/';
}

}  // namespace platform
