#pragma once
// One file fetched over HTTP(S), as the platform import fetches each photograph from the platform's web host.
#include <QString>
#include <chrono>

struct HttpDownloadLimits {
  std::chrono::milliseconds connect{10000};  // to reach the server
  std::chrono::milliseconds stall{10000};    // with no data arriving
  std::chrono::milliseconds total{120000};   // the whole transfer
};

// Fetches `url` (http or https, with the scheme and port it names) and stores the body as `filePath`.
// True only when the server answered with a success status (2xx) and the whole body arrived (as long as its
// Content-Length said, or to the end of a chunked or unsized answer); the file is then replaced in one step.
// Otherwise false, and `filePath` stays as it was: a failed connection, an error page, a short body, a time-out,
// or a file that cannot be written (its folder must exist) never leave an empty or torn file behind.
// `failure`, when given, tells why a false came: the local file could not be made or written, or the transfer
// itself failed (the import stops at the former and goes on without the photograph at the latter).
enum class HttpDownloadFailure { None, LocalFile, Transfer };
bool HttpDownloadToFile(const QString& url, const QString& filePath, const HttpDownloadLimits& limits = {},
                        HttpDownloadFailure* failure = nullptr);
