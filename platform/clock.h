#pragma once
#include <QDateTime>

namespace platform {

// Local time of day as the program sees it. Tests set it to reach midnight or a given hour at will.
QDateTime Now();

// Freeze the clock at `at` (tests); an invalid date time lets it run with the system clock again.
void SetClockForTests(const QDateTime& at);

}  // namespace platform
