// Start-up and exit of the application object, driven in-process against a scratch program folder, and the
// real program's single-instance start and its stop by signal with a window or box open.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <csignal>

#include "core/Config.h"
#include "core/TovraneApp.h"
#include "core/ui/StationProcess.h"
#include "devices/led/ledscreens.h"
#include "platform/ado/adoconn.h"
#include "platform/codepage.h"
#include "platform/diag.h"
#include "tests/core/logtest.h"
#include "tests/testmain/printers.h"

using namespace std::chrono_literals;

namespace {

// An empty local database, so that the shared connection opens without a message.
void CreateDatabase(const testsupport::ScratchFolder& folder) {
  QString error;
  ASSERT_TRUE(platform::ado::CreateDatabaseFile(folder.file("nersery.mdb"), QString(), &error)) << error.toStdString();
}

// The application object's life in the process, as main runs it, around one test. Every message box of the run
// is answered and recorded, so that none waits for a person.
class AppRun : public logtest::LogFolder {
 public:
  AppRun() {
    CreateDatabase(*this);
    stationprocess::CreateApplication();  // with the exit routine's boxes shown, as main sets it up
    SuperLog::Start();
  }
  ~AppRun() {
    SuperLog::Stop();
    theApp.Destroy();
  }
  BOOL init() {
    const BOOL ok = theApp.InitInstance();
    startBoxes_ = boxes.texts().size();
    return ok;
  }
  // The boxes shown since start-up ended.
  QStringList exitBoxes() const { return boxes.texts().mid(startBoxes_); }
  void writeGbk(const QString& name, const QString& text) const {
    write(name, QByteArray::fromStdString(platform::ToAnsi(text)));
  }
  // The log's lines, without time stamps.
  QStringList lines() const {
    QStringList out;
    for (const QString& line : log().split("\r\n", Qt::SkipEmptyParts)) out << line.mid(20);
    return out;
  }

  testsupport::BoxRecorder boxes;

