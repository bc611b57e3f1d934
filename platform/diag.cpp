/*
 * Hands messages to a replaceable sink, or to stderr while none is set.
 */
#include "platform/diag.h"

#include <cstdio>
#include <mutex>

namespace platform {
namespace {
std::mutex g_mutex;
DiagSink g_sink;
}  // namespace

void SetDiagSink(DiagSink sink) {
  std::lock_guard lock(g_mutex);
  g_sink = std::move(sink);
}

void Diag(int level, const QString& text) {
  DiagSink sink;
  {
    // Copied under the lock but called outside it, so a sink may itself call Diag without
    // deadlock.
    std::lock_guard lock(g_mutex);
    sink = g_sink;
  }
  if (sink)
    sink(level, text);
  else
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
}

}  // namespace platform
