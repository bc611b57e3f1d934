// Fennork end to end: the updater in a scratch program folder against the test HTTP server, with a stand-in main
// program that it stops and starts, its boxes answered in turn.
#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QKeyEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <deque>
#include <thread>

#include "core/Config.h"
#include "core/StationSettings.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "tests/updater/update_fixture.h"
#include "updater/ui/FennorkApp.h"
#include "updater/ui/FennorkDlg.h"
#include "updater/UpdateNet.h"
#include "updater/UpdateThread.h"

namespace {

using namespace platform;
using namespace std::chrono_literals;
using testsupport::TinyHttpServer;

// The server looks answers up by the path exactly as sent, query included, so this text has to
// match the updater's request byte for byte.
const QByteArray kQuery = "/update/update.php?action=auto&&val=free";
const QString kQuestion = QStringLiteral("发现新版本，升级需要退出本程序，是否继续？");
const QString kSuccess = QStringLiteral("升级成功，可启动程序进行工作了");
const QString kFailure = QStringLiteral("升级出错了...");

// Records whether the updater's dialog was ever shown, and the bar's text at the last box.
struct DialogSpy : QObject {
  std::atomic<CFennorkDlg*> dialog{nullptr};
  std::atomic_bool shown{false};
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Show)
      if (auto* d = dynamic_cast<CFennorkDlg*>(o)) {
        dialog = d;
        shown = true;
      }
    return false;
  }
};

// The stand-in under a given name in a folder of its own (not the program folder), running while the object lives.
class Elsewhere {
 public:
  explicit Elsewhere(const std::string& name) : path_(dir_.filePath(QString::fromStdString(name))) {
    EXPECT_TRUE(QFile::copy(KV_DUMMY_PROGRAM, path_));
    EXPECT_TRUE(QProcess::startDetached(path_, {}));
    for (int i = 0; i < 500 && Log().isEmpty(); ++i) std::this_thread::sleep_for(10ms);
  }
  ~Elsewhere() {
    for (pid_t pid : ProcessesByExecutable(path_)) kill(pid, SIGKILL);
  }
  // Started, and neither asked to end nor killed.
  bool Runs() const {
    // Being asked to end leaves an "end" line and SIGKILL leaves none, so both the log and the
    // process list are needed to notice either.
    return Log().startsWith("start") && !Log().contains("end") && !ProcessesByExecutable(path_).empty();
  }

 private:
  QByteArray Log() const {
    QFile log(dir_.filePath("starts.log"));
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
  }
  QTemporaryDir dir_;
  QString path_;
};

class UpdaterRun : public ::testing::Test {
 public:                               // the cases' set-up functions reach it through a reference
  updatetest::Release release;         // first, so that the program folder below is the updater's
  testsupport::ScratchFolder program;  // the program folder
  std::string dummy;                   // the main program's file name, unique to this test
  DialogSpy spy;
  // Guards `answers` and `boxes`, which the box answerer changes while the updater runs.
  std::mutex mutex;
  std::deque<int> answers;  // box answers in turn; OK when none is left
  QStringList boxes;
  QString barAtBox;

  void SetUp() override {
    static int serial = 0;
    // The process id keeps test programs that run side by side apart, the serial the tests within
    // one: for example kvmain4711x2 for the second.
    dummy = "kvmain" + std::to_string(getpid()) + "x" + std::to_string(++serial);
    ASSERT_TRUE(QFile::copy(KV_DUMMY_PROGRAM, program.file(QString::fromStdString(dummy))));
    WriteIni(config::kProcessName, dummy);
    WriteIni(config::kVer, "2.0.0.0");
    WriteStation(station_settings::kUpdateServer, release.server.base().toStdString());
    WriteStation(station_settings::kUpdatePublicKey, release.PublicKeyLine().toStdString());
    SetUpdateNetLimitsForTests({2000ms, 1000ms});
    // Answers in the order given to RunUpdater: with {IDOK, IDCANCEL} the first box gets OK and
    // the second Cancel, and a third would get OK again.
    InstallBoxAnswerer([this](const BoxRequest& r) {
      std::lock_guard lock(mutex);
      boxes << r.text;
      if (CFennorkDlg* d = spy.dialog) barAtBox = d->m_wndProgress.DisplayText();
      if (answers.empty()) return int(IDOK);
      const int a = answers.front();
      answers.pop_front();
      return a;
    });
    qApp->installEventFilter(&spy);
  }
  void TearDown() override {
    qApp->removeEventFilter(&spy);
    // The answerer holds a pointer to this fixture, so it has to be gone before the fixture is.
    InstallBoxAnswerer({});
    SetUpdateNetLimitsForTests({});
    KillMains();
  }