 private:
  qsizetype startBoxes_ = 0;
};

TEST(TovraneApp, StartWithoutIniFilesUsesDefaults) {
  AppRun run;
  ASSERT_EQ(run.init(), TRUE);
  EXPECT_EQ(theApp.m_strIniPath, run.file("Quorbel.ini"));
  EXPECT_EQ(theApp.m_strCtrlIniPath, run.file("Controler.ini"));
  EXPECT_EQ(theApp.m_readerStartReq.port, 0);
  EXPECT_EQ(theApp.m_readerStartReq.baud, 0);
  EXPECT_EQ(theApp.m_readerStartReq.action, "连接");
  EXPECT_EQ(theApp.m_nCtrlPort, 1);
  EXPECT_EQ(theApp.m_nCtrlAddr, 1);
  EXPECT_EQ(theApp.m_ctrlStartReq.port, 1);
  EXPECT_EQ(theApp.m_ctrlStartReq.action, "连接");
  for (const QString& classNo : theApp.m_strClassNo) EXPECT_EQ(classNo, "0");
  EXPECT_EQ(theApp.m_bEnableModules, TRUE);
  EXPECT_EQ(theApp.m_bCanDelete, TRUE);
  EXPECT_EQ(theApp.m_bEnableAdminCmds, FALSE);
  EXPECT_EQ(theApp.m_bEnableDbConfig, FALSE);
  EXPECT_EQ(theApp.m_bLoggedIn, FALSE);
  EXPECT_TRUE(theApp.m_pMySql);
  EXPECT_TRUE(theApp.m_adoConn);
  EXPECT_EQ(theApp.m_hCtrlDll, nullptr);
  EXPECT_EQ(theApp.m_nLedCount, 0);
  EXPECT_EQ(theApp.m_nRemotePort, 3306);
  EXPECT_EQ(theApp.ExitInstance(), 0);
  // Nothing but the log's own files was written: no configuration file is created by reading it.
  EXPECT_FALSE(QFile::exists(run.file("Quorbel.ini")));
  EXPECT_FALSE(QFile::exists(run.file("Controler.ini")));
}

TEST(TovraneApp, ReadsTheInstalledFiles) {
  AppRun run;
  ASSERT_TRUE(QFile::copy(KV_SOURCE_DIR "/resources/install/Controler.ini", run.file("Controler.ini")));
  run.writeGbk("Quorbel.ini",
               "[SETION11]\nBOUND=J-115200\n[SETION12]\nCOM=2\n[SETION18]\nCtrlPort=COM3\n"
               "[SETION19]\nCtrlBid=设备4\n");
  run.write("Station.ini", "[Platform]\nUser=kg\nPort=3307\n[Devices]\nLedScreenCount=2\n");
  theApp.Create();
  ASSERT_EQ(run.init(), TRUE);
  EXPECT_EQ(theApp.m_strClassNo[0], "0101");
  EXPECT_EQ(theApp.m_strClassNo[1], "0102");
  EXPECT_EQ(theApp.m_strClassNo[2], "0201");
  EXPECT_EQ(theApp.m_strClassNo[15], "0");
  EXPECT_EQ(theApp.m_readerStartReq.baud, 115200);
  EXPECT_EQ(theApp.m_readerStartReq.port, 2);
  EXPECT_EQ(theApp.m_nCtrlPort, 3);
  EXPECT_EQ(theApp.m_ctrlStartReq.port, 3);
  EXPECT_EQ(theApp.m_nCtrlAddr, 4);
  EXPECT_EQ(theApp.m_szRemoteUser, "kg");
  EXPECT_EQ(theApp.m_szRemoteDb, "kg");  // the account's name when no database is named
  EXPECT_EQ(theApp.m_nRemotePort, 3307);
  EXPECT_EQ(theApp.m_nLedCount, 2);
  theApp.ExitInstance();
}

enum class Form { Speed, Port, Address };
struct MappingCase {
  Form form;
  const char* text;
  int expected;
};

class TextMapping : public ::testing::TestWithParam<MappingCase> {};

TEST_P(TextMapping, ExactTextsOnly) {
  const MappingCase& c = GetParam();
  const QString text = QString::fromUtf8(c.text);
  switch (c.form) {
    case Form::Speed:
      EXPECT_EQ(config::ReaderSpeedFromText(text), c.expected) << c.text;
      break;
    case Form::Port:
      EXPECT_EQ(config::CtrlPortFromText(text, 1), c.expected) << c.text;
      break;
    case Form::Address:
      EXPECT_EQ(config::CtrlAddrFromText(text, 1), c.expected) << c.text;
      break;
  }
}

std::string MappingName(const testing::TestParamInfo<MappingCase>& info) {
  const char* const forms[] = {"Speed", "Port", "Address"};
  return forms[int(info.param.form)] + ('_' + testsupport::ParamName(info.param.text));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextMapping,
    ::testing::Values(MappingCase{Form::Speed, "A-9600", 9600}, MappingCase{Form::Speed, "B-14400", 14400},
                      MappingCase{Form::Speed, "C-19200", 19200}, MappingCase{Form::Speed, "D-28800", 28800},
                      MappingCase{Form::Speed, "E-38400", 38400}, MappingCase{Form::Speed, "F-57600", 57600},
                      MappingCase{Form::Speed, "J-115200", 115200}, MappingCase{Form::Speed, "j-115200", 0},
                      MappingCase{Form::Speed, "115200", 0}, MappingCase{Form::Speed, "0", 0},
                      MappingCase{Form::Speed, "", 0}, MappingCase{Form::Port, "COM1", 1},
                      MappingCase{Form::Port, "COM4", 4}, MappingCase{Form::Port, "COM5", 1},
                      MappingCase{Form::Port, "com2", 1}, MappingCase{Form::Port, "0", 1},
                      MappingCase{Form::Address, "设备1", 1}, MappingCase{Form::Address, "设备3", 3},
                      MappingCase{Form::Address, "设备4", 4}, MappingCase{Form::Address, "设备5", 1},
                      MappingCase{Form::Address, "0", 1}),
    MappingName);

// The platform layer's and the devices' own lines reach the log, as main points them there.
struct DiagToLog {
  DiagToLog() {
    platform::SetDiagSink([](int level, const QString& text) { SuperLog::Write(level, text); });
  }
  ~DiagToLog() { platform::SetDiagSink({}); }
};

struct ReaderStartCase {
  const char* name;
  const char* com1;  // [Devices] COM1 of Station.ini
  QStringList present;
  QStringList absent;
};

class ReaderStart : public ::testing::TestWithParam<ReaderStartCase> {};

// Start-up reports a reader as initialised only when one was found; otherwise the port and the reason, level 2.
TEST_P(ReaderStart, LogsWhatWasFound) {
  const ReaderStartCase& c = GetParam();
  AppRun run;
  DiagToLog diag;
  run.write("Station.ini", QByteArray("[Devices]\nCOM1=") + c.com1 + "\n");
  ASSERT_EQ(run.init(), TRUE);
  EXPECT_EQ(theApp.ExitInstance(), 0);  // waits for the reader's worker
  SuperLog::Stop();
  const QStringList lines = run.lines();
  for (const QString& line : c.present) EXPECT_TRUE(lines.contains(line)) << line.toStdString();
  for (const QString& line : c.absent) EXPECT_FALSE(lines.contains(line)) << line.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReaderStart,
    ::testing::Values(
        ReaderStartCase{"EmptyPort",
                        "",
                        {"开始连接设备.", "Error! COM1: no card reader, [Devices] COM1 of Station.ini is empty"},
                        {"设备初始化成功."}},
        ReaderStartCase{
            "DevicePath",
            "/dev/ttyS7",
            {"开始连接设备.", "Error! COM1 (/dev/ttyS7): no card reader, only the simulated one is available"},
            {"设备初始化成功."}},
        ReaderStartCase{"Simulator", "simulator", {"开始连接设备.", "设备初始化成功.", " 读取设备状态成功."}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Ports that another program holds: the services say which port and why, and start-up goes on.
// A socket of this test on a port of every interface; closed with the object. The other start-up tests of this
// suite run in parallel and hold the same ports for a moment, so the test waits until it holds them itself: were
// it to leave the port to one of them, that one could let it go before the station tries, and the station would
// then bind it.
struct HeldPort {
  HeldPort(int type, uint16_t port) : fd(socket(AF_INET, type, 0)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    const auto bound = [&] {
      return bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0 &&
             (type != SOCK_STREAM || listen(fd, 1) == 0);
    };
    held = QTest::qWaitFor(bound, 60000);
  }
  ~HeldPort() { close(fd); }
  int fd;
  bool held = false;
};

TEST(TovraneApp, PortsThatCannotBeBoundAreLogged) {
  const HeldPort terminalPort(SOCK_STREAM, 5678), discoveryPort(SOCK_DGRAM, 9766);
  ASSERT_TRUE(terminalPort.held && discoveryPort.held);
  AppRun run;
  DiagToLog diag;
  ASSERT_EQ(run.init(), TRUE);
  EXPECT_EQ(theApp.ExitInstance(), 0);
  SuperLog::Stop();
  const QStringList lines = run.lines();
  EXPECT_TRUE(lines.contains("Error! the terminal service cannot use port 5678: Address already in use"))
      << lines.join('\n').toStdString();
  EXPECT_TRUE(lines.contains("Error! the discovery responder cannot use port 9766: Address already in use"))
      << lines.join('\n').toStdString();
  EXPECT_TRUE(lines.contains("程序启动成功。"));
}

// A database that cannot be opened is logged, in Chinese with the engine's own text, and then shown; start-up
// goes on.
TEST(TovraneApp, ADatabaseThatCannotBeOpenedIsLoggedAsWellAsShown) {
  logtest::LogFolder dir;
  dir.write("nersery.mdb", "this is not a database, only a file of text that is long enough to be read as one");
  testsupport::BoxRecorder boxes;
  SuperLog::Start();
  DiagToLog diag;
  stationprocess::CreateApplication();  // as the program sets itself up
  ASSERT_EQ(theApp.InitInstance(), TRUE);
  theApp.ExitInstance();
  SuperLog::Stop();
  theApp.Destroy();
  ASSERT_FALSE(boxes.texts().isEmpty());
  const QString shown = boxes.texts().first();
  EXPECT_TRUE(shown.startsWith("文件不是数据库：file is not a database")) << shown.toStdString();
  EXPECT_TRUE(dir.log().contains("Error! 打开数据库失败：" + shown)) << dir.log().toStdString();
}

TEST(TovraneApp, ExitWithoutTheDriverStillEnds) {
  AppRun run;
  ASSERT_EQ(run.init(), TRUE);
  EXPECT_EQ(theApp.ExitInstance(), 0);
  SuperLog::Stop();
  const QStringList lines = run.lines();
  const qsizetype failed = lines.indexOf("加载控制器驱动库失败");
  const qsizetype started = lines.indexOf("程序启动成功。");
  const qsizetype closeFailed = lines.indexOf("关闭控制器串口失败.");
  const qsizetype exited = lines.indexOf("程序退出成功。");
  EXPECT_GE(failed, 0);
  EXPECT_GT(started, failed);
  EXPECT_GT(closeFailed, started);
  EXPECT_GT(exited, closeFailed);
  EXPECT_TRUE(run.exitBoxes().isEmpty()) << run.boxes.texts().join(' ').toStdString();
}

TEST(TovraneApp, ExitClosesTheDriverPort) {
  AppRun run;
  ASSERT_TRUE(QFile::copy(KV_PROGRAM_DIR "XZXNYN.so", run.file("XZXNYN.so")));
  run.write("Station.ini", "[Devices]\nCOM1=simulator\n");
  ASSERT_EQ(run.init(), TRUE);
  EXPECT_NE(theApp.m_hCtrlDll, nullptr);
  EXPECT_EQ(theApp.ExitInstance(), 0);
  EXPECT_EQ(theApp.m_hCtrlDll, nullptr);
  SuperLog::Stop();
  const QStringList lines = run.lines();
  EXPECT_TRUE(lines.contains("加载控制器驱动库成功"));
  EXPECT_FALSE(lines.contains("关闭控制器串口失败."));
  EXPECT_TRUE(lines.contains("程序退出成功。"));
}

TEST(TovraneApp, ExitDisconnectsTheReader) {
  AppRun run;
  run.write("Station.ini", "[Devices]\nCOM1=simulator\n");
  ASSERT_EQ(run.init(), TRUE);
  // Start-up's reader worker connects the simulated reader on COM1.
  ASSERT_TRUE(QTest::qWaitFor([] { return theApp.m_hReader != 0; }, 20000));
  EXPECT_EQ(theApp.ExitInstance(), 0);
  EXPECT_EQ(run.exitBoxes(), QStringList{"设备断开连接成功!"});
  EXPECT_EQ(theApp.m_hReader, 0);
  EXPECT_TRUE(run.waitFor("程序退出成功。"));
}

TEST(TovraneApp, ExitEndsAtOnceWhenTheReaderDoesNotClose) {
  AppRun run;
  ASSERT_EQ(run.init(), TRUE);
  theApp.m_hReader = 4711;  // no reader has this handle
  EXPECT_EQ(theApp.ExitInstance(), 0);
  EXPECT_EQ(run.exitBoxes(), QStringList{"设备断开连接失败!"});
  SuperLog::Stop();
  EXPECT_FALSE(run.lines().contains("关闭控制器串口失败."));
  EXPECT_FALSE(run.lines().contains("程序退出成功。"));
}

TEST(TovraneApp, ExitClosesTheLedScreensItDrives) {
  for (int count : {0, 2}) {
    AppRun run;
    devices::led::ResetForTests();
    ASSERT_EQ(run.init(), TRUE);
    theApp.m_nLedCount = count;
    for (int screen = 1; screen <= count; ++screen)
      User_RealtimeSendData(screen, 0, 0, 8, 8, QImage(8, 8, QImage::Format_RGB32));
    const int callsBefore = devices::led::LedCallCount();
    theApp.ExitInstance();
    if (count == 0) {
      EXPECT_EQ(devices::led::LedCallCount(), callsBefore);  // no LED call at all
    }
    for (int screen = 1; screen <= count; ++screen) {
      EXPECT_FALSE(devices::led::Screen(screen).connected) << screen;
      EXPECT_TRUE(devices::led::Screen(screen).picture.isNull()) << screen;
    }
  }
}

// A program that leaves a mark in the folder it lives in.
void WriteMarkingProgram(const testsupport::ScratchFolder& folder, const QString& name) {
  folder.write(name, "#!/bin/sh\necho ran > \"$(dirname \"$0\")/ran.txt\"\n");
  ASSERT_EQ(chmod(folder.file(name).toLocal8Bit().constData(), 0755), 0);
}

enum class UpdatePath { Full, FromProgramFolder };
struct UpdaterCase {
  const char* name;
  UpdatePath path;
  const char* program;  // [SETION23] update names this file
  bool runs;
};
void PrintTo(const UpdaterCase& c, std::ostream* os) { *os << c.name; }

class UpdateLauncher : public ::testing::TestWithParam<UpdaterCase> {};

TEST_P(UpdateLauncher, RunsTheNamedProgramDirectly) {
  const UpdaterCase& c = GetParam();
  AppRun run;
  // With a blank in its name that a shell would split.
  WriteMarkingProgram(run, "my updater");
  const QString program = QString::fromUtf8(c.program);
  run.writeGbk("Quorbel.ini",
               "[SETION23]\nupdate=" + (c.path == UpdatePath::Full ? run.file(program) : program) + "\n");
  ASSERT_EQ(run.init(), TRUE);
  if (c.runs) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(run.file("ran.txt")); }, 20000));
  }
  theApp.ExitInstance();
  if (!c.runs) {
    EXPECT_FALSE(QFile::exists(run.file("ran.txt")));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, UpdateLauncher,
                         ::testing::Values(UpdaterCase{"FullPath", UpdatePath::Full, "my updater", true},
                                           UpdaterCase{"FromTheProgramFolder", UpdatePath::FromProgramFolder,
                                                       "my updater", true},
                                           UpdaterCase{"NoSuchFile", UpdatePath::FromProgramFolder, "Fennork", false},
                                           UpdaterCase{"AFolder", UpdatePath::FromProgramFolder, ".", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The installation's files as the build lays them out, in a program folder of their own: its start runs the
// updater beside it, not the one of the build they came from.
TEST(TovraneApp, TheInstalledFilesStartTheUpdaterOfTheirOwnFolder) {
  AppRun run;
  ASSERT_EQ(
      QProcess::execute("cmake", {"-DSOURCE_DIR=" KV_SOURCE_DIR "/resources/install", "-DPROGRAM_DIR=" + run.path(),
                                  "-P", KV_SOURCE_DIR "/cmake/CopyProgramFiles.cmake"}),
      0);
  WriteMarkingProgram(run, "Fennork");
  ASSERT_EQ(run.init(), TRUE);
  EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(run.file("ran.txt")); }, 20000));
  theApp.ExitInstance();
}

// The real program (or the tests' station with a window open), copied into a folder of its own, which it then
// takes for its program folder.
class Station {
 public:
  explicit Station(const QProcessEnvironment& env, const QString& program = QStringLiteral(KV_PROGRAM_DIR "Kelvanu"))
      : name(QFileInfo(program).fileName()) {
    EXPECT_TRUE(QFile::copy(program, folder.file(name)));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(folder.path());
  }
  ~Station() {
    if (process.state() != QProcess::NotRunning) {
      process.kill();
      process.waitForFinished(10000);
    }
  }
  void start(const QStringList& args = {}) { process.start(folder.file(name), args); }
  QStringList files() const { return QDir(folder.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot); }
  QString log() const { return logtest::LogText(folder); }
  // The log's lines, without time stamps.
  QStringList lines() const {
    QStringList out;
    for (const QString& line : log().split("\r\n", Qt::SkipEmptyParts)) out << line.mid(20);
    return out;
  }
  // Sends `sig` and expects the end in order: exit code 0, the exit routine's line last before the logger's.
  void expectStopInOrder(int sig) {
    ASSERT_EQ(kill(pid_t(process.processId()), sig), 0);
    ASSERT_TRUE(process.waitForFinished(30000)) << "still running after signal " << sig;
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    const QStringList all = lines();
    ASSERT_GE(all.size(), 3);
    EXPECT_EQ(all.last(), "Super logger has exited.");
    EXPECT_EQ(all[all.size() - 2], "程序退出成功。") << all.join('\n').toStdString();
  }

