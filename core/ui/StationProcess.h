#pragma once
// What every program that runs the station in its own process does around the application object, in this
// order: Kelvanu itself, and openwindow, which opens one window the ribbon keeps disabled.
//
//   stationprocess::PrepareProcess();          // before the application object
//   QApplication app(argc, argv);
//   stationprocess::SetUpApplication(app);     // its name and Qt's Chinese texts, before the first box
//   stationprocess::StartServices();           // the application object of the station, the log
//   ... theApp.InitInstance(), the event loop, theApp.ExitInstance() ...
//   stationprocess::StopServices();
#include <QApplication>

namespace stationprocess {

void PrepareProcess();
void SetUpApplication(QApplication& app);
void StartServices();
void StopServices();

}  // namespace stationprocess