  // The main programs of the program folder that run.
  std::vector<pid_t> Mains() { return ProcessesByExecutable(program.file(QString::fromStdString(dummy))); }
  // Ends every main program of this test and forgets its starts.
  void KillMains() {
    // SIGKILL leaves no "end" line. The log is removed after the wait of up to 1 s, as a program
    // still starting could create it again.
    for (pid_t pid : Mains()) kill(pid, SIGKILL);
    for (int i = 0; i < 100 && !Mains().empty(); ++i) std::this_thread::sleep_for(10ms);
    QFile::remove(program.file("starts.log"));
  }

  void WriteIni(const config::TextKey& key, const std::string& value) {
    WritePrivateProfileStringA(key.section, key.key, value, program.file(config::kMainIniName).toStdString());
  }
  void WriteStation(const config::TextKey& key, const std::string& value) {
    WritePrivateProfileStringA(key.section, key.key, value, program.file(station_settings::kFileName).toStdString());
  }
  // Spells out section and key instead of using config::kVer, so the checks also notice when the
  // key itself changes.
  std::string Ver() {
    return GetPrivateProfileStringA("SETION20", "Ver", "", program.file(config::kMainIniName).toStdString());
  }
  void Answer(const QByteArray& text) { release.server.SetAnswer(kQuery, testsupport::HttpResponse(200, text)); }
  // Three files, the last in a folder and listed with "\\" as its separator.
  QByteArray ThreeFiles() {
    QDir().mkpath(program.file("sub"));
    release.Add("a.txt", "new a");
    release.Add("b.txt", "new b");
    // Served as "sub/c.txt" but signed as "sub\c.txt": the signature covers the name as the
    // listing spells it.
    release.Add("sub/c.txt", "new c", nullptr, "sub\\c.txt");
    // The fields are a text, the version, the number of files, the base address and then the
    // names, parted by "#".
    return "upd#" + QByteArray::fromStdString(release.version) + "#3#" + QByteArray::fromStdString(release.base()) +
           "#a.txt#b.txt#sub\\c.txt#";
  }

