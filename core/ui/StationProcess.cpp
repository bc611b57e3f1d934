#include "core/ui/StationProcess.h"

#include <signal.h>

#include <QTimer>

#include "cloud/PlatformWebService.h"
#include "core/SuperLog.h"
#include "core/TovraneApp.h"
#include "platform/ado/adoconn.h"
#include "platform/appfolder.h"
#include "platform/diag.h"
#include "platform/stop_signals.h"
#include "platform/msgbox.h"
#include "platform/translations.h"
#include "platform/ui/qtbox.h"

namespace stationprocess {

void PrepareProcess() {
  signal(SIGPIPE, SIG_IGN);  // a peer that went away must not end the program
  platform::ExportUserRuntimeFolder();
}

void CreateApplication() {
  theApp.Create();
  theApp.m_showBox = [](const QString& text) { platform::MessageBox(nullptr, text); };
  if (const QString why = theApp.m_adoConn->OpenError(); !why.isEmpty()) platform::MessageBox(nullptr, why);
}

int Run(QApplication& app, const std::function<void()>& whenRunning) {
  platform::InstallQtBoxes();
  QApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
  platform::LoadQtChineseTranslations(app);  // before the first box: the shared connection's may come next
  platform::StopOnSignals(app, [] {
    platform::AnswerBoxesUnattended();
    // Every event loop ends without asking a window first: a dialog that decides its own close would keep the
    // program running.
    QCoreApplication::exit(0);
  });
  // The log first, so that it holds why the database cannot be had before the shared connection's box says it.
  SuperLog::Start();
  platform::SetDiagSink([](int level, const QString& text) { SuperLog::Write(level, text); });
  CreateApplication();
  CreatePlatformProxies();

  // A stop asked for while a box of the set-up waited skips start-up; one during start-up, the event loop.
  if (!platform::StopRequested() && theApp.InitInstance() && !platform::StopRequested()) {
    if (whenRunning) QTimer::singleShot(0, &app, whenRunning);
    QApplication::exec();
  }
  if (platform::StopRequested()) platform::AnswerBoxesUnattended();  // also when no event loop took the signal
  const int code = theApp.ExitInstance();

  DestroyPlatformProxies();
  platform::SetDiagSink({});
  SuperLog::Stop();
  theApp.Destroy();
  return code;
}

}  // namespace stationprocess
