#pragma once
#include <QString>
#include <cstddef>
#include <memory>

namespace platform {

// A named block of shared memory (a file mapping backed by memory) that another process of the same user can
// open by its name. Blocks are created for their user only (mode 0600). A block that another user owns, or that is
// smaller than asked, is not opened, so reading `size()` bytes of it always stays inside the block.
class SharedMemory {
 public:
  // The existing block `name`, or null when there is none (or it is not usable as above).
  static std::unique_ptr<SharedMemory> Open(const QString& name, size_t size);
  // A new, zero-filled block `name`; null when one exists already or it cannot be made. The name goes away when
  // this object does, as the block would vanish with its last user.
  static std::unique_ptr<SharedMemory> Create(const QString& name, size_t size);
  ~SharedMemory();
  SharedMemory(const SharedMemory&) = delete;
  SharedMemory& operator=(const SharedMemory&) = delete;

  void* data() const { return data_; }
  size_t size() const { return size_; }
  // Hands what was written to the block to the system, so other processes see it.
  void Flush();

 private:
  SharedMemory(void* data, size_t size, QByteArray unlinkName) : data_(data), size_(size), unlink_(unlinkName) {}
  void* data_;
  size_t size_;
  QByteArray unlink_;  // the name to remove at the end; empty for a block opened, not created
};

}  // namespace platform
