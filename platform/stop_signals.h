#pragma once
// SIGINT and SIGTERM as a request to end in order, for a program with an event loop.
#include <functional>

class QCoreApplication;

namespace platform {

// From now on the first SIGINT or SIGTERM runs `stop` once on the thread of `app`'s event loop, as one of its
// events (a loop of a box or a modal dialog runs it too); a second one ends the process at once, even while
// `stop` or what follows it waits on something.
void StopOnSignals(QCoreApplication& app, std::function<void()> stop);
// Whether a stop was asked for, also while no event loop has run `stop` yet.
bool StopRequested();

}  // namespace platform
