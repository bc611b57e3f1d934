#pragma once
// GUI tests call SaveScreenshot for each window they build: when KV_SCREENSHOT_DIR names a folder, a PNG of the
// widget is written there as <name>.png so people can review the look; otherwise nothing happens.
#include <QString>

class QWidget;

namespace testsupport {

void SaveScreenshot(QWidget* widget, const QString& name);

}  // namespace testsupport
