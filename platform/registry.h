#pragma once
// The per-user store of the program's own preferences (the chosen visual style, the window state), in place of
// the current user's registry: one profile file under the user's configuration folder, named after the
// registry key the application sets, read and written through the private-profile functions.
#include <QString>

namespace platform {

// The key under which the application keeps its values (a folder name under the configuration folder).
void SetRegistryKey(const QString& key);

int GetProfileInt(const QString& section, const QString& entry, int defaultValue);
bool WriteProfileInt(const QString& section, const QString& entry, int value);

// The store's file: <configuration folder>/<registry key>/<application name>.ini.
QString RegistryFile();

// Tests: the folder that stands for the user's configuration folder (empty: the real one).
void SetRegistryRootForTests(const QString& folder);

}  // namespace platform
