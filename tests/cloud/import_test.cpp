// The platform import against a real MariaDB server holding the platform fixture (reached with the station's
// account, which may only read and mark), a photo server and a local database file: what arrives locally, what
// is marked on the platform, and what the operator is told.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTest>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "cloud/ui/DlgLogin.h"
#include "cloud/LogicProcess.h"
#include "core/MySQLConn.h"
#include "core/TovraneApp.h"
#include "platform/ado/adoconn.h"
#include "platform/profile.h"
#include "station/ThreadInfoProc.h"
#include "tests/testmain/mariadb.h"
#include "tests/testmain/testsupport.h"
#include "tests/testmain/tinyhttp.h"

namespace {

using testsupport::TinyHttpServer;

// The phone is both the login name and the nuid of the fixture's kindergarten, which is how the
// import finds its row.
const QString kPhone = QStringLiteral("13900000001");
const QString kPhotos = QStringLiteral(KV_TEST_DIR "/fixtures/photos/");
const QString kNetworkBox = QStringLiteral("主人，是不是网络出问题了？");

// Reads from the folder that the test web server serves, so equality with a stored photograph
// means it arrived byte for byte.
QByteArray Photo(const QString& name) {
  QFile f(kPhotos + name);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

// A program folder as the build lays it out ("pic", a new "nersery.mdb"), the application object connected to
// the test server with the station's account, and the fixture's photographs served under "/easy/photos/".
class ImportRun : public testsupport::ScratchFolder {
 public:
  ImportRun() {
    makeStationDatabase();
    QDir().mkpath(file("pic"));
    db = testsupport::PlatformDb();
    // A constructor cannot use ASSERT_*, so a missing server only leaves db null here, and
    // REQUIRE_PLATFORM reports it in the test body.
    if (db) testsupport::WritePlatformSettings(path());
    web.ServeFolder(kPhotos, "/easy/photos/");
    platform::WritePrivateProfileString("Platform", "WebHost", web.base(), file("Station.ini"));
    platform::WritePrivateProfileString("Platform", "ConnectTimeout", "2", file("Station.ini"));
    theApp.Create();
    theApp.m_pMySql = std::make_unique<MySQLConn>();
  }
  // The destructor body runs before the members go, so the application object is shut down while
  // the web server and the box recorder still exist.
  ~ImportRun() { theApp.Destroy(); }

  // Runs the four steps as the worker does after a login, in order; their results.
  QList<bool> importAll(const QString& phone = kPhone) {
    LogicProcess import(&CDlgLogin::ShowImportText);
    // A braced list is evaluated from left to right, which fixes the order. ImportNursery() has to
    // come first: the other three return false while there is no local kindergarten row.
    return {import.ImportNursery(phone), import.ImportChildren(phone), import.ImportParents(phone),
            import.ImportTeachers(phone)};
  }
  // The local rows of a statement, cells joined by '|'.
  QStringList local(const QString& sql) const {
    // A connection of its own makes this read what is in the database file, independent of the
    // importer's connection.
    AdoConnection conn;
    conn.Open(ADOConn::ConnectionString());
    QStringList out;
    for (auto rs = conn.OpenRecordset(sql); !rs->IsEOF(); rs->MoveNext()) {
      QStringList cells;
      // A null or empty cell becomes an empty string, so a parent without an ElecLabelNo gives a
      // row that ends in '|'.
      for (int i = 0; i < rs->GetFieldCount(); ++i) cells << rs->GetCollect(i).toString();
      out << cells.join('|');
    }
    return out;
  }
  // Returns an empty array both for a missing row and for a row without a photograph; a test that
  // expects no photograph therefore checks the row count as well.
  QByteArray localPhoto(const QString& table, const QString& column, const QString& userId) const {
    AdoConnection conn;
    conn.Open(ADOConn::ConnectionString());
    // Table and column names cannot be bound as parameters and are put into the text; the user id
    // is bound.
    auto rs = conn.OpenRecordset(QString("select %1 from %2 where UserID = ?").arg(column, table), {userId});
    return rs->IsEOF() ? QByteArray() : rs->GetChunk(column);
  }
  bool runLocal(const QString& sql) const {
    AdoConnection conn;
    return conn.Open(ADOConn::ConnectionString()) && conn.Execute(sql);
  }
  // The pending entries' usrid:roleid on the platform, in id order.
  QStringList pending() const {
    QString rows;
    // In the fixture, role 100 is the kindergarten, 600 a child, 300 a parent and 200 a staff
    // member, so child 101 shows as "101:600".
    testsupport::RunPlatformSql("SELECT CONCAT(usrid, ':', roleid) FROM wp_activedata WHERE del = 0 ORDER BY id",
                                &rows);
    return rows.split('\n', Qt::SkipEmptyParts);
  }

  // Null when no platform server could be had; REQUIRE_PLATFORM has to run before a test
  // dereferences it.
  const testsupport::PlatformAccount* db = nullptr;
  TinyHttpServer web;
  testsupport::BoxRecorder boxes;
};

// A macro and not a function, because a failed ASSERT_* returns only from the function it stands
// in and the test would go on. The fixture is reloaded first and extraSql applied on top, so no
// test sees the markings of an earlier one.
#define REQUIRE_PLATFORM(run, extraSql)                                         \
  ASSERT_NE((run).db, nullptr) << testsupport::PlatformDbError().toStdString(); \
  ASSERT_TRUE(testsupport::LoadPlatformSql());                                  \
  ASSERT_TRUE(testsupport::RunPlatformSql(QString::fromUtf8(extraSql)))

// The column order here is the cell order in the expected strings, and the sorting by UserID lets
// tests pick a row by its index.
const QString kStudents =
    "select UserID, StuNo, StuName, StuSex, StuYear, Gradecode, Classcode, StuStates "
    "from Tab_StudentInfo order by UserID";
const QString kParents =
    "select UserID, FamilyNo, StuNo, fName, fSex, fChengHu, fTel, States, ElecLabelNo "
    "from Tab_FamilyInfo order by UserID";
const QString kStaff =
    "select UserID, wkNo, wkName, wkSex, wkYear, wkTel, GradeCode, ClassCode, State "
    "from Tab_TeacherInfo order by UserID";

// The fixture and: a child without a photograph (104); a second family member (204) who keeps a child photograph
// of 101 and is also the parent of 102; parent 202 pending as staff too; sex "" and NULL.
const char kFirstImportSql[] =
    "INSERT INTO wp_user (id, fullname, sex, year, tel, relation) VALUES"
    " (104, '陈无照', '1', '2021', '', ''), (204, '李奶奶', '0', '1960', '13700000004', '奶奶');"
    "INSERT INTO wp_baby_nursery VALUES (104, 1);"
    "INSERT INTO wp_family_baby VALUES (204, 101), (204, 102);"
    "INSERT INTO wp_imgurl (user_id, baby_id, imgurl) VALUES (204, 1, 'photos/baby101.jpg'),"
    " (204, 0, 'photos/family202.jpg'), (202, 2, 'photos/teacher302.jpg');"
    "INSERT INTO wp_teacher_nursery VALUES (202, 1);"
    "INSERT INTO wp_activedata (tabname, nuid, usrid, roleid, del) VALUES ('wp_user', '1', 104, '600', 0),"
    " ('wp_user', '1', 204, '300', 0), ('wp_user', '1', 202, '200', 0);"
    "UPDATE wp_user SET sex = '' WHERE id = 302; UPDATE wp_user SET sex = NULL WHERE id = 203;";

TEST(PlatformImport, FirstImportBringsEveryPendingPersonWithThePhotographOnce) {
  ImportRun run;
  REQUIRE_PLATFORM(run, kFirstImportSql);
  // The step results say little about what arrived, since they are true even with the platform
  // unreachable; the local rows and the pending list below carry the proof.
  EXPECT_EQ(run.importAll(), (QList<bool>{true, true, true, true}));
  EXPECT_TRUE(run.boxes.texts().isEmpty()) << run.boxes.texts().join(';').toStdString();
  EXPECT_EQ(run.local("select id, nuid, title from wp_nursery"), QStringList{"1|13900000001|彩虹幼儿园"});
  // A new child gets its UserID as StuNo and starts in grade 01, class 0101 with state 1. Child
  // 104 is missing because it has no photograph.
  EXPECT_EQ(run.local(kStudents), (QStringList{"101|101|李小明|男|2020|01|0101|1", "102|102|张小红|女|2021|01|0101|1",
                                               "103|103|王堃|女|2020|01|0101|1"}));
  EXPECT_EQ(run.localPhoto("Tab_StudentInfo", "StuImage", "103"), Photo("baby103.jpg"));
  EXPECT_EQ(run.localPhoto("Tab_StudentInfo", "StuImage", "101"), Photo("baby101.jpg"));  // under two members
  // 102's two members keep a child photograph each: the last detail row's remains.
  const QByteArray photo102 = run.localPhoto("Tab_StudentInfo", "StuImage", "102");
  EXPECT_TRUE(photo102 == Photo("baby102.jpg") || photo102 == Photo("baby101.jpg"));
  const QStringList parents = run.local(kParents);
  // Fatal on purpose: parents[3] is read below and must exist.
  ASSERT_EQ(parents.size(), 4);
  // Parent 203 has sex NULL on the platform and arrives as 女, as does staff member 302 below,
  // whose sex is an empty string.
  EXPECT_EQ(parents.mid(0, 3),
            (QStringList{"201|201|101|李建国|男|爸爸|13700000001|1|", "202|202|102|张丽|女|妈妈|13700000002|1|",
                         "203|203|103|王喆|女|爸爸|13700000003|1|"}));
  // A parent of two children is bound to the child of the last detail row, one of the two.
  EXPECT_TRUE(parents[3] == "204|204|101|李奶奶|女|奶奶|13700000004|1|" ||
              parents[3] == "204|204|102|李奶奶|女|奶奶|13700000004|1|")
      << parents[3].toStdString();
  EXPECT_EQ(run.localPhoto("Tab_FamilyInfo", "fImage", "204"), Photo("family202.jpg"));
  // Person 202 is parent and staff member at once and lands in both tables, each with its own
  // pending entry and its own marking.
  EXPECT_EQ(run.local(kStaff),
            (QStringList{"202|202|张丽|女|1990|13700000002|01|0101|1", "301|301|刘芳|女|1992|13600000001|01|0101|1",
                         "302|302|赵强|女|1989|13600000002|01|0101|1"}));
  EXPECT_EQ(run.localPhoto("Tab_TeacherInfo", "wkImage", "301"), Photo("teacher301.jpg"));
  EXPECT_EQ(run.pending(), QStringList{"104:600"});  // the child without a photograph waits
  EXPECT_EQ(QDir(run.file("pic")).entryList(QDir::Files).size() > 0, true);
}

TEST(PlatformImport, AgainItUpdatesWhatThePlatformOwnsAndKeepsWhatTheStationOwns) {
  ImportRun run;
  REQUIRE_PLATFORM(run, "");
  // The first import only creates the rows; the test is about what the second one overwrites.
  run.importAll();
  // The operator moved a child, graduated it, changed a staff member's job number and class, and a parent.
  ASSERT_TRUE(
      run.runLocal("update Tab_StudentInfo set Classcode = '0202', Gradecode = '02', StuStates = '0' "
                   "where UserID = '101'"));
  ASSERT_TRUE(
      run.runLocal("update Tab_TeacherInfo set wkNo = 'T9', GradeCode = '03', ClassCode = '0301', "
                   "State = '0' where UserID = '301'"));
  ASSERT_TRUE(
      run.runLocal("update Tab_FamilyInfo set fName = 'x', fTel = '', States = '0', StuNo = '' "
                   "where UserID = '201'"));
  // Changes a name and a photograph on the platform and sets del back to 0 on all entries, the
  // kindergarten's included, so that each person is pending again.
  ASSERT_TRUE(testsupport::RunPlatformSql(
      "UPDATE wp_user SET fullname = '李明明' WHERE id = 101;"
      "UPDATE wp_imgurl SET imgurl = 'photos/baby103.jpg' WHERE user_id = 201 AND baby_id = 1;"
      "UPDATE wp_activedata SET del = 0;"));
  EXPECT_EQ(run.importAll(), (QList<bool>{true, true, true, true}));
  EXPECT_TRUE(run.boxes.texts().isEmpty());
  // The name follows the platform, while grade, class and state keep the operator's values: the
  // second import must not move a child back to 01/0101 or undo its graduation.
  EXPECT_EQ(run.local(kStudents).value(0), "101|101|李明明|男|2020|02|0202|0");
  EXPECT_EQ(run.local(kStudents).size(), 3);
  EXPECT_EQ(run.localPhoto("Tab_StudentInfo", "StuImage", "101"), Photo("baby103.jpg"));
  // Job number, grade and class stay as the operator set them, but State returns to 1, unlike a
  // child's StuStates.
  EXPECT_EQ(run.local(kStaff).value(0), "301|T9|刘芳|女|1992|13600000001|03|0301|1");
  // A parent has no values of the station's own among those changed: name, phone, state and the
  // child bound to it all come back from the platform.
  EXPECT_EQ(run.local(kParents).value(0), "201|201|101|李建国|男|爸爸|13700000001|1|");
  EXPECT_EQ(run.local(kParents).size(), 3);
  // The kindergarten row stays as it was, and with it no remote step looks at its entry.
  EXPECT_EQ(run.local("select id from wp_nursery"), QStringList{"1"});
  EXPECT_EQ(run.pending(), QStringList{"1:100"});
}

// One situation for ImportNursery() alone: the state of both databases before the call, and the
// result, rows, marking and boxes after it.
struct NurseryCase {
  // Becomes the suffix of the test name, so it must be unique and made of letters and digits.
  const char* name;
  const char* phone;
  const char* platformSql;  // after the fixture
  const char* localSql;     // in the local database first; empty: none
  // False points the application at a port where nothing listens, after the platform has been
  // prepared over the real one.
  bool reachable;
  bool result;
  QStringList localRows;  // id|nuid|title
  bool entryPending;      // the kindergarten's own entry
  QStringList boxes;
};

class NurseryImport : public testing::TestWithParam<NurseryCase> {};

TEST_P(NurseryImport, InsertsTheKindergartenOnceAndMarksIt) {
  const NurseryCase& c = GetParam();
  ImportRun run;
  REQUIRE_PLATFORM(run, c.platformSql);
  if (*c.localSql) {
    ASSERT_TRUE(run.runLocal(c.localSql));
  }
  // A closed loopback port refuses at once, so the case does not have to sit out a connect
  // timeout. The port is changed before LogicProcess is used.
  if (!c.reachable) theApp.m_nRemotePort = testsupport::ClosedLoopbackPort();
  LogicProcess import(&CDlgLogin::ShowImportText);
  // Only the empty phone gives false; an unreachable server or a missing entry still gives true.
  EXPECT_EQ(import.ImportNursery(QString::fromUtf8(c.phone)), c.result);
  EXPECT_EQ(run.local("select id, nuid, title from wp_nursery order by id"), c.localRows);
  // "1:100" is the entry of kindergarten 1. It stays pending when the import never reached the
  // platform, and is absent when marked or deleted.
  EXPECT_EQ(run.pending().contains("1:100"), c.entryPending);
  EXPECT_EQ(run.boxes.texts(), c.boxes);
}

// The entry decides whether anything is fetched: with it marked or deleted no row arrives, yet the
// result is true. In TwoPlatformRows the single entry of kindergarten 1 brings both rows that
// share the phone, although kindergarten 2 has no entry.
const NurseryCase kNurseryCases[] = {
    {"EmptyPhone", "", "", "", true, false, {}, true, {}},
    // Unreachable, but no box: with a local row no remote step runs.
    {"LocalRowExists",
     "13900000001",
     "",
     "insert into wp_nursery values ('7', '13900000001', '本地')",
     false,
     true,
     {"7|13900000001|本地"},
     true,
     {}},
    {"TwoPlatformRows",
     "13900000001",
     "INSERT INTO wp_nursery VALUES (2, '13900000001', '彩虹二园')",
     "",
     true,
     true,
     {"1|13900000001|彩虹幼儿园", "2|13900000001|彩虹二园"},
     false,
     {}},
    {"FirstEntryMarked",
     "13900000001",
     "UPDATE wp_activedata SET del = 1 WHERE usrid = 1",
     "",
     true,
     true,
     {},
     false,
     {}},
    {"NoEntry", "13900000001", "DELETE FROM wp_activedata WHERE usrid = 1", "", true, true, {}, false, {}},
    {"Unreachable", "13900000001", "", "", false, true, {}, true, {kNetworkBox}},
};

INSTANTIATE_TEST_SUITE_P(Cases, NurseryImport, testing::ValuesIn(kNurseryCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PlatformImport, WithoutTheKindergartenRowNoPeopleQueryRuns) {
  ImportRun run;
  REQUIRE_PLATFORM(run, "");
  LogicProcess import(&CDlgLogin::ShowImportText);
  // ImportNursery() is left out on purpose, so no local kindergarten row exists and each people
  // import has to stop before it asks the platform.
  EXPECT_FALSE(import.ImportChildren(kPhone));
  EXPECT_FALSE(import.ImportParents(kPhone));
  EXPECT_FALSE(import.ImportTeachers(kPhone));
  EXPECT_FALSE(import.ImportChildren(""));
  EXPECT_TRUE(run.local(kStudents).isEmpty());
  // Nothing was marked: 1 kindergarten + 3 children + 3 parents + 2 staff members = 9 entries.
  EXPECT_EQ(run.pending().size(), 9);
  EXPECT_TRUE(run.web.requests().isEmpty());
}

TEST(PlatformImport, AnUnreachablePlatformShowsOneBoxPerImportAndWritesNothing) {
  ImportRun run;
  REQUIRE_PLATFORM(run, "");
  // With a local row the kindergarten step makes no remote call and shows no box, and the three
  // people imports get far enough to try the platform. That is why three boxes are expected and
  // not four.
  ASSERT_TRUE(run.runLocal("insert into wp_nursery values ('1', '13900000001', '彩虹幼儿园')"));
  theApp.m_nRemotePort = testsupport::ClosedLoopbackPort();
  // True here means only that the step ended in an orderly way, not that anybody was imported.
  EXPECT_EQ(run.importAll(), (QList<bool>{true, true, true, true}));
  EXPECT_EQ(run.boxes.texts(), (QStringList{kNetworkBox, kNetworkBox, kNetworkBox}));
  EXPECT_TRUE(run.local(kStudents).isEmpty());
  EXPECT_TRUE(run.local(kStaff).isEmpty());
}

TEST(PlatformImport, AMissingLocalTableEndsItsImportWithTheDatabaseTextAndTheNextRuns) {
  ImportRun run;
  REQUIRE_PLATFORM(run, "");
  // Only the children's table goes, so the parents and staff that follow show that one failed
  // import does not stop the next.
  ASSERT_TRUE(run.runLocal("drop table Tab_StudentInfo"));
  EXPECT_EQ(run.importAll(), (QList<bool>{true, true, true, true}));
  ASSERT_EQ(run.boxes.texts().size(), 1);
  EXPECT_TRUE(run.boxes.texts()[0].contains("Tab_StudentInfo")) << run.boxes.texts()[0].toStdString();
  EXPECT_EQ(run.local(kParents).size(), 3);
  // A person is marked only after being written locally. Marking first would lose these three,
  // since a marked entry is not fetched again.
  EXPECT_EQ(run.pending(), (QStringList{"101:600", "102:600", "103:600"}));
}

TEST(PlatformImport, AMarkingRefusedByTheServerLeavesThatPersonPendingAndTheNextImportUpdatesIt) {
  ImportRun run;
  REQUIRE_PLATFORM(run, "");
  // The trigger refuses the marking of child 102 alone, whatever account asks. DELIMITER keeps the
  // semicolons inside the trigger body from ending the statement early.
  ASSERT_TRUE(testsupport::RunPlatformSql(
      "DELIMITER //\nCREATE TRIGGER refuse BEFORE UPDATE ON wp_activedata FOR EACH ROW BEGIN "
      "IF NEW.usrid = 102 AND NEW.del = 1 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'; END IF; END//\n"
      "DELIMITER ;"));
  run.importAll();
  // Child 102 was written but not marked, and the refusal must not take the markings of 101 and
  // 103 with it.
  EXPECT_EQ(run.pending(), QStringList{"102:600"});
  EXPECT_EQ(run.local(kStudents).size(), 3);
  ASSERT_TRUE(
      testsupport::RunPlatformSql("DROP TRIGGER refuse; UPDATE wp_user SET fullname = '张红红' WHERE id = 102"));
  run.importAll();
  // The repeated import finds the existing row and updates it; the count of 3 below shows that no
  // duplicate was inserted.
  EXPECT_EQ(run.local(kStudents).value(1), "102|102|张红红|女|2021|01|0101|1");
  EXPECT_EQ(run.local(kStudents).size(), 3);
  EXPECT_TRUE(run.pending().isEmpty());
  EXPECT_TRUE(run.boxes.texts().isEmpty());
}

// The station's account may write nothing but the marking: the fixture's account could, the station's cannot.
TEST(PlatformImport, TheStationsAccountCanOnlyReadAndMark) {
  ImportRun run;
  REQUIRE_PLATFORM(run, "");
  MySQLConn conn;
  // Connects with the station's own account, whereas RunPlatformSql() works with the fixture's
  // wider rights.
  ASSERT_EQ(conn.Connect(run.db->host, run.db->stationUser, run.db->stationPassword, run.db->database, run.db->port),
            1);
  EXPECT_GT(conn.Query("select id from wp_user"), 0);
  // The results of these four statements are ignored; what counts is the platform's state
  // afterwards. Only the first may take effect.
  conn.Query("update wp_activedata set del = 1 where usrid = 101");
  conn.Query("update wp_activedata set roleid = '1' where usrid = 102");
  conn.Query("delete from wp_activedata where usrid = 103");
  conn.Query("update wp_user set fullname = 'x' where id = 101");
  // 101 is gone because marking is allowed. 102 still has role 600 and 103 still exists, so the
  // change of roleid and the delete were refused.
  EXPECT_EQ(run.pending(),
            (QStringList{"1:100", "102:600", "103:600", "201:300", "202:300", "203:300", "301:200", "302:200"}));
  QString name;
  testsupport::RunPlatformSql("SELECT fullname FROM wp_user WHERE id = 101", &name);
  EXPECT_EQ(name.trimmed(), "李小明");
}

TEST(PlatformImport, APhotographNotDeliveredIsNotStoredButThePersonIsWrittenAndMarked) {
  ImportRun run;
  REQUIRE_PLATFORM(run, "");
  // Gives the children the photographs that the second import must leave alone.
  run.importAll();
  // An existing row keeps its own photograph; new rows (a wiped table) get none.
  ASSERT_TRUE(run.runLocal("delete from Tab_FamilyInfo"));
  ASSERT_TRUE(testsupport::RunPlatformSql("UPDATE wp_activedata SET del = 0"));
  // The same three faults are set for children, whose rows exist, and for parents, whose rows were
  // just deleted, so each fault is tried on an update and on an insert.
  run.web.SetFault("/easy/photos/baby101.jpg", TinyHttpServer::Fault::NotFound);
  run.web.SetFault("/easy/photos/baby102.jpg", TinyHttpServer::Fault::HtmlPage);
  run.web.SetFault("/easy/photos/baby103.jpg", TinyHttpServer::Fault::Short);
  run.web.SetFault("/easy/photos/family201.jpg", TinyHttpServer::Fault::NotFound);
  run.web.SetFault("/easy/photos/family202.jpg", TinyHttpServer::Fault::HtmlPage);
  run.web.SetFault("/easy/photos/family203.jpg", TinyHttpServer::Fault::Short);
  EXPECT_EQ(run.importAll(), (QList<bool>{true, true, true, true}));
  // A failed download must not overwrite the stored photograph with nothing or with a part of one.
  for (const char* id : {"101", "102", "103"})
    EXPECT_EQ(run.localPhoto("Tab_StudentInfo", "StuImage", id), Photo(QString("baby%1.jpg").arg(id))) << id;
  // Shows that the parents' rows were written, so the empty photographs below are not just missing
  // rows.
  EXPECT_EQ(run.local(kParents).size(), 3);
  for (const char* id : {"201", "202", "203"}) EXPECT_TRUE(run.localPhoto("Tab_FamilyInfo", "fImage", id).isEmpty());
  // The people are marked even without their photographs. The kindergarten's entry stays because
  // its local row exists and no remote step runs for it.
  EXPECT_EQ(run.pending(), QStringList{"1:100"});
  EXPECT_TRUE(run.boxes.texts().isEmpty());
}

TEST(PlatformImport, APhotographOverTheConfiguredBoundIsNotStored) {
  ImportRun run;
  REQUIRE_PLATFORM(run, "");
  // The bound lies between two fixture files: 2,034 bytes for child 101 pass, 2,242 bytes for
  // child 102 do not.
  platform::WritePrivateProfileString("Platform", "MaxPhotoBytes", "2100", run.file("Station.ini"));
  EXPECT_EQ(run.importAll(), (QList<bool>{true, true, true, true}));
  EXPECT_EQ(run.localPhoto("Tab_StudentInfo", "StuImage", "101"), Photo("baby101.jpg"));  // 2,034 bytes
  EXPECT_TRUE(run.localPhoto("Tab_StudentInfo", "StuImage", "102").isEmpty());            // 2,242 bytes
  EXPECT_EQ(run.local(kStudents).size(), 3);
  EXPECT_TRUE(run.pending().isEmpty());
}

TEST(PlatformImport, WithoutThePictureFolderEachPeopleImportEndsAtItsFirstPerson) {
  ImportRun run;
  REQUIRE_PLATFORM(run, "");
  ASSERT_TRUE(QDir(run.file("pic")).removeRecursively());
  // Only the kindergarten step succeeds, as it handles no photographs. The others return false
  // here, unlike after a database or network failure, where they return true.
  EXPECT_EQ(run.importAll(), (QList<bool>{true, false, false, false}));
  EXPECT_TRUE(run.boxes.texts().isEmpty());
  EXPECT_TRUE(run.local(kStudents).isEmpty());
  EXPECT_TRUE(run.local(kParents).isEmpty());
  EXPECT_TRUE(run.local(kStaff).isEmpty());
  // Of the 9 entries only the kindergarten's was marked, which leaves 8.
  EXPECT_EQ(run.pending().size(), 8);
}

TEST(PlatformImport, AnOwnConnectionThatFailsIsToldOnceAndEachPeopleImportStopsAtItsFirstWrite) {
  ImportRun run;
  REQUIRE_PLATFORM(run, "");
  // The database is out of the way only while LogicProcess is constructed, because the constructor
  // opens the connection it keeps. The file is put back at once, so connections opened later work
  // and only the importer's own is unusable.
  ASSERT_TRUE(QFile::rename(run.file("nersery.mdb"), run.file("elsewhere.mdb")));
  LogicProcess import(&CDlgLogin::ShowImportText);
  ASSERT_TRUE(QFile::rename(run.file("elsewhere.mdb"), run.file("nersery.mdb")));
  EXPECT_EQ(run.boxes.texts(), QStringList{"打开数据库失败"});
  // The kindergarten step still works and shows no box, so the people imports below find its row
  // and get as far as their first write.
  EXPECT_TRUE(import.ImportNursery(kPhone));
  for (auto step : {&LogicProcess::ImportChildren, &LogicProcess::ImportParents, &LogicProcess::ImportTeachers})
    EXPECT_TRUE((import.*step)(kPhone));
  // One box from the constructor and one from each of the three people imports: 1 + 3 = 4.
  EXPECT_EQ(run.boxes.texts().size(), 4);
  EXPECT_TRUE(run.local(kStudents).isEmpty());
  EXPECT_EQ(run.pending().size(), 8);
}

TEST(PlatformImport, AStopBetweenPersonsLeavesWholePersonsAndTheRestPending) {
  ImportRun run;
  REQUIRE_PLATFORM(run, "");
  LogicProcess import(&CDlgLogin::ShowImportText);
  ASSERT_TRUE(import.ImportNursery(kPhone));
  // Shared ownership keeps the flag alive for both the importer and the watcher thread, and the
  // atomic lets one set it while the other reads.
  auto stop = std::make_shared<std::atomic<bool>>(false);
  import.m_stop = stop;
  // At 256 bytes every 20 ms, the 2,242 bytes for child 102 need 9 pieces, about 180 ms. The
  // watcher checks every millisecond and so hits that window.
  run.web.SetTrickle(256, std::chrono::milliseconds(20));  // each photograph takes a while
  std::thread watcher([&] {
    // The stop comes while the second child's photograph is on its way.
    while (run.web.requests().size() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stop->store(true);
  });
  EXPECT_TRUE(import.ImportChildren(kPhone));
  // The join has to precede the end of the scope, since the watcher refers to locals of this test.
  watcher.join();
  // The stop is honoured between persons: child 102, already under way, is finished with its
  // photograph, and 103 is not begun.
  EXPECT_EQ(run.local(kStudents),
            (QStringList{"101|101|李小明|男|2020|01|0101|1", "102|102|张小红|女|2021|01|0101|1"}));
  EXPECT_EQ(run.localPhoto("Tab_StudentInfo", "StuImage", "102"), Photo("baby102.jpg"));
  // Children come first in id order, so the first entry left shows that 101 and 102 were marked
  // and 103 was not.
  EXPECT_EQ(run.pending().mid(0, 1), QStringList{"103:600"});
}

TEST(PlatformImport, TheLoginStartsTheImportAndItsWorkerEnds) {
  ImportRun run;
  REQUIRE_PLATFORM(run, "");
  theApp.m_strIniPath = run.file("Quorbel.ini");
  CDlgLogin dlg;
  ASSERT_TRUE(dlg.Create());
  // Control 1093 takes the phone and 1094 the password.
  dlg.SetDlgItemText(1093, kPhone);
  dlg.SetDlgItemText(1094, "demo1234");
  dlg.DoLogin();
  EXPECT_EQ(dlg.result(), platform::IDOK);
  // The import runs on a worker after DoLogin() has returned. qWaitFor() keeps processing events
  // meanwhile, so anything queued to this thread is delivered while the test waits.
  EXPECT_TRUE(QTest::qWaitFor([] { return RunningDeviceWorkers() == 0; }, 60000));
  EXPECT_TRUE(AwaitDeviceWorkers(std::chrono::seconds(10)));
  EXPECT_EQ(run.local(kStudents).size(), 3);
  EXPECT_EQ(run.local(kParents).size(), 3);
  EXPECT_EQ(run.local(kStaff).size(), 2);
  EXPECT_TRUE(run.pending().isEmpty());
  EXPECT_TRUE(run.boxes.texts().isEmpty());
}

// A loopback relay to the platform server whose link the test can cut, as when the network goes: the
// connections through it end, and a new one is refused.
class PlatformRelay {
 public:
  // Binding with port 0 lets the system choose a free one, and getsockname() reads it back. The
  // socket is listening before the constructor returns, so port() can be used at once; it stays 0
  // if the setup failed.
  explicit PlatformRelay(int serverPort) : server_(serverPort) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(listener_, 8) == 0 &&
        getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length) == 0)
      port_ = ntohs(a.sin_port);
    acceptor_ = std::thread([this] { Accept(); });
  }
  ~PlatformRelay() {
    // Cut() ends the acceptor first, so pumps_ no longer grows while it is being joined.
    Cut();
    for (std::thread& pump : pumps_) pump.join();
    // Descriptors are closed only after the pumps have ended; closed earlier, a number could be
    // reused while a pump still polled it.
    for (int fd : sockets_) close(fd);
  }
  int port() const { return port_; }
  void Cut() {
    // The exchange lets only the first call through, so the destructor can call Cut() again after
    // a test did without joining the acceptor twice.
    if (cut_.exchange(true)) return;
    // Joined before the mutex is taken, because Accept() needs the mutex to finish a connection
    // and would otherwise deadlock with this thread. The listener is closed only once nobody polls
    // it.
    acceptor_.join();
    close(listener_);
    std::lock_guard lock(mutex_);
    // Shutdown ends the connections for both peers but keeps the descriptors valid for the pumps
    // that still use them.
    for (int fd : sockets_) shutdown(fd, SHUT_RDWR);
  }

 private:
  // Waits in slices of 50 ms so that a cut is noticed soon even on a silent socket. A closed peer
  // also counts as readable; the recv() that follows then returns 0.
  static bool Readable(int fd, const std::atomic<bool>& cut) {
    pollfd p{fd, POLLIN, 0};
    while (!cut)
      if (poll(&p, 1, 50) > 0) return true;
    return false;
  }
  void Accept() {
    while (Readable(listener_, cut_)) {
      const int client = accept(listener_, nullptr, nullptr);
      if (client < 0) continue;
      // Each accepted client gets a connection of its own to the server, and one pump thread for
      // each direction.
      const int server = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      a.sin_port = htons(uint16_t(server_));
      connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a);
      // Cut() walks sockets_ from another thread, so the vectors change only under the lock.
      std::lock_guard lock(mutex_);
      sockets_.insert(sockets_.end(), {client, server});
      pumps_.emplace_back([this, client, server] { Pump(client, server); });
      pumps_.emplace_back([this, client, server] { Pump(server, client); });
    }
  }
  void Pump(int from, int to) {
    char buffer[65536];
    while (Readable(from, cut_)) {
      const ssize_t n = recv(from, buffer, sizeof buffer, 0);
      // MSG_NOSIGNAL turns a write to a closed connection into an error; without it SIGPIPE would
      // end the whole test process.
      if (n <= 0 || send(to, buffer, size_t(n), MSG_NOSIGNAL) != n) break;
    }
    // Passes the end on: the opposite pump reads from this socket, gets 0 and stops too, so one
    // closed side ends both directions.
    shutdown(to, SHUT_RDWR);
  }

