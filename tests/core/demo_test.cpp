// The demo of scripts/run.sh: the local rows it prepares for a first handover, and its stop by signal with the
// demo platform's servers, for the station and for openwindow.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <csignal>

#include "tests/core/logtest.h"
#include "tests/testmain/testsupport.h"

namespace {

const QString kDemoSql = QStringLiteral(KV_SOURCE_DIR "/scripts/demo-station.sql");

// Runs sqlite3 on `db` with `input` on its standard input (a file) or `sql` as its argument; its output.
QString Sqlite(const QString& db, const QString& sql, const QString& input = QString()) {
  QProcess p;
  if (!input.isEmpty()) p.setStandardInputFile(input);
  p.start(QStringLiteral("sqlite3"), input.isEmpty() ? QStringList{"-bail", db, sql} : QStringList{"-bail", db});
  EXPECT_TRUE(p.waitForFinished(30000));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

TEST(Demo, PreparesTheGradeTheClassAndTheBoundParentCardOnceOnAFreshDatabase) {
  testsupport::ScratchFolder dir;
  const QString db = dir.file("nersery.mdb");
  ASSERT_EQ(QProcess::execute(KV_PROGRAM_DIR "mkdb", {db}), 0);
  Sqlite(db, QString(), kDemoSql);
  Sqlite(db, QString(), kDemoSql);  // every start of the demo runs it again: nothing doubles
  EXPECT_EQ(Sqlite(db, "select gradecode, GradeName from Grade"), "01|小班");
  EXPECT_EQ(Sqlite(db, "select Classcode, ClassName, Gradecode from Class"), "0101|小一班|01");
  EXPECT_EQ(Sqlite(db, "select GradeCode, ClassCode from EduCode"), "01|0101");
  // The card with the identity "DEMO0001" is an issued parent card in use, bound to the demo parent, platform
  // user 201, whose child is the platform's user 101.
  EXPECT_EQ(Sqlite(db,
                   "select e.CardTypeCode, e.CardStatus, f.UserID, f.FamilyNo, f.StuNo, f.fName, f.fChengHu "
                   "from Tab_ElecLabelInfo e join Tab_FamilyInfo f on f.ElecLabelNo = e.ElecLabelNo "
                   "where e.ElecLabel = 'DEMO0001'"),
            "02|1|201|201|101|李建国|爸爸");
  EXPECT_EQ(Sqlite(db, "select count(*) from Tab_FamilyInfo"), "1");
}

TEST(Demo, KeepsWhatAnOperatorChangedAndBindsAParentRowWithoutACard) {
  testsupport::ScratchFolder dir;
  const QString db = dir.file("nersery.mdb");
  ASSERT_EQ(QProcess::execute(KV_PROGRAM_DIR "mkdb", {db}), 0);
  Sqlite(db,
         "insert into Grade (gradecode, GradeName) values ('01', '大班');"
         "insert into Tab_FamilyInfo (FamilyNo, UserID, fName, StuNo) values ('201', '201', '李建国', '101')");
  Sqlite(db, QString(), kDemoSql);
  EXPECT_EQ(Sqlite(db, "select GradeName from Grade"), "大班");
  EXPECT_EQ(Sqlite(db, "select count(*), min(ElecLabelNo) from Tab_FamilyInfo"), "1|022000010100001");
}

// Runs `command` from a program folder of its own beside the demo platform, as scripts/run.sh starts the
// station, and sends the script `sig` once the station has started: the station ends in order, the demo's
// servers stop after it and leave nothing in the runtime folder.
void SignalTheDemoScript(const QStringList& command, int sig) {
  SCOPED_TRACE(command.join(' ').toStdString() + " and signal " + std::to_string(sig));
  logtest::LogFolder folder;
  testsupport::ScratchFolder runtime;
  for (const char* program : {"Kelvanu", "openwindow", "platformweb"})
    ASSERT_TRUE(QFile::copy(KV_PROGRAM_DIR + QString::fromLatin1(program), folder.file(program))) << program;
  ASSERT_EQ(QProcess::execute(KV_PROGRAM_DIR "mkdb", {folder.file("nersery.mdb")}), 0);
  folder.write("Station.ini", "[Devices]\nCOM1=simulator\n");
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_RUNTIME_DIR", runtime.path());
  env.insert("QT_QPA_PLATFORM", "offscreen");
  QProcess demo;
  demo.setProcessEnvironment(env);
  demo.setWorkingDirectory(folder.path());
  demo.start("bash", QStringList{KV_SOURCE_DIR "/scripts/demo-platform.sh", folder.path()} + command);
  ASSERT_TRUE(demo.waitForStarted(10000));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return folder.log().contains("程序启动成功。") || demo.state() == QProcess::NotRunning; }, 120000));
  ASSERT_EQ(demo.state(), QProcess::Running) << demo.readAllStandardError().toStdString();
  const QString said = QString::fromUtf8(demo.readAllStandardOutput());
  const QRegularExpressionMatch ports =
      QRegularExpression(R"(database on [0-9.]+:(\d+), [^\n]*on http://[0-9.]+(?::(\d+))?/)").match(said);
  ASSERT_TRUE(ports.hasMatch()) << said.toStdString();
  const int dbPort = ports.captured(1).toInt();
  const int webPort = ports.captured(2).isEmpty() ? 80 : ports.captured(2).toInt();
  ASSERT_TRUE(testsupport::LoopbackAccepts(dbPort));
  ASSERT_TRUE(testsupport::LoopbackAccepts(webPort));
  ASSERT_FALSE(QDir(runtime.path()).entryList({"kelvanu-platformweb-*.sock"}, QDir::System).isEmpty());

  ASSERT_EQ(kill(pid_t(demo.processId()), sig), 0);
  ASSERT_TRUE(demo.waitForFinished(60000));
  EXPECT_EQ(demo.exitCode(), 0) << demo.readAllStandardError().toStdString();
  QStringList lines;
  for (const QString& line : folder.log().split("\r\n", Qt::SkipEmptyParts)) lines << line.mid(20);
  ASSERT_GE(lines.size(), 2);
  EXPECT_EQ(lines.last(), "Super logger has exited.");
  EXPECT_EQ(lines[lines.size() - 2], "程序退出成功。");
  EXPECT_FALSE(testsupport::LoopbackAccepts(dbPort));
  EXPECT_FALSE(testsupport::LoopbackAccepts(webPort));
  EXPECT_EQ(QDir(runtime.path()).entryList({"*.sock"}, QDir::System), QStringList());
}

TEST(Demo, ASignalToTheDemoScriptClosesTheStationInOrderAndThenTheServers) {
  for (const int sig : {SIGTERM, SIGINT}) SignalTheDemoScript({"./Kelvanu"}, sig);
}

// openwindow stops as the station does; its password window waits in the platform login, the operators window
// opens at once.
TEST(Demo, ASignalToTheDemoScriptClosesOpenwindowInOrderAndThenTheServers) {
  SignalTheDemoScript({"./openwindow", "password"}, SIGTERM);
  SignalTheDemoScript({"./openwindow", "operators"}, SIGINT);
}

}  // namespace
