#include "station/ThreadInfoProc.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

#include "core/SuperLog.h"
#include "devices/cardreader/cardreader.h"
#include "platform/dynlib.h"

namespace {

const char16_t kConnect[] = u"连接";
const char16_t kDisconnect[] = u"断开连接";

// One lock per device: a request runs its device calls under it, so two requests never interleave on one port.
std::mutex& ReaderLock() {
  static std::mutex lock;
  return lock;
}
std::mutex& ControllerLock() {
  static std::mutex lock;
  return lock;
}

struct Worker {
  std::unique_ptr<platform::MessageThread> thread;
  std::shared_ptr<std::atomic<bool>> stop;
  bool import = false;
};

struct Workers {
  std::mutex mutex;
  std::list<Worker> list;
};

Workers& TheWorkers() {
  static Workers workers;
  return workers;
}

// Workers that the exit routine let go while still running. Kept and never destroyed: destroying a thread
// object waits for its thread once more, which would stretch the exit routine's bound.
std::list<Worker>& LetGo() {
  static auto* workers = new std::list<Worker>;
  return *workers;
}

// Joins the threads of workers that have ended. Called with the list's lock held.
void ReapEnded(std::list<Worker>& list) {
  list.remove_if([](Worker& w) { return !w.thread->IsRunning() && w.thread->Join(std::chrono::milliseconds(0)); });
}

// The thread of one worker: one message, then the worker is destroyed with everything it owns.
void RunWorker(CThreadInfoProc* worker, platform::ThreadQueue& queue) {
  std::unique_ptr<CThreadInfoProc> owned(worker);
  if (!owned->InitInstance()) return;
  platform::ThreadMessage msg;
  if (!queue.GetMessage(&msg)) return;
  try {
    owned->OnThreadMessage(msg);
  } catch (...) {
    // Nothing may leave a worker's thread; the handlers report their own failures.
  }
}

// While the user-interface thread waits for workers, a worker may be waiting for its message box, which that
// thread shows: deliver those requests (and only those) meanwhile.
void LetWorkerBoxesThrough() {
  QCoreApplication* app = QCoreApplication::instance();
  if (app && QThread::currentThread() == app->thread()) QCoreApplication::sendPostedEvents(app, QEvent::MetaCall);
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// Why the relay driver's last OpenPort failed, as the driver says it.
QString ControllerPortFailure() {
  const auto getPortError = platform::GetProc<GetPortErrorFn>(theApp.m_hCtrlDll, "GetPortError");
  char text[512] = {};
  return getPortError && getPortError(text, sizeof text) > 0
             ? QString::fromUtf8(text)
             : QStringLiteral("the relay controller's port does not open");
}

}  // namespace

// What a handler has to tell, in order. Only once the device lock is released do the boxes go to the request's
// report function (to the log without one) and the lines to the log.
class CThreadInfoProc::Reports {
 public:
  void Box(const QString& text) { items_.push_back({true, text, 1}); }
  void Log(const QString& text, int level = 1) { items_.push_back({false, text, level}); }
  void BoxOrLog(bool quiet, const QString& text) { quiet ? Log(text) : Box(text); }
  void Emit(const std::function<void(const QString&)>& report) const {
    for (const Item& item : items_) {
      if (item.box && report)
        report(item.text);
      else
        SuperLog::Write(item.level, item.text);
    }
  }

