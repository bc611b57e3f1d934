#include "core/HttpDownload.h"

#include <curl/curl.h>

#include <QSaveFile>
#include <algorithm>
#include <mutex>

namespace {

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t WriteBody(char* data, size_t size, size_t count, void* userData) {
  auto* file = static_cast<QSaveFile*>(userData);
  const qint64 n = static_cast<qint64>(size * count);
  return file->write(data, n) == n ? size * count : 0;  // a short count makes curl stop with a write error
}

}  // namespace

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
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &file);
  const CURLcode result = curl_easy_perform(curl);  // a body shorter than announced is CURLE_PARTIAL_FILE
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  if (result != CURLE_OK || status < 200 || status > 299) {
    if (result == CURLE_WRITE_ERROR) why = HttpDownloadFailure::LocalFile;  // the file refused the body
    file.cancelWriting();
    return false;
  }
  if (!file.commit()) {
    why = HttpDownloadFailure::LocalFile;
    return false;
  }
  why = HttpDownloadFailure::None;
  return true;
}
