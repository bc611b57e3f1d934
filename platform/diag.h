#pragma once
#include <QString>
#include <functional>

namespace platform {

// The platform layer reports its own troubles (a configuration write that failed, a character that code
// page 936 cannot hold) through this sink; the program points it at its log at start-up.
using DiagSink = std::function<void(int level, const QString& text)>;
void SetDiagSink(DiagSink sink);
void Diag(int level, const QString& text);

}  // namespace platform