  int Count(const char* what) {
    int n = 0;
    for (const QByteArray& line : program.read("starts.log").split('\n')) n += line.startsWith(what);
    return n;
  }
  // Starts one more main program and waits until it runs.
  void StartMain() {
    const int before = Count("start");
    ASSERT_TRUE(QProcess::startDetached(program.file(QString::fromStdString(dummy)), {}));
    // Waits for this program's own line, so that a later SIGTERM meets a program ready to log its
    // end.
    for (int i = 0; i < 500 && Count("start") == before; ++i) std::this_thread::sleep_for(10ms);
    ASSERT_EQ(Count("start"), before + 1);
  }
  void AwaitStarts(int n) {
    // Gives up after 5 s without a failure of its own; the caller has to check the count.
    for (int i = 0; i < 500 && Count("start") < n; ++i) std::this_thread::sleep_for(10ms);
  }
  void RunUpdater(std::initializer_list<int> boxAnswers = {}) {
    {
      // Held for the assignment only: the box answerer takes the same mutex while InitInstance
      // runs, so keeping it would block the first box for good.
      std::lock_guard lock(mutex);
      answers.assign(boxAnswers.begin(), boxAnswers.end());
    }
    CFennorkApp app;
    // The whole update runs inside this call, boxes and dialog included; false is its regular
    // result, after a successful update too.
    EXPECT_FALSE(app.InitInstance());
  }
  QStringList Boxes() {
    std::lock_guard lock(mutex);
    return boxes;
  }
  QStringList ProgramFiles() {
    return QDir(program.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
  }
  // The fetched files that wait to be installed, in every folder of the program folder.
  QStringList Temporaries() {
    // Fetched files have names such as ".a.txt.update-...", hidden by the leading dot, and wait in
    // the folder of their target, so hidden files and subfolders are searched.
    QStringList found;
    for (QDirIterator it(program.path(), {"*.update-*"}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
         it.hasNext();)
      found << it.next();
    return found;
  }
};

TEST_F(UpdaterRun, EndsWithNothingChangedWhenNoUpdateIsOffered) {
  struct Case {
    const char* what;
    std::function<void(UpdaterRun&)> arrange;
    QStringList boxes;
    bool asks = true;  // the server is asked at all
  };
  const auto answer = [](QByteArray raw) { return [raw](UpdaterRun& t) { t.release.server.SetAnswer(kQuery, raw); }; };
  const Case cases[] = {
      {"unreachable", [](UpdaterRun& t) { t.WriteStation(station_settings::kUpdateServer, "127.0.0.1:1"); }, {}},
      {"silent", answer({}), {}},
      {"empty Server", [](UpdaterRun& t) { t.WriteStation(station_settings::kUpdateServer, ""); }, {}, false},
      {"Error", answer(testsupport::HttpResponse(200, "Error")), {}},
      {"500 page", answer(testsupport::HttpResponse(500, "<p style=\"color:#f00\">x#9.9#1#http://h/#a</p>")), {}},
      {"same version", answer(testsupport::HttpResponse(200, "x#2.0.0.0#1#http://h/#a")), {}},
      {"Cancel", answer(testsupport::HttpResponse(200, "x#2.1#1#http://h/#a")), {kQuestion}},
      {"no key",
       [](UpdaterRun& t) {
         // A newer version is on offer, so the missing key alone has to stop the updater, and
         // before it asks the server.
         t.Answer("x#2.1#1#http://h/#a");
         t.WriteStation(station_settings::kUpdatePublicKey, "");
       },
       {},
       false},
      {"malformed key",
       [](UpdaterRun& t) {
         t.Answer("x#2.1#1#http://h/#a");
         t.WriteStation(station_settings::kUpdatePublicKey, "MCowBQYDK2VwAyEA");
       },
       {},
       false},
  };
  StartMain();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Puts back what the case before may have changed, ahead of `arrange`, so that no case
    // inherits the answer or the settings of another.
    release.server.SetAnswer(kQuery, testsupport::HttpResponse(404, "none"));
    WriteStation(station_settings::kUpdateServer, release.server.base().toStdString());
    WriteStation(station_settings::kUpdatePublicKey, release.PublicKeyLine().toStdString());
    c.arrange(*this);
    boxes.clear();
    const QStringList before = ProgramFiles();
    const qsizetype requests = release.server.requests().size();
    const auto started = std::chrono::steady_clock::now();
    // Cancel is the answer to the question box; a case that shows no box leaves it unused, and the
    // next run replaces it.
    RunUpdater({IDCANCEL});
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    EXPECT_FALSE(spy.shown);
    EXPECT_EQ(Boxes(), c.boxes);
    EXPECT_EQ(Ver(), "2.0.0.0");
    EXPECT_EQ(Count("end"), 0);
    EXPECT_EQ(ProgramFiles(), before);
    if (!c.asks) {
      EXPECT_EQ(release.server.requests().size(), requests);
    }
  }
  EXPECT_EQ(Mains().size(), 1u);
}

TEST_F(UpdaterRun, InstallsSignedFilesAndOffersTheStart) {
  const Elsewhere twin(dummy);  // started first, so that it comes first by id
  for (const int choice : {IDOK, IDCANCEL}) {
    SCOPED_TRACE(choice);
    // The first pass has written the new version, which would leave nothing to offer in the
    // second.
    WriteIni(config::kVer, "2.0.0.0");
    boxes.clear();
    spy.shown = false;
    Answer(ThreeFiles());
    KillMains();
    StartMain();
    const int starts = Count("start");
    RunUpdater({IDOK, choice});
    EXPECT_TRUE(spy.shown);
    EXPECT_EQ(Boxes(), QStringList({kQuestion, kSuccess}));
    // Three files at 33 each make 99; the bar is not rounded up to 100 at the success box.
    EXPECT_EQ(barAtBox, "99%");
    EXPECT_EQ(Ver(), release.version);
    EXPECT_EQ(program.read("a.txt"), "new a");
    EXPECT_EQ(program.read("b.txt"), "new b");
    EXPECT_EQ(program.read("sub/c.txt"), "new c");
    EXPECT_EQ(Temporaries(), QStringList());
    EXPECT_EQ(Count("end"), 1);
    EXPECT_TRUE(twin.Runs());
    if (choice == IDOK) AwaitStarts(starts + 1);
    EXPECT_EQ(Count("start"), starts + (choice == IDOK ? 1 : 0));
    EXPECT_EQ(Mains().size(), choice == IDOK ? 1u : 0u);
  }
}

TEST_F(UpdaterRun, AFailingFileInstallsNoneAndTheMainProgramRunsAgain) {
  struct Case {
    const char* what;
    std::function<void(UpdaterRun&, const std::string& b)> spoil;  // spoils file b of a, b, c
    // One of three files done shows as 33%. The refused name leaves 0%: the listing fails before
    // a.txt is counted.
    QString bar = "33%";                                           // a was fetched whole and signed
  };
  const EvpKey stranger = updatetest::MakeKey();
  const auto fault = [](TinyHttpServer::Fault f) {
    return [f](UpdaterRun& t, const std::string& b) {
      t.release.server.SetFault("/files/" + QByteArray::fromStdString(b), f);
    };
  };
  const auto listing = [](UpdaterRun& t, const std::string& b) {
    t.Answer("u#" + QByteArray::fromStdString(t.release.version) + "#3#" + QByteArray::fromStdString(t.release.base()) +
             "#a.txt#" + QByteArray::fromStdString(b) + "#c.txt");
  };
  const Case cases[] = {
      {"tampered bytes",
       [](UpdaterRun& t, const std::string& b) { t.release.files.write(QString::fromStdString(b), "bad"); }},
      {"bad signature",
       [](UpdaterRun& t, const std::string& b) {
         t.release.files.write(QString::fromStdString(b) + ".sig", QByteArray(64, 'x'));
       }},
      {"another key", [&](UpdaterRun& t, const std::string& b) { t.release.Add(b, "new", stranger.get()); }},
      {"another name", [](UpdaterRun& t, const std::string& b) { t.release.Add(b, "new", nullptr, "a.txt"); }},
      {"another version", [](UpdaterRun& t, const std::string& b) { t.release.Add(b, "new", nullptr, {}, "2.0.0.0"); }},
      {"no .sig",
       [](UpdaterRun& t, const std::string& b) {
         QFile::remove(t.release.files.file(QString::fromStdString(b) + ".sig"));
       }},
      {"404", fault(TinyHttpServer::Fault::NotFound)},
      {"cut short", fault(TinyHttpServer::Fault::Short)},
      {"unwritable folder",
       [&](UpdaterRun& t, const std::string& b) {
         // The file is whole, served and signed under the listed name, so only the missing folder
         // can make it fail.
         t.release.Add("none/" + b, "new", nullptr, "none\\" + b);
         listing(t, "none\\" + b);  // its folder is not in the program folder
       }},
      {"refused name", [&](UpdaterRun& t, const std::string& b) { listing(t, "../" + b); }, "0%"},
  };
  int serial = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fault stays set on its path from one case to the next, so each case gets a file name of
    // its own.
    const std::string b = "b" + std::to_string(++serial) + ".txt";
    for (const std::string& name : {std::string("a.txt"), b, std::string("c.txt")}) {
      program.write(QString::fromStdString(name), "old");
      release.Add(name, "new");
    }
    listing(*this, b);
    // Comes after the good files and the listing, which would otherwise overwrite a spoiled file
    // or list.
    c.spoil(*this, b);
    KillMains();
    StartMain();
    boxes.clear();
    RunUpdater();
    EXPECT_TRUE(spy.shown);
    EXPECT_EQ(Boxes(), QStringList({kQuestion, kFailure}));
    EXPECT_EQ(barAtBox, c.bar);
    EXPECT_EQ(Ver(), "2.0.0.0");
    EXPECT_EQ(program.read("a.txt"), "old");
    EXPECT_EQ(program.read(QString::fromStdString(b)), "old");
    EXPECT_EQ(program.read("c.txt"), "old");
    EXPECT_EQ(Temporaries(), QStringList());
    // The start is recorded by the new process itself, possibly after the updater has returned.
    // The sum fits whether the program was stopped or not: one end needs two starts, no end just
    // the first.
    AwaitStarts(Count("end") + 1);
    EXPECT_EQ(Count("start"), Count("end") + 1);  // started again once stopped
    EXPECT_EQ(Mains().size(), 1u);
  }
  for (const auto& r : release.server.requests()) EXPECT_FALSE(r.path.startsWith("/files/c.txt"));  // not fetched
}