  const QString name;
  testsupport::ScratchFolder folder;
  QProcess process;
};

// The environment of a station process: a runtime folder of its own and no display.
QProcessEnvironment StationEnvironment(const testsupport::ScratchFolder& runtime) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_RUNTIME_DIR", runtime.path());
  env.insert("QT_QPA_PLATFORM", "offscreen");
  return env;
}

// Asked by a signal to end, the station closes in order with nobody at the screen: the exit routine's box is
// logged instead of waiting, and its last line is the exit's own, before the logger's closing line. The reader
// is released: the card tool finds none afterwards.
TEST(TovraneApp, ASignalEndsTheProgramInOrderWithoutWaitingOnABox) {
  for (const int sig : {SIGTERM, SIGINT}) {
    testsupport::ScratchFolder runtime;
    Station station(StationEnvironment(runtime));
    CreateDatabase(station.folder);
    ASSERT_TRUE(QFile::copy(KV_PROGRAM_DIR "XZXNYN.so", station.folder.file("XZXNYN.so")));
    station.folder.write("Station.ini", "[Devices]\nCOM1=simulator\n");
    station.start();
    ASSERT_TRUE(station.process.waitForStarted(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return station.log().contains(" 读取设备状态成功."); }, 60000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return station.log().contains("程序启动成功。"); }, 60000));
    ASSERT_EQ(kill(pid_t(station.process.processId()), sig), 0);
    ASSERT_TRUE(station.process.waitForFinished(30000)) << sig;
    EXPECT_EQ(station.process.exitStatus(), QProcess::NormalExit) << sig;
    EXPECT_EQ(station.process.exitCode(), 0) << sig;
    QStringList lines;
    for (const QString& line : station.log().split("\r\n", Qt::SkipEmptyParts)) lines << line.mid(20);
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.last(), "Super logger has exited.") << sig;
    EXPECT_EQ(lines[lines.size() - 2], "程序退出成功。") << sig;
    EXPECT_TRUE(lines.contains("设备断开连接成功!")) << sig;
    EXPECT_TRUE(QDir(runtime.path()).entryList({"*.sock"}, QDir::System).isEmpty()) << sig;
  }
}

