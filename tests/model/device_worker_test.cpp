#include <dirent.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <optional>

#include "devices/cardreader/cardreader.h"
#include "devices/cardreader/cardsim.h"
#include "devices/relay/relay_driver.h"
#include "platform/diag.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "station/ThreadInfoProc.h"
#include "tests/core/logtest.h"

using devices::cardsim::Call;

namespace {

const QString kConnect = QStringLiteral("连接");
const QString kDisconnect = QStringLiteral("断开连接");
const QString kBegin = QStringLiteral("-- requests begin --");
const QString kMarker = QStringLiteral("-- end of request --");

// What the device dialog hands a request made with boxes: each text in a box, through the seam that boxes_
// records.
void ShowInBox(CThreadInfoProc& w) {
  w.m_report = [](const QString& text) { platform::MessageBox(nullptr, text); };
}

int ThreadCount() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') ++n;
    closedir(d);
  }
  return n;
}

// A program folder with the log running, the simulated reader on COM1 and nothing on COM2, boxes recorded.
class WorkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.write("Station.ini", "[Devices]\nCOM1=simulator\nCOM2=\n");
    SuperLog::Start();
    SuperLog::Write(1, kBegin);
    devices::cardsim::ResetForTests();
    theApp.m_hReader = 0;
  }
  void TearDown() override {
    EXPECT_TRUE(AwaitDeviceWorkers(std::chrono::seconds(20)));
    devices::cardsim::SetFailingCall(std::nullopt);
    if (theApp.m_hReader != 0) rf_exit(theApp.m_hReader);
    theApp.m_hReader = 0;
  }

  // Runs one request to its end: its worker has gone and every line it logged is in the file.
  void Run(unsigned message, uintptr_t wParam, const std::function<void(CThreadInfoProc&)>& fill) {
    ASSERT_TRUE(StartDeviceWorker(message, wParam, [&](CThreadInfoProc& w) {
      fill(w);
      if (wParam == kDeviceRequestWithBoxes) ShowInBox(w);
    }));
    EXPECT_TRUE(QTest::qWaitFor([] { return RunningDeviceWorkers() == 0; }, 20000));
    EXPECT_TRUE(AwaitDeviceWorkers(std::chrono::seconds(20)));
    SuperLog::Write(1, kMarker, true);
    ASSERT_TRUE(dir_.waitFor(kMarker));
  }
  void RunReader(const QString& action, uintptr_t wParam, int port = 0) {
    Run(WM_DEVTHREAD_READER, wParam, [&](CThreadInfoProc& w) {
      w.m_strReaderAction = action;
      w.m_nReaderPort = port;
      w.m_nReaderBaud = 9600;
    });
  }
  // The texts of the lines that the requests logged.
  QStringList Logged() const {
    QStringList texts;
    bool begun = false;
    for (const QString& line : dir_.log().split(QStringLiteral("\r\n"))) {
      const QString text = line.mid(20);  // after "yyyy-MM-dd hh:mm:ss "
      if (text == kMarker) break;
      if (begun) texts << text;
      begun = begun || text == kBegin;
    }
    return texts;
  }

  logtest::LogFolder dir_;
  testsupport::BoxRecorder boxes_;
};

struct ReaderCase {
  const char* name;
  QString action;
  bool connected;               // a reader is connected before the request
  std::optional<Call> failing;  // the call the reader fails (the status answer, or the close)
  uintptr_t wParam;
  QStringList boxes;
  QStringList logs;
  bool connectedAfter;
};

const QString kStart = QStringLiteral("开始连接设备.");
const QString kInit = QStringLiteral("设备初始化成功.");
const QString kNoAnswer = QStringLiteral("Error! COM1: the card reader does not answer");  // level 2

const ReaderCase kReaderCases[] = {
    {"QuietConnect", kConnect, false, std::nullopt, 1, {}, {kStart, kInit, " 读取设备状态成功."}, true},
    {"QuietConnectNoAnswer", kConnect, false, Call::Status, 1, {}, {kStart, kInit, kNoAnswer}, false},
    {"Connect", kConnect, false, std::nullopt, 0, {"连接成功!"}, {kStart, kInit, " 设备连接成功."}, true},
    {"ConnectNoAnswer", kConnect, false, Call::Status, 0, {"连接失败!"}, {kStart, kInit, " 设备连接设备."}, false},
    {"ConnectWhileConnected", kConnect, true, std::nullopt, 0, {"请先断开连接!"}, {kStart}, true},
    // A quiet request hands no report function: what it would show goes to the log.
    {"QuietConnectWhileConnected", kConnect, true, std::nullopt, 1, {}, {kStart, "请先断开连接!"}, true},
    {"Disconnect", kDisconnect, true, std::nullopt, 0, {"断开连接成功!"}, {" 设备连接断开成功."}, false},
    {"DisconnectFails", kDisconnect, true, Call::Exit, 0, {"断开连接失败!"}, {" 设备连接断开失败."}, false},
    {"DisconnectWithoutReader", kDisconnect, false, std::nullopt, 0, {"端口未初始化!"}, {}, false},
};

