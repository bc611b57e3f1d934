#pragma once
#include <QString>
#include <memory>

namespace platform {

// Makes a program a single instance per user: an exclusive lock on a file named after the application title in
// the user's runtime folder ($XDG_RUNTIME_DIR, else /tmp with the user id in the name). The kernel releases the
// lock when the process ends, however it ends, so a crashed instance never blocks the next start.
class SingleInstanceLock {
 public:
  // The lock, or null when another process holds it (or the lock file cannot be opened).
  static std::unique_ptr<SingleInstanceLock> Acquire(const QString& title);
  ~SingleInstanceLock();
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

  // The file whose lock stands for the instance of `title`.
  static QString LockFilePath(const QString& title);

 private:
  explicit SingleInstanceLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace platform
