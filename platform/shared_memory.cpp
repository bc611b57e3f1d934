/*
 * Wraps POSIX shared memory: both factories map the named object and close its descriptor at once,
 * since a mapping outlives it. The creating object alone carries the name, so its destructor
 * unlinks as well as unmaps.
 */
#include "platform/shared_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Leaves the leading slash as the only one: "a/b" becomes "/a_b", the same block as "a_b".
QByteArray ShmName(const QString& name) { return '/' + name.toUtf8().replace('/', '_'); }

void* Map(int fd, size_t size) {
  void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  return data == MAP_FAILED ? nullptr : data;
}

}  // namespace

std::unique_ptr<SharedMemory> SharedMemory::Open(const QString& name, size_t size) {
  const QByteArray shm = ShmName(name);
  const int fd = shm_open(shm.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0);
  if (fd < 0) return nullptr;
  struct stat st {};
  void* data = nullptr;
  // A block its creator has not sized yet still measures 0 and is refused for any nonzero size.
  if (fstat(fd, &st) == 0 && st.st_uid == geteuid() && static_cast<size_t>(st.st_size) >= size) data = Map(fd, size);
  close(fd);
  if (!data) return nullptr;
  return std::unique_ptr<SharedMemory>(new SharedMemory(data, size, QByteArray()));
}

std::unique_ptr<SharedMemory> SharedMemory::Create(const QString& name, size_t size) {
  const QByteArray shm = ShmName(name);
  const int fd = shm_open(shm.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  fchmod(fd, 0600);  // whatever the umask
  void* data = ftruncate(fd, static_cast<off_t>(size)) == 0 ? Map(fd, size) : nullptr;
  close(fd);
  if (!data) {
    // This call made the name; left behind, it would make O_EXCL refuse later attempts.
    shm_unlink(shm.constData());
    return nullptr;
  }
  return std::unique_ptr<SharedMemory>(new SharedMemory(data, size, shm));
}

SharedMemory::~SharedMemory() {
  munmap(data_, size_);
  if (!unlink_.isEmpty()) shm_unlink(unlink_.constData());
}

void SharedMemory::Flush() { msync(data_, size_, MS_SYNC); }

}  // namespace platform