TEST_F(UpdaterRun, StopsOnlyTheFirstMainProgramAndRunsWithoutOne) {
  Answer(ThreeFiles() + "missing.txt#");  // none runs, and the update stays incomplete: nothing to start again
  RunUpdater();
  EXPECT_EQ(Boxes(), QStringList({kQuestion, kFailure}));
  std::this_thread::sleep_for(300ms);  // a start would have been recorded by now
  EXPECT_EQ(Count("start"), 0);
  boxes.clear();

  Answer(ThreeFiles());
  RunUpdater();  // none runs
  EXPECT_EQ(Boxes(), QStringList({kQuestion, kSuccess}));
  EXPECT_EQ(Ver(), release.version);
  AwaitStarts(1);
  EXPECT_EQ(Count("start"), 1);  // the start offered at the end
  EXPECT_EQ(Count("end"), 0);

  KillMains();
  StartMain();
  StartMain();
  const std::vector<pid_t> two = Mains();
  ASSERT_EQ(two.size(), 2u);
  // The run before wrote the new version; without this there would be no update to offer.
  WriteIni(config::kVer, "2.0.0.0");
  RunUpdater({IDOK, IDCANCEL});
  // The stopped one is first in the list; Cancel at the last box keeps a fresh start from joining
  // the remaining one.
  EXPECT_EQ(Mains(), std::vector<pid_t>{two[1]});
}

