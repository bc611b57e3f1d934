#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {

QString SingleInstanceLock::LockFilePath(const QString& title) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime) return QString::fromLocal8Bit(runtime) + '/' + title + QStringLiteral(".lock");
  // /tmp is shared by every user: the user id keeps one user's instance from blocking another's.
  return QStringLiteral("/tmp/%1-%2.lock").arg(title).arg(getuid());
}

std::unique_ptr<SingleInstanceLock> SingleInstanceLock::Acquire(const QString& title) {
  const QByteArray path = LockFilePath(title).toLocal8Bit();
  const int fd = open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return nullptr;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return nullptr;
  }
  return std::unique_ptr<SingleInstanceLock>(new SingleInstanceLock(fd));
}

SingleInstanceLock::~SingleInstanceLock() { close(fd_); }  // closing releases the lock

}  // namespace platform
