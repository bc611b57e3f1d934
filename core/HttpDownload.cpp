#include "core/HttpDownload.h"

#include <curl/curl.h>

#include <QSaveFile>
#include <algorithm>
#include <mutex>

#include "core/StationSettings.h"

namespace {

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Body {
  QSaveFile& file;
  const qint64 maxBytes;
  qint64 received = 0;
  bool overLimit = false;
};

size_t WriteBody(char* data, size_t size, size_t count, void* userData) {
  auto* body = static_cast<Body*>(userData);
  const qint64 n = static_cast<qint64>(size * count);
  // A short count makes curl stop with a write error: a failed write, or a body grown past its bound.
  if (body->received + n > body->maxBytes) {
    body->overLimit = true;
    return 0;
  }
  if (body->file.write(data, n) != n) return 0;
  body->received += n;
  return size * count;
}

}  // namespace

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
  InitCurlOnce();
  // The body goes to a temporary file beside the target, which replaces the target only after a whole success.
  QSaveFile file(filePath);
  if (!file.open(QIODevice::WriteOnly)) return false;
  why = HttpDownloadFailure::Transfer;
  CURL* curl = curl_easy_init();
  if (!curl) return false;
  const QByteArray address = url.toUtf8();
  curl_easy_setopt(curl, CURLOPT_URL, address.constData());
  // The address comes from the platform's data: nothing but the web protocols may be fetched, and no redirect.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // time-outs without signals, on a worker thread
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect.count()));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.total.count()));
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, std::max(1L, static_cast<long>(limits.stall.count() / 1000)));
  // A body announced longer than the bound is refused before it is read; one that is not announced is cut off
  // as soon as it grows past it.
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
  Body body{file, limits.maxBytes};
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  const CURLcode result = curl_easy_perform(curl);  // a body shorter than announced is CURLE_PARTIAL_FILE
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  if (result != CURLE_OK || status < 200 || status > 299) {
    // The file refused the body; a body over its bound is the answer's fault, not the file's.
    if (result == CURLE_WRITE_ERROR && !body.overLimit)
      why = HttpDownloadFailure::LocalFile;
    file.cancelWriting();
    return false;
  }
  // A write that fails inside the buffer's flush (a full disk) must not be renamed into place.
  if (!file.flush() || !file.commit()) {
    file.cancelWriting();
    why = HttpDownloadFailure::LocalFile;
    return false;
  }
  why = HttpDownloadFailure::None;
  return true;
}
