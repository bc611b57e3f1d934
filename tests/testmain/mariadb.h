#pragma once
// A real MariaDB server for the tests that talk to the platform database.
//
// The first call of PlatformDb() in a test binary's run starts one server (scripts/platform-db.sh) in a folder of
// its own under /tmp and on a free loopback port, so that test binaries running in parallel never meet, and loads
// tests/fixtures/platform.sql. The server stops when the binary ends, and also when the binary dies (the script
// watches the process).
//
//   const testsupport::PlatformAccount* db = testsupport::PlatformDb();
//   ASSERT_NE(db, nullptr) << testsupport::PlatformDbError();
//   ASSERT_TRUE(testsupport::LoadPlatformSql());   // a fresh fixture for this test
#include <QString>
#include <string>

namespace testsupport {

// How to reach the test server's database: an account with every right on it, and the station's account, which
// may only read the tables and set `del` of wp_activedata.
struct PlatformAccount {
  std::string host;
  int port = 0;
  std::string user;
  std::string password;
  std::string database;
  std::string stationUser;
  std::string stationPassword;
};

// The server of this process, started on first use with the platform fixture loaded; nullptr when it could not
// be started (PlatformDbError says why).
const PlatformAccount* PlatformDb();
QString PlatformDbError();

// Drops and creates the database again and runs the SQL file in it (default: the platform fixture).
bool LoadPlatformSql(const QString& file = QString());

// Runs SQL (UTF-8 text) in the database with the server's client; the rows come back tab-separated, one a line.
bool RunPlatformSql(const QString& sql, QString* rows = nullptr);

// Writes the [Platform] keys of "Station.ini" in the program folder for the test server, with the station's account.
bool WritePlatformSettings(const QString& programFolder);

}  // namespace testsupport
