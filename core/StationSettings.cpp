/*
 * Reads the station's settings through config::Read, building the file's path anew for each read.
 */
#include "core/StationSettings.h"

#include "platform/appfolder.h"

namespace station_settings {

QString Path() { return platform::AppFolder() + QLatin1String(kFileName); }

QString Read(const config::TextKey& key) { return config::Read(key, Path()); }

int Read(const config::IntKey& key) { return config::Read(key, Path()); }

// The range check runs first, so -1 or 4 never indexes the four-element array.
QString ComPort(int index) { return index >= 0 && index < 4 ? Read(kComPorts[index]) : QString(); }

QString PlatformDatabase() {
  const QString database = Read(kPlatformDatabase);
  return database.isEmpty() ? Read(kPlatformUser) : database;
}

}  // namespace station_settings
