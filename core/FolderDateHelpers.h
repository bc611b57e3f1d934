#pragma once
// The program folder and the date text that several windows share.
#include <QDateTime>
#include <QString>

// The program folder as every file path of the program starts: the folder of the running executable with its
// trailing '/' (paths on Linux need no escaped separators).
QString GetEscapedAppFolder();

// The moment in local time as "%Y-%m-%d" (four-digit year, two-digit month and day), e.g. "2015-03-07".
QString FormatDateYmd(const QDateTime& time);

// The day as records and the handover history's day condition write it: "%d-%d-%d", unpadded, e.g. "2016-3-7".
QString FormatDayUnpadded(const QDate& day);

// A moment as the card and handover records write it: "%d-%d-%d %d:%d:%d", unpadded, e.g. "2016-3-7 8:5:9".
QString FormatTimeUnpadded(const QDateTime& time);
