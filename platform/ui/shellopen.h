#pragma once
#include <QString>

namespace platform {

// Opens a document with the program the desktop has registered for it (the desktop's opener is started
// directly, never through a shell). False when nothing could open it; callers that do not care ignore it.
// Tests catch the request with QDesktopServices::setUrlHandler("file", ...).
bool ShellOpenDocument(const QString& path);

}  // namespace platform
