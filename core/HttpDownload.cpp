#include "core/HttpDownload.h"

#include <fcntl.h>
#include <stdio.h>  // rename and renameat2

#include <QTemporaryFile>
#include <algorithm>

#include "core/StationSettings.h"
#include "platform/http.h"

HttpDownloadLimits PhotoDownloadLimits() {
  HttpDownloadLimits limits;
  limits.maxBytes = std::max(0, station_settings::Read(station_settings::kPlatformMaxPhotoBytes));
  return limits;
}

bool HttpDownloadToFile(const QString& url, const QString& filePath, const HttpDownloadLimits& limits,
                        HttpDownloadFailure* failure, QByteArray* stored) {
  HttpDownloadFailure ignored;
  HttpDownloadFailure& why = failure ? *failure : ignored;
  why = HttpDownloadFailure::LocalFile;
  // The body goes to a temporary file beside the target, which replaces the target only after a whole success.
  // It is not synced to disk: its reader takes it at once (the import keeps the bytes in the database), and a
  // sync per photograph cost more than the transfer itself.
  QTemporaryFile file(filePath + ".XXXXXX");
  if (!file.open()) return false;
  platform::HttpRequest request;
  request.url = url.toUtf8();
  // The address comes from the platform's data: nothing but the web protocols may be fetched, and no redirect.
  request.maxRedirects = 0;
  request.connect = limits.connect;
  request.stall = limits.stall;
  request.total = limits.total;
  // A body over its bound is the answer's fault, not the file's: the transfer fails as a transfer.
  request.maxBytes = limits.maxBytes;
  bool fileRefused = false;
  const platform::HttpResult result = platform::HttpTransfer(request, [&](const char* data, size_t size) {
    fileRefused = file.write(data, qint64(size)) != qint64(size);
    return !fileRefused;
  });
  if (!result.ok()) {
    why = fileRefused ? HttpDownloadFailure::LocalFile : HttpDownloadFailure::Transfer;
    return false;  // the temporary file goes with `file`
  }
  // A write that fails inside the buffer's flush (a full disk) must not be renamed into place.
  if (!file.flush()) return false;  // still LocalFile
  if (stored) {
    // Read through this file, by its real size: under its name another download may be in place already.
    const qint64 size = file.size();
    *stored = file.seek(0) ? file.read(size) : QByteArray();
    if (stored->size() != size) {
      stored->clear();
      return false;
    }
  }
  // The target is replaced in one step. An existing one is exchanged with the new file, whose temporary name
  // then goes with the old bytes: a plain rename over it made the file system write the new file out at once
  // (its guard for a replacement without a sync), which cost more than the transfer.
  const QByteArray temporary = QFile::encodeName(file.fileName()), target = QFile::encodeName(filePath);
  if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE) != 0) {
    if (::rename(temporary.constData(), target.constData()) != 0) return false;  // still LocalFile
    file.setAutoRemove(false);  // no file is left under the temporary name
  }
  why = HttpDownloadFailure::None;
  return true;
}
