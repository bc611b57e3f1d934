/*
 * Returns the system's local time unless a valid fixed time is set; a mutex guards that shared
 * value.
 */
#include "platform/clock.h"

#include <mutex>

namespace platform {
namespace {
std::mutex g_mutex;
QDateTime g_fixed;
}  // namespace

QDateTime Now() {
  std::lock_guard lock(g_mutex);
  return g_fixed.isValid() ? g_fixed : QDateTime::currentDateTime();
}

void SetClockForTests(const QDateTime& at) {
  std::lock_guard lock(g_mutex);
  g_fixed = at;
}

}  // namespace platform
