/*
 * Turns a local path into a file URL for Qt's desktop services.
 */
#include "platform/ui/shellopen.h"

#include <QDesktopServices>
#include <QUrl>

namespace platform {

bool ShellOpenDocument(const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

}  // namespace platform
