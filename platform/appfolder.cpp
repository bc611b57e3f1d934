#include "platform/appfolder.h"

#include <QFileInfo>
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

void SetAppFolderForTests(const QString& folder) {
  std::lock_guard lock(g_mutex);
  g_override = folder.isEmpty() || folder.endsWith('/') ? folder : folder + '/';
}

}  // namespace platform
