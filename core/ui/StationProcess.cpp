#include "core/ui/StationProcess.h"

#include <signal.h>

#include "core/SuperLog.h"
#include "core/TovraneApp.h"
#include "platform/appfolder.h"
#include "platform/diag.h"
#include "platform/translations.h"

namespace stationprocess {

void PrepareProcess() {
  signal(SIGPIPE, SIG_IGN);  // a peer that went away must not end the program
  platform::ExportUserRuntimeFolder();
}

void SetUpApplication(QApplication& app) {
  QApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
  platform::LoadQtChineseTranslations(app);  // before the first box: the shared connection's may come next
}

void StartServices() {
  theApp.Create();
  SuperLog::Start();
  platform::SetDiagSink([](int level, const QString& text) { SuperLog::Write(level, text); });
}

void StopServices() {
  platform::SetDiagSink({});
  SuperLog::Stop();
  theApp.Destroy();
}

}  // namespace stationprocess
