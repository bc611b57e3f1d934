/*
 * Turns days and moments into text and passes on the platform's program folder.
 */
#include "core/FolderDateHelpers.h"

#include "platform/appfolder.h"

QString GetEscapedAppFolder() { return platform::AppFolder(); }

QString FormatDateYmd(const QDateTime& time) { return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd")); }

QString FormatDayUnpadded(const QDate& day) {
  return QStringLiteral("%1-%2-%3").arg(day.year()).arg(day.month()).arg(day.day());
}

QString FormatTimeUnpadded(const QDateTime& time) {
  // Unlike FormatDateYmd, the fields are written as `time` holds them, without conversion to local
  // time.
  return FormatDayUnpadded(time.date()) + u' ' + time.time().toString(QStringLiteral("H:m:s"));
}
