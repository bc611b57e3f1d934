#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace platform {

constexpr unsigned WM_QUIT = 0x0012;
constexpr unsigned WM_USER = 0x0400;

struct ThreadMessage {
  unsigned message = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
};

// The message queue of one thread. Messages are taken in the order they were posted.
class ThreadQueue {
 public:
  // False once the thread has ended: nobody would take the message.
  bool Post(unsigned message, uintptr_t wParam = 0, intptr_t lParam = 0);
  // Waits for the next message; false for WM_QUIT (the thread should end).
  bool GetMessage(ThreadMessage* msg);
  // The next message if one arrives within `wait`.
  std::optional<ThreadMessage> WaitMessage(std::chrono::milliseconds wait);

 private:
  friend class MessageThread;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<ThreadMessage> messages_;
  bool ended_ = false;
};

// A thread with its own message queue, in the manner of PostThreadMessage. The queue belongs to the object from
// its construction, so a message posted right after Start (or even before it) is never lost. The queue outlives
// the object while the thread runs, so a thread left behind by a Join that timed out never reads freed memory.
class MessageThread {
 public:
  using Body = std::function<void(ThreadQueue& queue)>;
  MessageThread();
  // Asks the thread to quit and waits for it, at most kDefaultJoinBound.
  ~MessageThread();
  MessageThread(const MessageThread&) = delete;
  MessageThread& operator=(const MessageThread&) = delete;

  static constexpr std::chrono::milliseconds kDefaultJoinBound{5000};

  // Runs `body` on a new thread, once per object; false when it was started before or cannot be started.
  bool Start(Body body);
  bool PostThreadMessage(unsigned message, uintptr_t wParam = 0, intptr_t lParam = 0);
  // Posts WM_QUIT.
  void Quit();
  // Waits at most `bound` for the thread to end: true when it has ended (or never started). When it has not,
  // the thread is let go to end by itself and false is returned; a later Join still waits for its end.
  bool Join(std::chrono::milliseconds bound);
  bool IsRunning() const;

 private:
  struct Shared {
    ThreadQueue queue;
    std::mutex mutex;
    std::condition_variable cv;
    bool finished = false;
  };
  std::shared_ptr<Shared> shared_;
  std::thread thread_;
  bool started_ = false;
};

}  // namespace platform
