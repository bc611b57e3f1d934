#pragma once
// One HTTP(S) GET on libcurl, shared by every download of both programs (photographs, the updater's query and
// files): the body goes piece by piece to a sink as it arrives, within bounds that keep a silent or slow server
// from holding the caller for good.
#include <QByteArray>
#include <QList>
#include <chrono>
#include <cstddef>
#include <functional>

namespace platform {

struct HttpRequest {
  QByteArray url;                            // http or https only: any other scheme is refused
  QList<QByteArray> headers;                 // "Name: value" lines, replacing the library's own of that name
  QByteArray agent;                          // empty: no User-Agent header
  int maxRedirects = 0;                      // 0: a redirect answer is the answer; else followed to http(s) only
  std::chrono::milliseconds connect{10000};  // to reach the server
  std::chrono::milliseconds stall{10000};    // with no data arriving
  std::chrono::milliseconds total{120000};   // the whole transfer; 0: no bound
  qint64 maxBytes = 0;                       // a longer body fails the transfer; 0: no bound
  std::function<bool()> cancelled;           // asked while the transfer runs: true stops it at once
};

struct HttpResult {
  bool transferred = false;  // the whole body arrived (as long as its Content-Length said, or to its end)
  long status = 0;           // the last answer's HTTP status, 0 without one
  bool ok() const { return transferred && status >= 200 && status <= 299; }
};

// Takes each piece of the body; false stops the transfer (it then fails).
using HttpSink = std::function<bool(const char* data, std::size_t size)>;

// Runs the GET to its end, its failure or its cancellation. Certificates of https servers are checked.
HttpResult HttpTransfer(const HttpRequest& request, const HttpSink& sink);

}  // namespace platform