  const int server_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> cut_{false};
  std::mutex mutex_;
  // Holds both ends of each relayed connection, guarded by mutex_; they stay open until the
  // destructor.
  std::vector<int> sockets_;
  std::vector<std::thread> pumps_;
  std::thread acceptor_;
};

// 120 more children after the fixture's three, each with one photograph, so that the import reads its persons in
// three groups and asks for its photographs ahead across their bounds: 1047, the last of the first group, has three
// photographs, and 1048, the first of the second, one under a path of its own.
const char kThreeGroupsSql[] =
    "INSERT INTO wp_user (id, fullname, sex, year, tel, relation)"
    " SELECT seq, CONCAT('孩子', seq), '1', '2020', '', '' FROM seq_1001_to_1120;"
    "INSERT INTO wp_baby_nursery SELECT seq, 1 FROM seq_1001_to_1120;"
    "INSERT INTO wp_family_baby SELECT seq + 4000, seq FROM seq_1001_to_1120;"
    "INSERT INTO wp_family_baby VALUES (6047, 1047), (7047, 1047);"
    "INSERT INTO wp_imgurl (user_id, baby_id, imgurl)"
    " SELECT seq + 4000, 1, CONCAT('photos/baby10', seq % 3 + 1, '.jpg') FROM seq_1001_to_1120 WHERE seq <> 1048;"
    "INSERT INTO wp_imgurl (user_id, baby_id, imgurl) VALUES (5048, 1, 'first/baby1048.jpg'),"
    " (6047, 1, 'photos/baby101.jpg'), (7047, 1, 'photos/baby102.jpg');"
    "INSERT INTO wp_activedata (tabname, nuid, usrid, roleid, del)"
    " SELECT 'wp_user', '1', seq, '600', 0 FROM seq_1001_to_1120 ORDER BY seq;";
