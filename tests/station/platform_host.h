#pragma once
// The demo platform's web host for the station dialogs' tests, with the requests it logged.
#include <QStringList>
#include <mutex>

#include "tools/platformweb/PlatformWeb.h"

namespace safeconnect_test {

struct PlatformHostProbe {
  explicit PlatformHostProbe(const QString& root) : host(root, [this](const QString& line) {
    std::lock_guard lock(mutex);
    log.append(line);
  }) {}
  QString Base() const { return QStringLiteral("127.0.0.1:%1").arg(host.Port()); }
  // One line per service request: "<operation> nuid=<id>".
  QStringList Requests() {
    std::lock_guard lock(mutex);
    return log;
  }

  std::mutex mutex;
  QStringList log;
  platformweb::WebHost host;
};

}  // namespace safeconnect_test
