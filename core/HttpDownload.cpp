#include "core/HttpDownload.h"

#include <QSaveFile>
#include <algorithm>

#include "core/StationSettings.h"
#include "platform/http.h"

HttpDownloadLimits PhotoDownloadLimits() {
  HttpDownloadLimits limits;
  limits.maxBytes = std::max(0, station_settings::Read(station_settings::kPlatformMaxPhotoBytes));
  return limits;
}

bool HttpDownloadToFile(const QString& url, const QString& filePath, const HttpDownloadLimits& limits,
                        HttpDownloadFailure* failure) {
  HttpDownloadFailure ignored;
  HttpDownloadFailure& why = failure ? *failure : ignored;
  why = HttpDownloadFailure::LocalFile;
  // The body goes to a temporary file beside the target, which replaces the target only after a whole success.
  QSaveFile file(filePath);
  if (!file.open(QIODevice::WriteOnly)) return false;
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
    file.cancelWriting();
    return false;
  }
  // A write that fails inside the buffer's flush (a full disk) must not be renamed into place.
  if (!file.flush() || !file.commit()) {
    file.cancelWriting();
    return false;  // still LocalFile
  }
  why = HttpDownloadFailure::None;
  return true;
}