struct OpenWindowCase {
  const char* window;  // as the tests' station names it
  int sig;
};
void PrintTo(const OpenWindowCase& c, std::ostream* os) { *os << c.window << " and signal " << c.sig; }

class StopWithAWindowOpen : public ::testing::TestWithParam<OpenWindowCase> {};

// One signal ends the station in order whatever it has open: no window is asked whether it may close (a station
// dialog that decides its own close once closed itself and left the program running), and an open box or modal
// dialog ends its wait as if closed.
TEST_P(StopWithAWindowOpen, OneSignalEndsTheStationInOrder) {
  const OpenWindowCase& c = GetParam();
  testsupport::ScratchFolder runtime;
  Station station(StationEnvironment(runtime), QStringLiteral(KV_STATION_WINDOW));
  QString error;
  ASSERT_TRUE(station.folder.makeStationDatabase(&error)) << error.toStdString();
  station.start({c.window});
  ASSERT_TRUE(station.process.waitForStarted(10000));
  QByteArray said;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        said += station.process.readAllStandardOutput();
        return said.contains('\n') || station.process.state() == QProcess::NotRunning;
      },
      60000));
  ASSERT_EQ(said, QByteArray("open ") + c.window + "\n") << station.process.readAllStandardError().toStdString();
  station.expectStopInOrder(c.sig);
}

