#pragma once
#include <QString>
#include <string>
#include <string_view>

namespace platform {

// Text in code page 936 ("ANSI" bytes) for the platform database, the card reader, the terminals and the
// updater's INI access. A character that the code page cannot hold becomes '?' (reported once).
std::string ToAnsi(const QString& text);
QString FromAnsi(std::string_view bytes);

}  // namespace platform
