/*
 * Builds the benchmark databases on disk and reuses them in later runs. Folder creates the file
 * from the station's schema under a temporary name, lets Fill insert the rows when a full database
 * is wanted, and renames it once it is closed. The rows follow from fixed arithmetic on loop
 * counters, so each rebuild gives the same data.
 */
#include "tests/bench/benchdb.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "platform/ado/adoconn.h"
#include "tests/bench/scratchdb.h"

namespace benchdb {

namespace {

const QDate kFirstDay(2024, 1, 1);

// A program folder whose database is made from the station's schema (and filled by `fill`) when it is missing.
QString Folder(const char* name, void (*fill)(sqlite3* db)) {
  const QString folder = QStringLiteral(KV_BENCH_DIR "/%1/").arg(QLatin1String(name));
  const QString path = folder + QStringLiteral("nersery.mdb");
  // An existing file is taken as it is, so a change to the schema or to Fill shows only after the
  // old database has been deleted.
  if (QFileInfo::exists(path)) return folder;
  QDir().mkpath(folder);
  const QString made = path + QStringLiteral(".new");
  // Clears what an interrupted earlier run may have left under the temporary name.
  QFile::remove(made);
  QString error;
  if (!platform::ado::CreateDatabaseFile(made, StationSchema(), &error)) {
    std::fprintf(stderr, "bench database: %s\n", qPrintable(error));
    std::exit(1);
  }
  if (fill) {
    sqlite3* db = nullptr;
    sqlite3_open(made.toUtf8().constData(), &db);
    fill(db);
    sqlite3_close(db);
  }
  QFile::rename(made, path);  // only a whole database carries the name
  return folder;
}

void Fill(sqlite3* db) {
  // One transaction around all inserts spares a commit for each of the million rows.
  Exec(db, "BEGIN");
  // Keyed by the address of the SQL literal, not its text: each insert call below passes the same
  // literal on every pass, so its statement is prepared once and reused.
  std::map<const char*, sqlite3_stmt*> prepared;
  const auto insert = [&](const char* sql, const QStringList& values) {
    sqlite3_stmt*& stmt = prepared[sql];
    if (!stmt) sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    for (int i = 0; i < values.size(); ++i) {
      const QByteArray utf8 = values[i].toUtf8();
      // SQLITE_TRANSIENT makes SQLite copy the text, since utf8 is gone before the statement is
      // stepped.
      sqlite3_bind_text(stmt, i + 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    sqlite3_step(stmt);
    sqlite3_reset(stmt);
  };
  for (int g = 0; g < 10; ++g)
    insert("INSERT INTO Grade (gradecode, GradeName) VALUES (?, ?)",
           {QStringLiteral("%1").arg(g, 2, 10, QChar(u'0')), QStringLiteral("年级%1").arg(g)});
  // Class 123 gets the code "0123" and, by 123 % 10, the grade "03".
  for (int c = 0; c < kClasses; ++c)
    insert("INSERT INTO Class (Classcode, ClassName, Gradecode) VALUES (?, ?, ?)",
           {QStringLiteral("%1").arg(c, 4, 10, QChar(u'0')), QStringLiteral("班级%1").arg(c),
            QStringLiteral("%1").arg(c % 10, 2, 10, QChar(u'0'))});
  // A child's grade is derived from its class, to agree with the Class rows: child 1234 is in
  // class 1234 % 300 = 34, code "0034", and so in grade "04".
  for (int i = 0; i < kChildren; ++i) {
    const QString stuNo = QStringLiteral("S%1").arg(i), user = QStringLiteral("U%1").arg(i);
    const QString classCode = QStringLiteral("%1").arg(i % kClasses, 4, 10, QChar(u'0'));
    insert("INSERT INTO Tab_StudentInfo (UserID, StuNo, StuName, Gradecode, Classcode) VALUES (?, ?, ?, ?, ?)",
           {user, stuNo, QStringLiteral("学生%1").arg(i),
            QStringLiteral("%1").arg(i % kClasses % 10, 2, 10, QChar(u'0')), classCode});
    insert("INSERT INTO Tab_FamilyInfo (UserID, ElecLabelNo, fName, fChengHu, StuNo) VALUES (?, ?, ?, ?, ?)",
           {user, CardOf(i), QStringLiteral("家长%1").arg(i), QStringLiteral("妈妈"), stuNo});
    insert("INSERT INTO Tab_ElecLabelInfo (ElecLabel, ElecLabelNo, CardTypeCode, CardStatus) VALUES (?, ?, '02', '1')",
           {QStringLiteral("ID%1").arg(i), CardOf(i)});
  }
  for (int r = 0; r < kHistoryRows; ++r) {
    // 7919 shares no factor with 10,000, so every 10,000 successive rows reach each child once, in
    // scattered order. The product passes the 32-bit range, hence qint64.
    const int child = int((qint64(r) * 7919) % kChildren);
    const QDate day = kFirstDay.addDays(r % kDays);
    // Dates are written unpadded: row 400 falls on day 35 after the first and in minute 40, giving
    // "2024-2-5 8:40:0".
    insert(
        "INSERT INTO Tab_HistoryInfo (HistoryNo, ElecLabelNo, UserID, SwingCardTime, IdCardType) "
        "VALUES (?, ?, ?, ?, '2')",
        {QString::number(r), CardOf(child), QStringLiteral("U%1").arg(child),
         QStringLiteral("%1-%2-%3 8:%4:0").arg(day.year()).arg(day.month()).arg(day.day()).arg(r % 60)});
  }
  // sqlite3_close refuses a connection that still has unfinalized statements.
  for (auto& [sql, stmt] : prepared) sqlite3_finalize(stmt);
  Exec(db, "COMMIT");
  // Run once the rows are in, so that the query planner's statistics describe the full tables.
  Exec(db, "ANALYZE");
}

}  // namespace

// Pads to six digits, so card 42 is "CARD000042".
QString CardOf(int i) { return QStringLiteral("CARD%1").arg(i, 6, 10, QChar(u'0')); }

void Exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", sql, error);
    std::exit(1);
  }
}

QString FullFolder() { return Folder("station", &Fill); }
QString EmptyFolder() { return Folder("station-empty", nullptr); }

}  // namespace benchdb
