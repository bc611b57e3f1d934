/*
 * Runs a body on its own thread and feeds it messages through a queue guarded by a mutex. Queue
 * and finished flag live in a block shared by the owner and the thread, so either may go first.
 * Quitting is itself a queued message, so whatever was posted earlier is taken before it.
 */
#include "platform/thread_queue.h"

#include <system_error>

namespace platform {

bool ThreadQueue::Post(unsigned message, uintptr_t wParam, intptr_t lParam) {
  {
    std::lock_guard lock(mutex_);
    if (ended_) return false;
    messages_.push_back({message, wParam, lParam});
  }
  cv_.notify_one();
  return true;
}

bool ThreadQueue::GetMessage(ThreadMessage* msg) {
  std::unique_lock lock(mutex_);
  cv_.wait(lock, [this] { return !messages_.empty(); });
  *msg = messages_.front();
  messages_.pop_front();
  // WM_QUIT is removed like any other message, so a further call would wait for a new one.
  return msg->message != WM_QUIT;
}

std::optional<ThreadMessage> ThreadQueue::WaitMessage(std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  if (!cv_.wait_for(lock, wait, [this] { return !messages_.empty(); })) return std::nullopt;
  // WM_QUIT comes back here as an ordinary message; the caller has to test for it.
  ThreadMessage msg = messages_.front();
  messages_.pop_front();
  return msg;
}

MessageThread::MessageThread() : shared_(std::make_shared<Shared>()) {}

MessageThread::~MessageThread() {
  Quit();
  Join(kDefaultJoinBound);
}

bool MessageThread::Start(Body body) {
  if (started_) return false;
  // The thread captures this copy rather than the object, which may be destroyed first.
  std::shared_ptr<Shared> shared = shared_;
  try {
    thread_ = std::thread([shared, body = std::move(body)] {
      body(shared->queue);
      {
        // Marking the end and clearing share the lock Post takes: a late message is either dropped
        // here or refused there, so true from Post means queued, not handled.
        std::lock_guard lock(shared->queue.mutex_);
        shared->queue.ended_ = true;
        shared->queue.messages_.clear();
      }
      {
        std::lock_guard lock(shared->mutex);
        shared->finished = true;
      }
      shared->cv.notify_all();
    });
  } catch (const std::system_error&) {
    return false;
  }
  // Set only on success, so after a failed launch Start may be tried again.
  started_ = true;
  return true;
}

bool MessageThread::PostThreadMessage(unsigned message, uintptr_t wParam, intptr_t lParam) {
  return shared_->queue.Post(message, wParam, lParam);
}

void MessageThread::Quit() { shared_->queue.Post(WM_QUIT); }

// Whether the thread has ended comes from its own flag, not from the std::thread: a thread let go by an earlier
// Join is no longer joinable but may still run.
bool MessageThread::Join(std::chrono::milliseconds bound) {
  if (!started_) return true;
  bool finished;
  {
    std::unique_lock lock(shared_->mutex);
    // The flag stays set, so joining after the end returns at once, even with a zero bound.
    finished = shared_->cv.wait_for(lock, bound, [this] { return shared_->finished; });
  }
  if (thread_.joinable()) {
    if (finished)
      thread_.join();
    else
      thread_.detach();  // it holds its own reference to the queue
  }
  return finished;
}

bool MessageThread::IsRunning() const {
  if (!started_) return false;
  std::lock_guard lock(shared_->mutex);
  return !shared_->finished;
}

}  // namespace platform
