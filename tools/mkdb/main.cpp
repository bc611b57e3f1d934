// mkdb [--if-missing] [FILE]: makes a new local database FILE (default: "nersery.mdb" in the program folder)
// with every table and code row of the station. An existing file is never replaced: mkdb then fails, or with
// --if-missing (as the build runs it) says so and succeeds.
#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>

#include "platform/ado/adoconn.h"
#include "platform/appfolder.h"
#include "schema_sql.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  const bool ifMissing = args.removeAll("--if-missing") > 0;
  if (args.size() > 1 || (!args.isEmpty() && args[0].startsWith('-'))) {
    std::fprintf(stderr, "usage: mkdb [--if-missing] [FILE]\n");
    return 2;
  }
  const QString path = args.isEmpty() ? platform::AppFolder() + "nersery.mdb" : args[0];
  if (ifMissing && QFileInfo::exists(path)) return 0;
  QString error;
  if (!platform::ado::CreateDatabaseFile(path, QString::fromUtf8(kSchemaSql), &error)) {
    std::fprintf(stderr, "mkdb: %s\n", error.toUtf8().constData());
    return 1;
  }
  std::printf("mkdb: made %s\n", path.toUtf8().constData());
  return 0;
}
