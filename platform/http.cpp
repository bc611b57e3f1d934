/*
 * Runs one blocking GET on a curl handle of its own. HttpTransfer turns the request into curl
 * options; during curl_easy_perform curl calls WriteBody for pieces of the body and Progress at
 * intervals, both reaching the request and sink through one Transfer. Either callback can end the
 * run early, which leaves `transferred` false although a status may already be known.
 */
#include "platform/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>

namespace platform {
namespace {

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Holds references only, so the request and sink must outlive the transfer; they do, since the
// call blocks.
struct Transfer {
  const HttpRequest& request;
  const HttpSink& sink;
  qint64 received = 0;
};

size_t WriteBody(char* data, size_t size, size_t count, void* userData) {
  auto* t = static_cast<Transfer*>(userData);
  const size_t n = size * count;
  t->received += qint64(n);
  // Checked before the sink sees the piece: with maxBytes 100 and two pieces of 60, the second
  // brings the count to 120 and is dropped whole, so the sink has received 60.
  if (t->request.maxBytes > 0 && t->received > t->request.maxBytes) return 0;
  return t->sink(data, n) ? n : 0;  // a short count makes curl stop with a write error
}

int Progress(void* userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* t = static_cast<const Transfer*>(userData);
  return t->request.cancelled && t->request.cancelled() ? 1 : 0;  // non-zero aborts the transfer
}

}  // namespace

HttpResult HttpTransfer(const HttpRequest& request, const HttpSink& sink) {
  InitCurlOnce();
  HttpResult result;
  CURL* curl = curl_easy_init();
  if (!curl) return result;
  Transfer transfer{request, sink};
  curl_slist* headers = nullptr;
  for (const QByteArray& h : request.headers) headers = curl_slist_append(headers, h.constData());
  curl_easy_setopt(curl, CURLOPT_URL, request.url.constData());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, request.maxRedirects > 0 ? 1L : 0L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, long(request.maxRedirects));
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  if (!request.agent.isEmpty()) curl_easy_setopt(curl, CURLOPT_USERAGENT, request.agent.constData());
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // time-outs without signals, on a worker thread
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(request.connect.count()));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(request.total.count()));
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  // curl counts this in whole seconds and 0 would switch the check off: 2500 ms becomes 2, and 400
  // ms becomes 0 and is raised to 1.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, std::max(1L, long(request.stall.count() / 1000)));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  if (request.cancelled) {
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
  }
  // A body shorter than announced is CURLE_PARTIAL_FILE.
  result.transferred = curl_easy_perform(curl) == CURLE_OK;
  // Read after a failure too, so a caller can see the status of an answer whose body broke off.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
  curl_easy_cleanup(curl);
  // curl keeps only a pointer to this list, so it is freed after the handle.
  curl_slist_free_all(headers);
  return result;
}

}  // namespace platform
