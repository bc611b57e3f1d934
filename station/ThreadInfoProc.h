#pragma once
// Device workers: each slow device request (connecting or disconnecting the card reader, opening or closing the
// relay controller's port) and the platform import after a login runs on a worker thread of its own, off the
// user-interface thread. A worker handles exactly one thread message and then ends; requests are never queued
// on a running worker. What it has to show goes to the report function of the request (m_report), which
// whoever starts the request hands in: the device dialog shows each text in a box without an owner window.
//
// Requests, all through StartDeviceWorker (lParam is always 0):
//   WM_DEVTHREAD_READER            wParam 1 quiet (log only), 0 with message boxes   m_strReaderAction, port, baud
//   WM_DEVTHREAD_OPEN_CONTROLLER   the same                                          m_strCtrlAction, m_nCtrlPort
//   WM_DEVTHREAD_CLOSE_CONTROLLER  not read
//   WM_DEVTHREAD_CLOUD_SYNC        not read                                          m_pLogic, m_strPhone
//
// The reader handle, the driver entries and the controller address are the application object's; workers
// publish them as atomic values. Reader requests run one at a time, and so do controller requests, so two
// connection requests never open the same port twice at once; boxes are shown only after that lock is released.
#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "cloud/LogicProcess.h"
#include "core/TovraneApp.h"
#include "platform/thread_queue.h"

inline constexpr uintptr_t kDeviceRequestQuiet = 1;      // start-up: failures are logged, nothing is shown
inline constexpr uintptr_t kDeviceRequestWithBoxes = 0;  // the device dialog: outcomes in message boxes

class CThreadInfoProc;

// The one request pattern: creates a worker, lets `fill` set the request's members, starts the worker's thread
// and posts it `message` with `wParam` (a message posted right after the start is never lost). False when no
// thread could be started; the worker (and an import object it was handed) is then destroyed.
bool StartDeviceWorker(unsigned message, uintptr_t wParam, const std::function<void(CThreadInfoProc&)>& fill);

// The exit routine's wait: an import stops after the persons whose photographs are on their way (so no person is
// cut off halfway), then every running worker is awaited, device workers at most `bound`, an import at most
// kImportStepBound: a few remote steps, each bounded by the connect time-out, and the downloads under way, side by
// side and each bounded at 15 s. True when all have ended; a worker still running afterwards is let go to end with the
// process.
bool AwaitDeviceWorkers(std::chrono::milliseconds bound);
inline constexpr std::chrono::milliseconds kImportStepBound{45000};

// Workers whose thread is still running.
int RunningDeviceWorkers();

class CThreadInfoProc {
 public:
  CThreadInfoProc();
  ~CThreadInfoProc();
  CThreadInfoProc(const CThreadInfoProc&) = delete;
  CThreadInfoProc& operator=(const CThreadInfoProc&) = delete;

  BOOL InitInstance() { return TRUE; }
  // The thread-message map: runs the handler of `msg`; false for a message that has none.
  bool OnThreadMessage(const platform::ThreadMessage& msg);

  void OnConnectReader(uintptr_t wParam, intptr_t lParam);
  void OnOpenController(uintptr_t wParam, intptr_t lParam);
  void OnCloseController(uintptr_t wParam, intptr_t lParam);
  void OnCloudSync(uintptr_t wParam, intptr_t lParam);

  std::unique_ptr<LogicProcess> m_pLogic;  // the import to run; the worker owns it from the hand-over on
  QString m_strPhone;                      // the phone number typed at the login
  int m_nCtrlPort = 0;                     // 1..4
  QString m_strCtrlAction;                 // "连接" or "断开连接"
  int m_nReaderPort = 0;                   // index 0..3
  int m_nReaderBaud = 0;
  QString m_strReaderAction;  // "连接" or "断开连接"
  // Shows one text of the request's outcome, called after the device lock is released, on the worker's thread.
  // A request without one (start-up's) logs the text instead.
  std::function<void(const QString& text)> m_report;

 private:
  friend bool StartDeviceWorker(unsigned, uintptr_t, const std::function<void(CThreadInfoProc&)>&);
  class Reports;
  void ConnectReader(bool quiet, Reports& reports);
  void DisconnectReader(Reports& reports);
  bool StopRequested() const { return m_stop && m_stop->load(); }

  uint8_t m_status[30] = {};                        // filled by rf_get_status
  uint8_t m_serial[17] = {};                        // 16 bytes from rf_srd_snr and a terminating zero
  std::shared_ptr<const std::atomic<bool>> m_stop;  // set when the program exits
};
