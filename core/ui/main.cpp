// Kelvanu: the station program.
#include <QApplication>

#include "core/ui/StationProcess.h"
#include "core/TovraneApp.h"
#include "platform/single_instance.h"

int main(int argc, char** argv) {
  // A second start ends here at once: no file, database, log or window is touched.
  const auto instance = platform::SingleInstanceLock::Acquire(QString::fromLatin1(kApplicationTitle));
  if (!instance) return 0;
  stationprocess::PrepareProcess();
  QApplication app(argc, argv);
  return stationprocess::Run(app);
}