// No fixture file lies under this path, so a test has to give it an answer. It is requested for
// child 1048 alone, which makes it a signal that the import has reached the second group.
const QByteArray kGatePath = "/easy/first/baby1048.jpg";

// The usrids of the pending children.
QStringList PendingChildren(const ImportRun& run) {
  QStringList children;
  for (const QString& entry : run.pending())
    if (entry.endsWith(":600")) children << entry.chopped(4);
  return children;
}

// Both bounds are included: Ids(1048, 1120) has 73 entries.
QStringList Ids(int first, int last) {
  QStringList ids;
  for (int id = first; id <= last; ++id) ids << QString::number(id);
  return ids;
}

TEST(PlatformImport, AcrossItsGroupsEveryChildComesWithItsPhotographsAndIsMarked) {
  ImportRun run;
  REQUIRE_PLATFORM(run, kThreeGroupsSql);
  run.web.SetAnswer(kGatePath, testsupport::HttpResponse(200, Photo("baby103.jpg"), "image/jpeg"));
  LogicProcess import(&CDlgLogin::ShowImportText);
  ASSERT_TRUE(import.ImportNursery(kPhone));
  EXPECT_TRUE(import.ImportChildren(kPhone));
  EXPECT_TRUE(run.boxes.texts().isEmpty()) << run.boxes.texts().join(';').toStdString();
  EXPECT_TRUE(PendingChildren(run).isEmpty());
  // UserID is text, so a plain sort would put "1001" before "101"; sorting by length first gives
  // the numeric order.
  const QStringList students = run.local("select UserID from Tab_StudentInfo order by length(UserID), UserID");
  EXPECT_EQ(students, QStringList({"101", "102", "103"}) + Ids(1001, 1120));
  // Every photograph asked for once: the fixture's three, one per added child, two more of 1047.
  EXPECT_EQ(run.web.requests().size(), 3 + 120 + 2);
  const QByteArray photo1047 = run.localPhoto("Tab_StudentInfo", "StuImage", "1047");
  EXPECT_TRUE(photo1047 == Photo("baby101.jpg") || photo1047 == Photo("baby102.jpg") ||
              photo1047 == Photo("baby103.jpg"));
  // Child 1048 opens the second group, and its photograph comes from the answer set above, so a
  // mix-up at the border between groups would show here.
  EXPECT_EQ(run.localPhoto("Tab_StudentInfo", "StuImage", "1048"), Photo("baby103.jpg"));
  EXPECT_EQ(run.localPhoto("Tab_StudentInfo", "StuImage", "1120"), Photo("baby102.jpg"));  // 1120 % 3 + 1 = 2
}

