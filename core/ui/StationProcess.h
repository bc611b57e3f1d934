#pragma once
// How every program that runs the station in its own process runs it: Kelvanu itself, openwindow (the station
// with one window that the ribbon keeps disabled opened) and the tests' station with a window open.
//
//   the single-instance lock (platform/single_instance.h), then
//   stationprocess::PrepareProcess();
//   QApplication app(argc, argv);
//   return stationprocess::Run(app, whenRunning);
#include <QApplication>
#include <functional>

namespace stationprocess {

void PrepareProcess();
// The application object's set-up (CTovraneApp::Create, and the exit routine's boxes shown through the box seam),
// then the box of a shared connection that could not be opened, before any window.
void CreateApplication();
// The station from the start of its log to its end, in this order: the log, the application object's set-up
// (the shared connection, whose box may come here), the web-service proxies, start-up, the event loop, the
// exit routine, and back. Returns the exit routine's code. `whenRunning` runs first in the event loop, after a
// complete start-up.
// SIGINT and SIGTERM end the run in order whatever window, dialog or box is open, as closing the main window
// does: the event loop ends (an open box's or modal dialog's loop too, which then answers as closed), the exit
// routine runs and the log is written to its end. Boxes from then on are logged instead of shown: nobody may
// be at the screen. A second signal ends the process at once.
int Run(QApplication& app, const std::function<void()>& whenRunning = {});

}  // namespace stationprocess