INSTANTIATE_TEST_SUITE_P(Cases, StopWithAWindowOpen,
                         ::testing::Values(OpenWindowCase{"handover", SIGTERM}, OpenWindowCase{"handover", SIGINT},
                                           OpenWindowCase{"attendance", SIGTERM}, OpenWindowCase{"record", SIGTERM},
                                           OpenWindowCase{"login", SIGTERM}, OpenWindowCase{"box", SIGINT}),
                         [](const auto& info) {
                           return std::string(info.param.window) + (info.param.sig == SIGINT ? "Int" : "Term");
                         });

enum class Database { Missing, Text, Random, Empty, ReadOnly };
struct BadDatabaseCase {
  const char* name;
  Database file;
  const char* reason;  // the log's level-2 line without the path at its end
};
void PrintTo(const BadDatabaseCase& c, std::ostream* os) { *os << c.name; }

class BadDatabaseAtStart : public ::testing::TestWithParam<BadDatabaseCase> {};

// Started where nobody sees a window, the station logs why the database cannot serve before its box waits for
// an answer that never comes; a signal then still ends it in order. An empty file and one the station may not
// write are found at once, as a damaged one is, not at the first login or handover.
TEST_P(BadDatabaseAtStart, IsLoggedBeforeTheBox) {
  const BadDatabaseCase& c = GetParam();
  testsupport::ScratchFolder runtime;
  Station station(StationEnvironment(runtime));
  const QString database = station.folder.file("nersery.mdb");
  switch (c.file) {
    case Database::Missing:
      break;
    case Database::Text:
      station.folder.write("nersery.mdb", "this is not a database, only a file of text that is long enough");
      break;
    case Database::Random: {
      QByteArray bytes(8192, '\0');
      QRandomGenerator noise(27);
      for (char& byte : bytes) byte = char(noise.bounded(256));
      station.folder.write("nersery.mdb", bytes);
      break;
    }
    case Database::Empty:
      station.folder.write("nersery.mdb", QByteArray());
      break;
    case Database::ReadOnly: {
      CreateDatabase(station.folder);
      ASSERT_EQ(chmod(database.toLocal8Bit().constData(), 0444), 0);
      // The permission keeps every user but root from writing; root gets a read-only view of the file, in a
      // mount namespace of the station's own.
      if (geteuid() == 0) {
        station.process.setChildProcessModifier([file = QFile::encodeName(database)] {
          if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
              mount(file.constData(), file.constData(), nullptr, MS_BIND, nullptr) != 0 ||
              mount(nullptr, file.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            _exit(125);
        });
      }
      break;
    }
  }
  station.start();
  ASSERT_TRUE(station.process.waitForStarted(10000));
  const QString line = "Error! 打开数据库失败：" + QString::fromUtf8(c.reason) + ": " + database;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return station.lines().contains(line) || station.process.state() == QProcess::NotRunning; }, 60000))
      << station.lines().join('\n').toStdString();
  ASSERT_EQ(station.process.state(), QProcess::Running) << "exit code " << station.process.exitCode();
  EXPECT_FALSE(station.lines().contains("程序启动成功。"));  // the box waits
  station.expectStopInOrder(SIGTERM);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadDatabaseAtStart,
    ::testing::Values(BadDatabaseCase{"Missing", Database::Missing, "无法打开数据库文件：unable to open database file"},
                      BadDatabaseCase{"Text", Database::Text, "文件不是数据库：file is not a database"},
                      BadDatabaseCase{"Random", Database::Random, "文件不是数据库：file is not a database"},
                      BadDatabaseCase{"Empty", Database::Empty, "文件不是数据库：file is not a database"},
                      BadDatabaseCase{"ReadOnly", Database::ReadOnly,
                                      "数据库只能读不能写：attempt to write a readonly database"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TovraneApp, SecondInstanceEndsAtOnceAndTouchesNothing) {
  testsupport::ScratchFolder runtime;
  const QProcessEnvironment env = StationEnvironment(runtime);
  Station first(env), second(env);
  CreateDatabase(first.folder);

  first.start();
  ASSERT_TRUE(first.process.waitForStarted(10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return first.log().contains("程序启动成功。"); }, 60000));

  second.start();
  ASSERT_TRUE(second.process.waitForFinished(30000));
  EXPECT_EQ(second.process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.process.exitCode(), 0);
  EXPECT_TRUE(second.process.readAllStandardOutput().isEmpty());
  EXPECT_TRUE(second.process.readAllStandardError().isEmpty());
  EXPECT_EQ(second.files(), QStringList{"Kelvanu"});

  // The first one goes on, and ends in order when told to.
  EXPECT_EQ(first.process.state(), QProcess::Running);
  first.process.terminate();
  ASSERT_TRUE(first.process.waitForFinished(60000));
  EXPECT_EQ(first.process.exitCode(), 0);
  EXPECT_TRUE(first.log().contains("程序退出成功。"));
  EXPECT_TRUE(first.log().endsWith("Super logger has exited.\r\n"));
}

}  // namespace