// The link to the platform goes once the first group is marked, while the photograph of the second group's first
// child is on its way: the first group keeps its markings, the operator is told once, and the rest stays pending.
TEST(PlatformImport, APlatformLostAfterTheFirstGroupKeepsItsMarkingsShowsOneBoxAndLeavesTheRestPending) {
  ImportRun run;
  REQUIRE_PLATFORM(run, kThreeGroupsSql);
  PlatformRelay relay(run.db->port);
  // Only the application goes through the relay. The test's own queries reach the server directly
  // and can still read the pending entries after the cut.
  theApp.m_nRemotePort = relay.port();
  // The groups hold 50 children: 101 to 103 with 1001 to 1047, then 1048 to 1097, then the
  // remaining 23 up to 1120.
  const QStringList secondAndThirdGroups = Ids(1048, 1120);
  bool firstGroupMarked = false;
  run.web.SetAnswer(kGatePath, testsupport::HttpResponse(200, Photo("baby103.jpg"), "image/jpeg"));
  // Holds back the photograph of 1048 until the first group's markings are visible, for at most 10
  // s, and only then cuts the link. Without the wait the cut could come before those markings and
  // the outcome would depend on timing.
  run.web.SetBeforeAnswer(kGatePath, [&] {
    firstGroupMarked = QTest::qWaitFor([&] { return PendingChildren(run) == secondAndThirdGroups; }, 10000);
    relay.Cut();
  });
  LogicProcess import(&CDlgLogin::ShowImportText);
  // Still goes through the intact relay; the children's import needs the local row it writes.
  ASSERT_TRUE(import.ImportNursery(kPhone));
  EXPECT_TRUE(import.ImportChildren(kPhone));
  // Tells a real loss after the first group from a wait that ran out, which would make the checks
  // below meaningless.
  EXPECT_TRUE(firstGroupMarked);
  // The second group's markings and the third group's reading both need the lost link, yet the
  // operator sees a single box.
  EXPECT_EQ(run.boxes.texts(), QStringList{kNetworkBox});
  EXPECT_EQ(PendingChildren(run), secondAndThirdGroups);
  // The second group's details had been read: it is written, and comes again as an update.
  EXPECT_EQ(run.local("select UserID from Tab_StudentInfo order by length(UserID), UserID"),
            QStringList({"101", "102", "103"}) + Ids(1001, 1097));
}

}  // namespace
