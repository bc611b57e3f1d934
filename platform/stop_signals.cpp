/*
 * Turns the first SIGINT or SIGTERM into one call of the given function on the event loop: the
 * handler sets a flag and writes a byte to a socket pair, whose reading end wakes a notifier.
 */
#include "platform/stop_signals.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <atomic>

namespace platform {
namespace {

int g_signalPipe[2] = {-1, -1};
std::atomic<bool> g_stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set inside a signal handler");

void OnSignal(int) {
  g_stopRequested = true;
  const char byte = 1;
  (void)!write(g_signalPipe[1], &byte, 1);
  signal(SIGINT, SIG_DFL);  // the next one, of either kind, ends the program at once
  signal(SIGTERM, SIG_DFL);
}

}  // namespace

void StopOnSignals(QCoreApplication& app, std::function<void()> stop) {
  // The pair has to exist before the handlers are installed, since OnSignal writes to it. When it
  // cannot be made, both signals keep the action they had.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0) return;
  auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
  QObject::connect(notifier, &QSocketNotifier::activated, &app, [notifier, stop = std::move(stop)] {
    char byte;
    (void)!read(g_signalPipe[0], &byte, 1);
    notifier->setEnabled(false);  // once
    stop();
  });
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

bool StopRequested() { return g_stopRequested; }

}  // namespace platform
