/*
 * Stores integer preferences in one INI file whose path is rebuilt on every call from a key and a
 * test folder. One mutex guards both, so changing either sends later reads and writes to another
 * file; values already stored stay where they were.
 */
#include "platform/registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <mutex>

#include "platform/profile.h"

namespace platform {
namespace {

std::mutex g_mutex;
QString g_key;
QString g_rootForTests;

}  // namespace

void SetRegistryKey(const QString& key) {
  std::lock_guard lock(g_mutex);
  g_key = key;
}

void SetRegistryRootForTests(const QString& folder) {
  std::lock_guard lock(g_mutex);
  g_rootForTests = folder;
}

QString RegistryFile() {
  std::lock_guard lock(g_mutex);
  const QString root = g_rootForTests.isEmpty()
                           ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                           : g_rootForTests;
  QString app = QCoreApplication::applicationName();
  if (app.isEmpty()) app = QStringLiteral("application");
  // With root "/r", key "k" and application "app" this gives "/r/k/app.ini"; without a key,
  // "/r/app/app.ini".
  const QString folder = root + '/' + (g_key.isEmpty() ? app : g_key);
  return folder + '/' + app + QStringLiteral(".ini");
}

int GetProfileInt(const QString& section, const QString& entry, int defaultValue) {
  return GetPrivateProfileInt(section, entry, defaultValue, RegistryFile());
}

bool WriteProfileInt(const QString& section, const QString& entry, int value) {
  // Taken once, so the folder made and the file written agree even if another thread changes the
  // key meanwhile.
  const QString file = RegistryFile();
  QDir().mkpath(QFileInfo(file).path());  // the profile functions create the file, not its folder
  return WritePrivateProfileString(section, entry, QString::number(value), file);
}

}  // namespace platform
