/*
 * Loads a catalogue from Qt's translation folder and installs it on the application, giving up if
 * either step fails.
 */
#include "platform/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "platform/diag.h"

namespace platform {

bool LoadQtChineseTranslations(QCoreApplication& app) {
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  auto* translator = new QTranslator(&app);
  // "qt_zh_CN" gathers the catalogues of the Qt modules (widgets, print support, ...).
  if (!translator->load(QStringLiteral("qt_zh_CN"), folder) || !QCoreApplication::installTranslator(translator)) {
    // The application owns the translator as its parent, so without this an unused one would live
    // until exit.
    delete translator;
    Diag(2, QStringLiteral("Qt's Chinese translations are missing from %1: its own buttons and dialogs stay English")
                .arg(folder));
    return false;
  }
  return true;
}

}  // namespace platform
