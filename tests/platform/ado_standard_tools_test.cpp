// The local database is the user's too: the standard sqlite3 tool writes every table of a file that mkdb made,
// and a file of an earlier version, whose indexes needed the program's functions, is brought to that form.
#include <gtest/gtest.h>

#include <QProcess>
#include <optional>

#include "core/StationDatabase.h"
#include "tests/platform/ado_fixture.h"

namespace {

// Runs `sql` through the sqlite3 command on `path`; its output, or nothing when it failed.
std::optional<QString> Sqlite3(const QString& path, const QString& sql) {
  QProcess tool;
  tool.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), QStringLiteral("-bail"), path, sql});
  if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
    ADD_FAILURE() << sql.toStdString() << ": " << tool.readAllStandardError().toStdString();
    return std::nullopt;
  }
  return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

class StandardTools : public AdoTest {};

TEST_F(StandardTools, Sqlite3WritesEveryTableOfANewFile) {
  ASSERT_EQ(QProcess::execute(KV_PROGRAM_DIR "mkdb", {dir.file("nersery.mdb")}), 0);
  const QString path = dir.file("nersery.mdb");
  const std::optional<QString> tables =
      Sqlite3(path, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' ORDER BY 1");
  ASSERT_TRUE(tables && tables->contains("Tab_HistoryInfo")) << tables.value_or("").toStdString();
  for (const QString& table : tables->split('\n')) {
    // One row in, changed and out again, in every table: each of its columns written where it can be.
    const std::optional<QString> columns =
        Sqlite3(path, QString("SELECT group_concat(name) FROM pragma_table_info('%1') WHERE pk = 0").arg(table));
    ASSERT_TRUE(columns);
    const QString first = columns->section(',', 0, 0);
    const QString values = QStringList(columns->split(',').size(), QStringLiteral("'2016-3-7 8:5:9'")).join(',');
    EXPECT_TRUE(Sqlite3(path, QString("INSERT INTO %1 (%2) VALUES (%3); UPDATE %1 SET %4 = '2016-3-8' WHERE "
                                      "rowid = last_insert_rowid(); DELETE FROM %1 WHERE %4 = '2016-3-8';")
                                  .arg(table, *columns, values, first)))
        << table.toStdString();
  }
  EXPECT_EQ(Sqlite3(path,
                    "INSERT INTO Tab_HistoryInfo (SwingCardTime) VALUES ('2024-3-5 8:5:9'); "
                    "SELECT SwingDay FROM Tab_HistoryInfo"),
            QString("2024-03-05"));
  EXPECT_EQ(Sqlite3(path, "PRAGMA integrity_check"), QString("ok"));
}

// The history table as files of earlier versions have it: indexes on the program's own functions.
const char kOldHistory[] =
    "CREATE TABLE Tab_HistoryInfo (SerialNo INTEGER PRIMARY KEY AUTOINCREMENT, HistoryNo TEXT, ElecLabelNo TEXT, "
    "UserID TEXT, SwingCardTime TEXT, IdCardType TEXT);"
    "CREATE INDEX Tab_HistoryInfo_UserID ON Tab_HistoryInfo (UserID);"
    "CREATE INDEX Tab_HistoryInfo_Day ON Tab_HistoryInfo (kv_day(SwingCardTime));"
    "CREATE INDEX Tab_HistoryInfo_Time ON Tab_HistoryInfo (kv_time(SwingCardTime));";

TEST_F(StandardTools, AnOldFileIsUpgradedAndKeepsItsRows) {
  const QString path = dir.file("nersery.mdb");
  QString error;
  ASSERT_TRUE(platform::ado::CreateDatabaseFile(path, kOldHistory, &error)) << error.toStdString();
  {
    AdoConnection conn;
    ASSERT_TRUE(conn.Open(ADOConn::ConnectionString()));
    for (const char* time : {"2016-3-7 8:5:9", "2016-3-8 0:0:0", "2016-03-07 23:59:59"})
      ASSERT_TRUE(conn.Execute("INSERT INTO Tab_HistoryInfo (UserID, SwingCardTime) VALUES ('U1', ?)", {time}));
  }
  // The tool cannot write the old form: it has no kv_day for the index.
  EXPECT_NE(QProcess::execute("sqlite3", {path, "INSERT INTO Tab_HistoryInfo (UserID) VALUES ('x')"}), 0);

  ASSERT_TRUE(UpgradeStationDatabase(path, &error)) << error.toStdString();
  ASSERT_TRUE(UpgradeStationDatabase(path, &error)) << error.toStdString();  // a second time changes nothing
  EXPECT_EQ(Sqlite3(path, "SELECT group_concat(SwingDay, ' ') FROM Tab_HistoryInfo ORDER BY SerialNo"),
            QString("2016-03-07 2016-03-08 2016-03-07"));
  EXPECT_EQ(Sqlite3(path,
                    "SELECT group_concat(name, ' ') FROM (SELECT name FROM sqlite_master WHERE type = "
                    "'index' AND tbl_name = 'Tab_HistoryInfo' ORDER BY name)"),
            QString("Tab_HistoryInfo_SwingDay Tab_HistoryInfo_UserID"));
  EXPECT_TRUE(Sqlite3(path, "INSERT INTO Tab_HistoryInfo (UserID, SwingCardTime) VALUES ('U2', '2016-3-9 1:0:0')"));
  EXPECT_EQ(Sqlite3(path, "PRAGMA integrity_check"), QString("ok"));
}

}  // namespace
