#pragma once
#include <QString>

namespace platform {

// The folder of the running executable with a trailing '/': every file of the installation lives there.
QString AppFolder();

// The user's private folder for sockets and locks: $XDG_RUNTIME_DIR when set, else /tmp/runtime-<user id>, made
// here when missing; empty when that folder is not the user's own with no access for others. No warning is
// printed (the tools and the station agree on it without Qt's notice about a missing XDG_RUNTIME_DIR).
QString UserRuntimeFolder();

// Sets XDG_RUNTIME_DIR to UserRuntimeFolder() when the session left it unset (a start as root from a console), so
// that Qt finds the same folder without printing its notice. Called before the application object exists.
void ExportUserRuntimeFolder();

// Tests run the code against a folder of their own.
void SetAppFolderForTests(const QString& folder);

}  // namespace platform