class ReaderRequest : public WorkerTest, public ::testing::WithParamInterface<ReaderCase> {};

TEST_P(ReaderRequest, BoxesLogAndHandle) {
  const ReaderCase& c = GetParam();
  long before = 0;
  if (c.connected) theApp.m_hReader = before = rf_init(0, 9600);
  ASSERT_EQ(c.connected, before != 0);
  devices::cardsim::SetFailingCall(c.failing);
  RunReader(c.action, c.wParam);
  EXPECT_EQ(boxes_.texts(), c.boxes);
  EXPECT_EQ(Logged(), c.logs);
  EXPECT_EQ(theApp.m_hReader != 0, c.connectedAfter);
  if (c.connected && c.connectedAfter) {
    EXPECT_EQ(theApp.m_hReader, before);  // the connection stays
  }
  // Only a reader that is connected afterwards holds the port open, and only then did it beep.
  EXPECT_EQ(devices::cardsim::OpenPortCount(), c.connectedAfter ? 1 : (c.failing == Call::Exit ? 1 : 0));
  EXPECT_EQ(devices::cardsim::BeepCount(), c.connectedAfter && !c.connected ? 1 : 0);
  devices::cardsim::SetFailingCall(std::nullopt);
  if (c.failing == Call::Exit) rf_exit(before);  // the port that would not close
}

