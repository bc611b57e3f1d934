#pragma once
// A station database of the project's schema in a scratch program folder, for the benchmarks that fill one of
// their own; the program folder points at it while it lives.
#include <sqlite3.h>

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "platform/ado/adoconn.h"
#include "platform/ado/adosql.h"
#include "platform/appfolder.h"

namespace benchdb {

// The station's schema, as the program folder's database is made from it.
inline QString StationSchema() {
  QFile schema(QStringLiteral(KV_SOURCE_DIR "/core/schema.sql"));
  if (!schema.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "bench database: no schema at %s\n", qPrintable(schema.fileName()));
    std::exit(1);
  }
  return QString::fromUtf8(schema.readAll());
}

struct ScratchDatabase {
  QTemporaryDir dir;
  QString path = dir.path() + "/nersery.mdb";

  ScratchDatabase() {
    platform::SetAppFolderForTests(dir.path() + '/');
    QString error;
    if (!platform::ado::CreateDatabaseFile(path, StationSchema(), &error)) std::abort();
  }
  ~ScratchDatabase() { platform::SetAppFolderForTests(QString()); }
  ScratchDatabase(const ScratchDatabase&) = delete;
  ScratchDatabase& operator=(const ScratchDatabase&) = delete;

  sqlite3* Open() const {
    sqlite3* db = nullptr;
    // With the layer's own SQL functions, so that the bare side runs the very statements the layer runs.
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK || !platform::ado::RegisterFunctions(db))
      std::abort();
    return db;
  }
};

// Grades "01" to "10" ("年级01" ...) with ten classes each ("0101" to "1010", "01班" ...).
inline void AddTenGradesOfTenClasses(sqlite3* db) {
  auto exec = [db](const QString& sql) { sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr); };
  for (int g = 1; g <= 10; ++g) {
    exec(QString("insert into Grade (gradecode, GradeName) values ('%1', '年级%1')").arg(g, 2, 10, QChar('0')));
    for (int c = 1; c <= 10; ++c)
      exec(QString("insert into Class (Classcode, ClassName, Gradecode) values ('%1%2', '%2班', '%1')")
               .arg(g, 2, 10, QChar('0'))
               .arg(c, 2, 10, QChar('0')));
  }
}

}  // namespace benchdb
