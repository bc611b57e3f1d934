// Any bytes as an INI file: read, and written back through one key.
#include <unistd.h>

#include <QFile>
#include <string>

#include "platform/profile.h"
#include "tests/fuzz/fuzz_main.h"

void FuzzOne(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/kv-profile-fuzz-" + std::to_string(getpid()) + ".ini";
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
  file.write(reinterpret_cast<const char*>(data), qint64(size));
  file.close();
  const QString qpath = QString::fromStdString(path);
  platform::GetPrivateProfileString("SETION1", "FamiNo", "", qpath);
  platform::GetPrivateProfileInt("Terminals", "MaxConnections", 256, qpath);
  platform::GetPrivateProfileStringA("a", "b", "", path);
  platform::WritePrivateProfileString("SETION2", "ConnHisNo", "000001", qpath);
  platform::GetPrivateProfileInt("SETION2", "ConnHisNo", 0, qpath);
  QFile::remove(qpath);  // nothing left behind once the run ends
}
