#pragma once
#include <QString>

namespace platform {

// The folder of the running executable with a trailing '/': every file of the installation lives there.
QString AppFolder();

// Tests run the code against a folder of their own.
void SetAppFolderForTests(const QString& folder);

}  // namespace platform
