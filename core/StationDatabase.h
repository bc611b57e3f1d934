#pragma once
// The station's local database "nersery.mdb" as earlier versions left it, brought up to today's form once at
// start-up: the handover history gets its day column instead of the indexes on the program's own functions.
#include <QString>

#include "platform/ado/adoconn.h"

inline bool UpgradeStationDatabase(const QString& path, QString* error) {
  return platform::ado::AddDayColumn(path, QStringLiteral("Tab_HistoryInfo"), QStringLiteral("SwingCardTime"),
                                     QStringLiteral("SwingDay"), error);
}
