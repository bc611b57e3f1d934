#pragma once
// The station database the benchmarks measure on: 10,000 children, parents and cards in 300 classes, and
// 1,000,000 history rows over the 365 days from 2024-01-01, made once from the station's schema as the
// nersery.mdb of a program folder of the build (build-bench/station/), and an empty one beside it.
#include <sqlite3.h>

#include <QString>

namespace benchdb {

constexpr int kChildren = 10000, kClasses = 300, kHistoryRows = 1000000, kDays = 365;

// The program folders (with '/') whose nersery.mdb is the full database, or the empty one; made when missing.
QString FullFolder();
QString EmptyFolder();
inline QString FullPath() { return FullFolder() + QStringLiteral("nersery.mdb"); }

QString CardOf(int i);
// Runs `sql` on `db`; a failure ends the benchmark with the engine's text.
void Exec(sqlite3* db, const char* sql);

}  // namespace benchdb
