#include "core/HttpDownload.h"

#include <QSaveFile>

#include "platform/http.h"

bool HttpDownloadToFile(const QString& url, const QString& filePath, const HttpDownloadLimits& limits) {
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
  const platform::HttpResult result = platform::HttpTransfer(
      request, [&file](const char* data, size_t size) { return file.write(data, qint64(size)) == qint64(size); });
  if (!result.ok()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}
