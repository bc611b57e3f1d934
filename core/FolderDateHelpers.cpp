#include "core/FolderDateHelpers.h"

#include "platform/appfolder.h"

QString GetEscapedAppFolder() { return platform::AppFolder(); }

QString FormatDateYmd(const QDateTime& time) { return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd")); }
