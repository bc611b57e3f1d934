#pragma once
// The message boxes of a program with windows: Qt boxes, shown by the message-box seam (platform/msgbox.h).

namespace platform {

// Makes every box that no test answerer takes a Qt box. Called once by a program with windows right after its
// application object is built, before the first box.
void InstallQtBoxes();

}  // namespace platform
