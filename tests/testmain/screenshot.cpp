/*
 * Renders a widget to a PNG, creating the folder when needed; grab() works without the window
 * being shown.
 */
#include "tests/testmain/screenshot.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace testsupport {

void SaveScreenshot(QWidget* widget, const QString& name) {
  const QString folder = qEnvironmentVariable("KV_SCREENSHOT_DIR");
  if (folder.isEmpty() || !widget) return;
  QDir().mkpath(folder);
  widget->grab().save(QDir(folder).filePath(name + ".png"));
}

}  // namespace testsupport
