#pragma once
class QCoreApplication;

namespace platform {

// Loads Qt's own Chinese texts into the application, so that the standard buttons, the file dialogs and the print
// preview read as the rest of the program (确定, 取消, 是, 否). Called once at start, after the application object
// exists. False, reported at level 2, when the translations are not installed: Qt's English texts remain.
bool LoadQtChineseTranslations(QCoreApplication& app);

}  // namespace platform
