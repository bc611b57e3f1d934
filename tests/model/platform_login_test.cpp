// The platform login's check and local copy without a dialog, against a real MariaDB server holding the platform
// fixture (reached with the station's account) and a local database file: the outcome and the message of each kind
// of attempt, the local database's texts, and what the local [wp_user] holds afterwards.
#include <gtest/gtest.h>

#include "cloud/PlatformLogin.h"
#include "cloud/PlatformServer.h"
#include "core/MD5.h"
#include "core/MySQLConn.h"
#include "platform/ado/adoconn.h"
#include "tests/testmain/mariadb.h"
#include "tests/testmain/testsupport.h"

namespace {

struct PlatformLoginCase {
  const char* name;
  const char* phone;
  const char* password;
  bool reachable;
  const char* localSql;  // run on the local database first; empty: none
  PlatformLoginOutcome outcome;
  const char* message;   // empty: none
  const char* localBox;  // a part of the one text the local database gives; empty: none
  const char* localRow;  // [wp_user] afterwards, "id|fullname|sex|year|tel|addr"; empty: no row
};

void PrintTo(const PlatformLoginCase& c, std::ostream* os) { *os << c.name; }

const PlatformLoginCase kCases[] = {
    {"RightAccount", "13900000001", "demo1234", true, "", PlatformLoginOutcome::LoggedIn, "", "",
     "1|王园长|0|1980|13900000001|北京市海淀区幸福路1号"},
    {"WrongPassword", "13900000001", "demo12345", true, "", PlatformLoginOutcome::WrongPassword, "主人，密码错了.", "",
     ""},
    {"UnknownPhone", "13900000009", "demo1234", true, "", PlatformLoginOutcome::UnknownPhone, "主人，手机号错了.", "",
     ""},
    {"PlatformUnreachable", "13900000001", "demo1234", false, "", PlatformLoginOutcome::Unreachable,
     "主人，是不是网络出问题了？", "", ""},
    // A local database without the table: the count fails and ends the attempt.
    {"LocalCountFails", "13900000001", "demo1234", true, "drop table wp_user", PlatformLoginOutcome::LocalCopyFailed,
     "", "wp_user", ""},
    // A refused insert is told by the local database, and the login stands.
    {"LocalInsertRefused", "13900000001", "demo1234", true,
     "create trigger refuse before insert on wp_user begin select raise(abort, 'copy refused'); end",
     PlatformLoginOutcome::LoggedIn, "", "copy refused", ""},
};

class PlatformLoginCheck : public testing::TestWithParam<PlatformLoginCase> {};

TEST_P(PlatformLoginCheck, GivesItsOutcomeMessageAndLocalCopy) {
  const PlatformLoginCase& c = GetParam();
  testsupport::ScratchFolder folder;
  testsupport::BoxRecorder boxes;
  ASSERT_TRUE(folder.makeStationDatabase());
  const testsupport::PlatformAccount* db = testsupport::PlatformDb();
  ASSERT_NE(db, nullptr) << testsupport::PlatformDbError().toStdString();
  ASSERT_TRUE(testsupport::LoadPlatformSql());
  AdoConnection setup;
  ASSERT_TRUE(setup.Open(ADOConn::ConnectionString()));
  if (*c.localSql) {
    ASSERT_TRUE(setup.Execute(QString::fromUtf8(c.localSql)));
  }
  const PlatformServer server{db->host, db->stationUser, db->stationPassword, db->database,
                              c.reachable ? db->port : testsupport::ClosedLoopbackPort()};
  MySQLConn client;
  ADOConn local;

  const PlatformLogin login = CheckPlatformAccount(&client, server, local, QString::fromUtf8(c.phone),
                                                   CMD5().MD5Hex(QString::fromUtf8(c.password)));

  EXPECT_EQ(login.outcome, c.outcome);
  EXPECT_EQ(login.message, QString::fromUtf8(c.message));
  EXPECT_TRUE(boxes.texts().isEmpty());  // the caller shows the texts
  const QStringList shown = login.databaseTexts;
  ASSERT_EQ(shown.size(), *c.localBox ? 1 : 0) << shown.join(';').toStdString();
  if (*c.localBox) {
    EXPECT_TRUE(shown[0].contains(QString::fromUtf8(c.localBox))) << shown[0].toStdString();
  }
  QStringList rows;
  for (auto rs = setup.OpenRecordset("select id, fullname, sex, year, tel, addr from wp_user"); !rs->IsEOF();
       rs->MoveNext()) {
    QStringList cells;
    for (int i = 0; i < 6; ++i) cells << rs->GetCollect(i).toString();
    rows << cells.join('|');
  }
  EXPECT_EQ(rows, *c.localRow ? QStringList{QString::fromUtf8(c.localRow)} : QStringList());
}

INSTANTIATE_TEST_SUITE_P(Cases, PlatformLoginCheck, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<PlatformLoginCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
