// Fennork: brings the installation in its own folder up to date from the update server. It takes no arguments.
#include <signal.h>

#include <QApplication>

#include "platform/appfolder.h"
#include "platform/translations.h"
#include "platform/ui/qtbox.h"
#include "updater/ui/FennorkApp.h"

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);  // a server that went away must not end the program
  platform::ExportUserRuntimeFolder();
  QApplication app(argc, argv);
  platform::InstallQtBoxes();
  QApplication::setApplicationName(QStringLiteral("Fennork"));
  QApplication::setApplicationVersion(QString::fromLatin1(kFennorkVersion));
  QApplication::setApplicationDisplayName(QString::fromUtf8(kFennorkDescription));
  platform::LoadQtChineseTranslations(app);  // its boxes say 确定 and 取消, as the station's do
  CFennorkApp theApp;
  theApp.InitInstance();
  return 0;
}