TEST_F(UpdaterRun, EscWhileAFileTricklesInEndsAtOnce) {
  release.Add("big.bin", QByteArray(400000, 'b'));
  Answer("u#" + QByteArray::fromStdString(release.version) + "#1#" + QByteArray::fromStdString(release.base()) +
         "#big.bin");
  release.server.SetTrickle(2000, 50ms);
  std::atomic_bool pressed{false};
  QTimer poll;
  // Fires inside the event loop that runs during RunUpdater. The key is sent once, after big.bin
  // itself was asked for; the path of its ".sig" does not count.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    CFennorkDlg* d = spy.dialog;
    bool fetching = false;
    for (const auto& r : release.server.requests()) fetching |= r.path == "/files/big.bin";
    if (d && fetching && !pressed) {
      pressed = true;
      QTest::keyClick(d, Qt::Key_Escape);
    }
  });
  poll.start(20);
  const auto started = std::chrono::steady_clock::now();
  RunUpdater();
  EXPECT_TRUE(pressed);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);  // the whole answer would take 10 s
  EXPECT_EQ(Boxes(), QStringList({kQuestion}));
  EXPECT_EQ(Ver(), "2.0.0.0");
  // No big.bin, no temporary and no starts.log: the cancelled update started no main program.
  // Capitals sort before small letters here.
  EXPECT_EQ(ProgramFiles(), QStringList({"Quorbel.ini", "Station.ini", dummy.c_str()}));
}

TEST(KillProcessByName, AsksFirstAndKillsWhatIgnoresIt) {
  testsupport::ScratchFolder folder;
  const QString path = folder.file("kvstubborn" + QString::number(getpid()));
  ASSERT_TRUE(QFile::copy(KV_DUMMY_PROGRAM, path));
  ASSERT_TRUE(QProcess::startDetached(path, {"stubborn"}));
  const std::string name = QFileInfo(path).fileName().toStdString();
  // Once "start" is logged SIGTERM is already ignored; asked earlier, the program could still end
  // by it.
  for (int i = 0; i < 500 && folder.read("starts.log").isEmpty(); ++i) std::this_thread::sleep_for(10ms);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_TRUE(KillProcessByName(name, 300ms));
  // The grace of 300 ms has to pass in full before SIGKILL is used.
  EXPECT_GE(std::chrono::steady_clock::now() - started, 300ms);
  EXPECT_TRUE(ProcessesByExecutable(path).empty());
  EXPECT_FALSE(folder.read("starts.log").contains("end"));
  EXPECT_FALSE(KillProcessByName(name));
}

TEST(KillProcessByName, StopsOnlyTheProgramFoldersOwnFile) {
  testsupport::ScratchFolder folder;  // the program folder
  const std::string name = "kvtwin" + std::to_string(getpid());
  const Elsewhere twin(name);  // started first, so that it comes first by id
  ASSERT_TRUE(twin.Runs());
  const QString path = folder.file(QString::fromStdString(name));
  ASSERT_TRUE(QFile::copy(KV_DUMMY_PROGRAM, path));
  ASSERT_TRUE(QProcess::startDetached(path, {}));
  for (int i = 0; i < 500 && folder.read("starts.log").isEmpty(); ++i) std::this_thread::sleep_for(10ms);
  // Its file replaced while it runs, as an earlier installation may have done: it is still the folder's program.
  ASSERT_TRUE(QFile::remove(path));
  // The copy is a new file under the old path, while the process still runs from the removed one;
  // on Linux its /proc exe link then reads with " (deleted)" at the end, so a plain comparison of
  // paths would miss it.
  ASSERT_TRUE(QFile::copy(KV_DUMMY_PROGRAM, path));
  EXPECT_TRUE(KillProcessByName(name));
  EXPECT_TRUE(folder.read("starts.log").contains("end"));
  EXPECT_TRUE(twin.Runs());
  // Nothing of the folder runs any more, and a program of the same name elsewhere is no
  // substitute.
  EXPECT_FALSE(KillProcessByName(name));
  EXPECT_TRUE(twin.Runs());
}

}  // namespace