 private:
  struct Item {
    bool box;
    QString text;
    int level = 1;
  };
  std::vector<Item> items_;
};

CThreadInfoProc::CThreadInfoProc() = default;
CThreadInfoProc::~CThreadInfoProc() = default;

bool StartDeviceWorker(unsigned message, uintptr_t wParam, const std::function<void(CThreadInfoProc&)>& fill) {
  auto worker = std::make_unique<CThreadInfoProc>();
  if (fill) fill(*worker);
  auto stop = std::make_shared<std::atomic<bool>>(false);
  worker->m_stop = stop;
  auto thread = std::make_unique<platform::MessageThread>();
  CThreadInfoProc* raw = worker.get();
  if (!thread->Start([raw](platform::ThreadQueue& queue) { RunWorker(raw, queue); })) return false;
  worker.release();  // from here on the worker's thread owns it
  thread->PostThreadMessage(message, wParam, 0);
  Workers& workers = TheWorkers();
  std::lock_guard lock(workers.mutex);
  ReapEnded(workers.list);
  workers.list.push_back({std::move(thread), std::move(stop), message == WM_DEVTHREAD_CLOUD_SYNC});
  return true;
}

bool AwaitDeviceWorkers(std::chrono::milliseconds bound) {
  std::list<Worker> running;
  {
    Workers& workers = TheWorkers();
    std::lock_guard lock(workers.mutex);
    running.swap(workers.list);
  }
  for (Worker& w : running) w.stop->store(true);
  const auto start = std::chrono::steady_clock::now();
  bool allEnded = true;
  for (auto it = running.begin(); it != running.end();) {
    const auto deadline = start + (it->import ? std::max(bound, kImportStepBound) : bound);
    while (it->thread->IsRunning() && std::chrono::steady_clock::now() < deadline) LetWorkerBoxesThrough();
    auto next = std::next(it);
    if (!it->thread->Join(std::chrono::milliseconds(0))) {  // lets go of one still running
      allEnded = false;
      LetGo().splice(LetGo().end(), running, it);
    }
    it = next;
  }
  return allEnded;
}

int RunningDeviceWorkers() {
  Workers& workers = TheWorkers();
  std::lock_guard lock(workers.mutex);
  return int(
      std::count_if(workers.list.begin(), workers.list.end(), [](const Worker& w) { return w.thread->IsRunning(); }));
}

bool CThreadInfoProc::OnThreadMessage(const platform::ThreadMessage& msg) {
  using Handler = void (CThreadInfoProc::*)(uintptr_t, intptr_t);
  static constexpr struct {
    unsigned message;
    Handler handler;
  } kMap[] = {
      {WM_DEVTHREAD_READER, &CThreadInfoProc::OnConnectReader},
      {WM_DEVTHREAD_OPEN_CONTROLLER, &CThreadInfoProc::OnOpenController},
      {WM_DEVTHREAD_CLOSE_CONTROLLER, &CThreadInfoProc::OnCloseController},
      {WM_DEVTHREAD_CLOUD_SYNC, &CThreadInfoProc::OnCloudSync},
  };
  for (const auto& entry : kMap) {
    if (entry.message != msg.message) continue;
    (this->*entry.handler)(msg.wParam, msg.lParam);
    return true;
  }
  return false;
}

void CThreadInfoProc::OnConnectReader(uintptr_t wParam, intptr_t) {
  Reports reports;
  // Written at once: the reader library logs why a port opens no reader while the connection runs.
  if (m_strReaderAction == QStringView(kConnect)) SuperLog::Write(1, QStringLiteral("开始连接设备."));
  {
    std::lock_guard lock(ReaderLock());
    if (m_strReaderAction == QStringView(kConnect))
      ConnectReader(wParam == kDeviceRequestQuiet, reports);
    else if (m_strReaderAction == QStringView(kDisconnect))
      DisconnectReader(reports);
  }
  reports.Emit(m_report);
}

void CThreadInfoProc::ConnectReader(bool quiet, Reports& reports) {
  std::memset(m_status, 0, sizeof m_status);
  if (theApp.m_hReader != 0) {
    reports.Box(QStringLiteral("请先断开连接!"));
    return;
  }
  rf_exit(0);
  const long handle = rf_init(int16_t(m_nReaderPort), m_nReaderBaud);
  theApp.m_hReader = handle;
  // Only a port that opened a reader counts as initialised; one that did not has said why (level 2).
  if (handle != 0) reports.Log(QStringLiteral("设备初始化成功."));
  std::memset(m_serial, 0, sizeof m_serial);
  rf_srd_snr(handle, 16, m_serial);
  const bool answered = rf_get_status(handle, m_status) == 0;
  if (answered) {
    rf_beep(handle, 10);
  } else {
    // A port that opened but whose reader does not answer is closed again, so that the next "连接" can open it.
    if (handle != 0) rf_exit(handle);
    theApp.m_hReader = 0;
  }
  if (quiet) {
    if (answered)
      reports.Log(QStringLiteral(" 读取设备状态成功."));
    else if (handle != 0)
      reports.Log(QStringLiteral("COM%1: the card reader does not answer").arg(m_nReaderPort + 1), 2);
  } else if (answered) {
    reports.Box(QStringLiteral("连接成功!"));
    reports.Log(QStringLiteral(" 设备连接成功."));
  } else {
    reports.Box(QStringLiteral("连接失败!"));
    reports.Log(QStringLiteral(" 设备连接设备."));
  }
}

void CThreadInfoProc::DisconnectReader(Reports& reports) {
  const long handle = theApp.m_hReader;
  if (handle == 0) {
    reports.Box(QStringLiteral("端口未初始化!"));
    return;
  }
  const bool closed = rf_exit(handle) == 0;
  theApp.m_hReader = 0;  // also after a failed close: the handle is not used again
  reports.Box(closed ? QStringLiteral("断开连接成功!") : QStringLiteral("断开连接失败!"));
  reports.Log(closed ? QStringLiteral(" 设备连接断开成功.") : QStringLiteral(" 设备连接断开失败."));
}

void CThreadInfoProc::OnOpenController(uintptr_t wParam, intptr_t) {
  if (m_strCtrlAction != QStringView(kConnect)) return;
  const bool quiet = wParam == kDeviceRequestQuiet;
  Reports reports;
  {
    std::lock_guard lock(ControllerLock());
    const OpenPortFn openPort = platform::GetProc<OpenPortFn>(theApp.m_hCtrlDll, "OpenPort");
    theApp.m_pfnOpenPort = openPort;
    if (!openPort) {
      // A quiet request (start-up without the driver) logs what the device dialog would show.
      reports.BoxOrLog(quiet, QStringLiteral("打开控制器串口失败"));
    } else if (openPort(m_nCtrlPort) != 0) {
      reports.Log(QStringLiteral("打开控制器失败，请启动后连接."));
      if (quiet) reports.Log(ControllerPortFailure(), 2);  // at start-up nobody sees a box: the log says why
    } else {
      reports.BoxOrLog(quiet, quiet ? QStringLiteral("打开控制器串口成功.") : QStringLiteral("打开控制器串口成功"));
      const SetMultCoilFn setMultCoil = platform::GetProc<SetMultCoilFn>(theApp.m_hCtrlDll, "SetMultCoil");
      theApp.m_pfnSetMultCoil = setMultCoil;
      if (!setMultCoil) reports.Log(QStringLiteral("打开设置多继电器闭合断开失败."));
    }
  }
  reports.Emit(m_report);
}

void CThreadInfoProc::OnCloseController(uintptr_t, intptr_t) {
  Reports reports;
  {
    std::lock_guard lock(ControllerLock());
    const ClosePortFn closePort = platform::GetProc<ClosePortFn>(theApp.m_hCtrlDll, "ClosePort");
    theApp.m_pfnClosePort = closePort;
    // A success says nothing. The SetMultCoil entry stays: later relay calls reach the closed port and fail there.
    if (!closePort || closePort() != 0) reports.Log(QStringLiteral("关闭控制器串口失败."));
  }
  reports.Emit(m_report);
}

void CThreadInfoProc::OnCloudSync(uintptr_t, intptr_t) {
  using Step = bool (LogicProcess::*)(const QString&);
  static constexpr Step kSteps[] = {&LogicProcess::ImportNursery, &LogicProcess::ImportChildren,
                                    &LogicProcess::ImportParents, &LogicProcess::ImportTeachers};
  if (m_pLogic) {
    m_pLogic->m_stop = m_stop;  // a people import also looks between two persons
    for (Step step : kSteps) {
      // At exit the import ends between two steps or persons, never inside one; the rest waits for the next login.
      if (StopRequested()) break;
      (m_pLogic.get()->*step)(m_strPhone);
    }
  }
  m_pLogic.reset();
}