INSTANTIATE_TEST_SUITE_P(Worker, ReaderRequest, ::testing::ValuesIn(kReaderCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A port without a reader is not reported as initialised: the log says which port and why, at level 2.
TEST_F(WorkerTest, ReaderThatIsNotThereStaysUnconnected) {
  platform::SetDiagSink([](int level, const QString& text) { SuperLog::Write(level, text); });
  RunReader(kConnect, kDeviceRequestQuiet, 1);  // COM2 names no reader
  platform::SetDiagSink({});
  EXPECT_TRUE(boxes_.texts().isEmpty());
  EXPECT_EQ(Logged(), QStringList({kStart, "Error! COM2: no card reader, [Devices] COM2 of Station.ini is empty"}));
  EXPECT_EQ(theApp.m_hReader, 0);
}

TEST_F(WorkerTest, FailedConnectionFreesThePortForTheNext) {
  devices::cardsim::SetReaderAttached(false);  // the port opens, the reader answers nothing
  RunReader(kConnect, kDeviceRequestWithBoxes);
  EXPECT_EQ(theApp.m_hReader, 0);
  devices::cardsim::SetReaderAttached(true);
  RunReader(kConnect, kDeviceRequestWithBoxes);
  EXPECT_NE(theApp.m_hReader, 0);
  EXPECT_EQ(boxes_.texts(), QStringList({"连接失败!", "连接成功!"}));
}

TEST_F(WorkerTest, TwoConnectionRequestsAtOnceOpenThePortOnce) {
  for (int i = 0; i < 2; ++i)
    ASSERT_TRUE(StartDeviceWorker(WM_DEVTHREAD_READER, kDeviceRequestWithBoxes, [](CThreadInfoProc& w) {
      w.m_strReaderAction = QStringLiteral("连接");
      ShowInBox(w);
    }));
  ASSERT_TRUE(AwaitDeviceWorkers(std::chrono::seconds(20)));
  QStringList texts = boxes_.texts();
  texts.sort();
  EXPECT_EQ(texts, QStringList({"请先断开连接!", "连接成功!"}));
  EXPECT_NE(theApp.m_hReader, 0);
  EXPECT_EQ(devices::cardsim::OpenPortCount(), 1);
}

TEST_F(WorkerTest, RequestsLeaveNoThreadBehind) {
  RunReader(kConnect, kDeviceRequestQuiet);  // whatever the first request sets up once
  const int baseline = ThreadCount();
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(StartDeviceWorker(WM_DEVTHREAD_READER, kDeviceRequestWithBoxes, [&](CThreadInfoProc& w) {
      w.m_strReaderAction = i % 2 ? kConnect : kDisconnect;
      ShowInBox(w);
    }));
    ASSERT_TRUE(QTest::qWaitFor([] { return RunningDeviceWorkers() == 0; }, 20000));
  }
  EXPECT_TRUE(QTest::qWaitFor([&] { return ThreadCount() == baseline; }, 20000)) << ThreadCount() << " " << baseline;
  EXPECT_TRUE(AwaitDeviceWorkers(std::chrono::milliseconds(0)));
}

// The relay driver as the program loads it, from the program folder, with COM1 on its simulated coils, nothing
// on COM2 and a device that does not exist on COM3.
class ControllerTest : public WorkerTest {
 protected:
  void SetUp() override {
    WorkerTest::SetUp();
    dir_.write("Station.ini", "[Devices]\nCOM1=simulator\nCOM2=\nCOM3=/dev/kv-no-such-controller\n");
    driver_ = dlopen(KV_PROGRAM_DIR "XZXNYN.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(driver_, nullptr) << dlerror();
    settings_ = dir_.file("Station.ini").toStdString();
    reinterpret_cast<SetSettingsFileForTestsFn>(dlsym(driver_, "SetSettingsFileForTests"))(settings_.c_str());
    theApp.m_pfnOpenPort = nullptr;
    theApp.m_pfnClosePort = nullptr;
    theApp.m_pfnSetMultCoil = nullptr;
  }
  void TearDown() override {
    WorkerTest::TearDown();
    theApp.m_hCtrlDll = nullptr;
    theApp.m_pfnOpenPort = nullptr;
    theApp.m_pfnClosePort = nullptr;
    theApp.m_pfnSetMultCoil = nullptr;
    if (driver_) {
      reinterpret_cast<ClosePortFn>(dlsym(driver_, "ClosePort"))();
      reinterpret_cast<SetSettingsFileForTestsFn>(dlsym(driver_, "SetSettingsFileForTests"))(nullptr);
      dlclose(driver_);
    }
  }
  void RunController(unsigned message, uintptr_t wParam, int port, const QString& action = kConnect) {
    Run(message, wParam, [&](CThreadInfoProc& w) {
      w.m_nCtrlPort = port;
      w.m_strCtrlAction = action;
    });
  }

  void* driver_ = nullptr;
  std::string settings_;
};

struct ControllerCase {
  const char* name;
  unsigned message;
  bool driver;
  int port;
  uintptr_t wParam;
  QStringList boxes;
  QStringList logs;
  bool setMultCoil;  // the relay entry is available afterwards
};
void PrintTo(const ControllerCase& c, std::ostream* os) { *os << c.name; }

const ControllerCase kControllerCases[] = {
    {"QuietOpen", WM_DEVTHREAD_OPEN_CONTROLLER, true, 1, 1, {}, {"打开控制器串口成功."}, true},
    {"Open", WM_DEVTHREAD_OPEN_CONTROLLER, true, 1, 0, {"打开控制器串口成功"}, {}, true},
    {"OpenPortWithoutDevice", WM_DEVTHREAD_OPEN_CONTROLLER, true, 2, 0, {}, {"打开控制器失败，请启动后连接."}, false},
    // At start-up (a quiet request) the log also says why the port did not open, at level 2.
    {"QuietOpenPortWithoutDevice",
     WM_DEVTHREAD_OPEN_CONTROLLER,
     true,
     2,
     1,
     {},
     {"打开控制器失败，请启动后连接.", "Error! COM2: no relay controller, [Devices] COM2 of Station.ini is empty"},
     false},
    {"QuietOpenPortThatWillNotOpen",
     WM_DEVTHREAD_OPEN_CONTROLLER,
     true,
     3,
     1,
     {},
     {"打开控制器失败，请启动后连接.",
      "Error! COM3 (/dev/kv-no-such-controller): the relay controller's port does not open: No such file or "
      "directory"},
     false},
    {"QuietOpenWithoutDriver", WM_DEVTHREAD_OPEN_CONTROLLER, false, 1, 1, {}, {"打开控制器串口失败"}, false},
    {"OpenWithoutDriver", WM_DEVTHREAD_OPEN_CONTROLLER, false, 1, 0, {"打开控制器串口失败"}, {}, false},
    {"Close", WM_DEVTHREAD_CLOSE_CONTROLLER, true, 1, 0, {}, {}, false},
    {"CloseWithoutDriver", WM_DEVTHREAD_CLOSE_CONTROLLER, false, 1, 0, {}, {"关闭控制器串口失败."}, false},
};

class ControllerRequest : public ControllerTest, public ::testing::WithParamInterface<ControllerCase> {};

TEST_P(ControllerRequest, BoxesLogAndEntries) {
  const ControllerCase& c = GetParam();
  theApp.m_hCtrlDll = c.driver ? driver_ : nullptr;
  RunController(c.message, c.wParam, c.port);
  EXPECT_EQ(boxes_.texts(), c.boxes);
  EXPECT_EQ(Logged(), c.logs);
  EXPECT_EQ(theApp.m_pfnSetMultCoil.load() != nullptr, c.setMultCoil);
  if (c.setMultCoil) {
    EXPECT_EQ(theApp.m_pfnSetMultCoil.load()(1, 0, 8, 0x8000), 0);  // the open port answers
  }
}

INSTANTIATE_TEST_SUITE_P(Worker, ControllerRequest, ::testing::ValuesIn(kControllerCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ControllerTest, CloseKeepsTheRelayEntryAndOpenOnlyConnects) {
  theApp.m_hCtrlDll = driver_;
  RunController(WM_DEVTHREAD_OPEN_CONTROLLER, kDeviceRequestWithBoxes, 1, kDisconnect);  // not an open
  EXPECT_EQ(theApp.m_pfnOpenPort.load(), nullptr);
  RunController(WM_DEVTHREAD_OPEN_CONTROLLER, kDeviceRequestQuiet, 1);
  const SetMultCoilFn setMultCoil = theApp.m_pfnSetMultCoil;
  ASSERT_NE(setMultCoil, nullptr);
  RunController(WM_DEVTHREAD_CLOSE_CONTROLLER, kDeviceRequestWithBoxes, 1);
  EXPECT_TRUE(boxes_.texts().isEmpty());
  EXPECT_EQ(theApp.m_pfnSetMultCoil.load(), setMultCoil);
  EXPECT_NE(setMultCoil(1, 0, 8, 0x0004), 0);  // the port is closed: the call fails there
}

// An import that records what the worker does with it.
struct ImportLog {
  std::mutex mutex;
  QStringList calls;
  void add(const QString& call) {
    std::lock_guard lock(mutex);
    calls << call;
  }
};

class RecordingImport : public LogicProcess {
 public:
  explicit RecordingImport(ImportLog& log, bool waitForUi = false)
      : LogicProcess(WithoutConnection{}), log_(log), waitForUi_(waitForUi) {}
  ~RecordingImport() override { log_.add("destroyed"); }
  static inline std::atomic<bool> entered{false};
  bool ImportNursery(const QString& phone) override { return Step("nursery " + phone); }
  bool ImportChildren(const QString& phone) override { return Step("children " + phone); }
  bool ImportParents(const QString& phone) override { return Step("parents " + phone); }
  bool ImportTeachers(const QString& phone) override { return Step("teachers " + phone); }

 private:
  bool Step(const QString& call) {
    entered = true;
    // A step that needs the user-interface thread (as a step's message box does) before it ends.
    if (waitForUi_)
      QMetaObject::invokeMethod(
          QCoreApplication::instance(), [] {}, Qt::BlockingQueuedConnection);
    log_.add(call);
    return false;  // results are not used
  }
  ImportLog& log_;
  bool waitForUi_;
};

TEST_F(WorkerTest, CloudSyncRunsTheFourStepsInOrderAndDestroysTheImport) {
  ImportLog log;
  Run(WM_DEVTHREAD_CLOUD_SYNC, 0, [&](CThreadInfoProc& w) {
    w.m_pLogic = std::make_unique<RecordingImport>(log);
    w.m_strPhone = QStringLiteral("13800000000");
  });
  EXPECT_EQ(log.calls, QStringList({"nursery 13800000000", "children 13800000000", "parents 13800000000",
                                    "teachers 13800000000", "destroyed"}));
}

TEST_F(WorkerTest, ExitLetsTheRunningImportStepEndAndSkipsTheRest) {
  ImportLog log;
  RecordingImport::entered = false;
  ASSERT_TRUE(StartDeviceWorker(WM_DEVTHREAD_CLOUD_SYNC, 0, [&](CThreadInfoProc& w) {
    w.m_pLogic = std::make_unique<RecordingImport>(log, true);
    w.m_strPhone = QStringLiteral("139");
  }));
  // The first step has begun, and cannot end before the exit's wait lets the user-interface thread serve it.
  for (int i = 0; i < 20000 && !RecordingImport::entered; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(RecordingImport::entered);
  EXPECT_TRUE(AwaitDeviceWorkers(std::chrono::seconds(20)));
  EXPECT_EQ(log.calls, QStringList({"nursery 139", "destroyed"}));
}

}  // namespace
