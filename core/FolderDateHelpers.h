#pragma once
// The program folder and the date text that several windows share.
#include <QDateTime>
#include <QString>

// The program folder as every file path of the program starts: the folder of the running executable with its
// trailing '/' (paths on Linux need no escaped separators).
QString GetEscapedAppFolder();

// The moment in local time as "%Y-%m-%d" (four-digit year, two-digit month and day), e.g. "2015-03-07".
QString FormatDateYmd(const QDateTime& time);
