#pragma once
// One file fetched over HTTP(S), as the platform import fetches each photograph from the platform's web host.
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <chrono>

struct HttpDownloadLimits {
  std::chrono::milliseconds connect{10000};  // to reach the server
  std::chrono::milliseconds stall{10000};    // with no data arriving
  std::chrono::milliseconds total{120000};   // the whole transfer
  qint64 maxBytes = 10 * 1024 * 1024;        // the body; a longer one is refused and the transfer ended
};

// The limits of a photograph's download: the defaults, with the body bounded by [Platform] MaxPhotoBytes of
// "Station.ini".
HttpDownloadLimits PhotoDownloadLimits();

// Fetches `url` (http or https, with the scheme and port it names) and stores the body as `filePath`.
// True only when the server answered with a success status (2xx) and the whole body arrived (as long as its
// Content-Length said, or to the end of a chunked or unsized answer); the file is then replaced in one step, not
// synced to disk (a reader that needs the bytes kept stores them itself).
// Otherwise false, and `filePath` stays as it was: a failed connection, an error page, a short body, a body over
// `limits.maxBytes`, a time-out, or a file that cannot be written (its folder must exist) never leave an empty
// or torn file behind.
// `failure`, when given, tells why a false came: the local file could not be made or written, or the transfer
// itself failed (the import stops at the former and goes on without the photograph at the latter).
enum class HttpDownloadFailure { None, LocalFile, Transfer };
// `stored`, when given, receives the file's bytes as stored, read back through the file itself and not by its
// name (which a download running beside this one may take over at once); a read that fails is a local failure.
bool HttpDownloadToFile(const QString& url, const QString& filePath, const HttpDownloadLimits& limits = {},
                        HttpDownloadFailure* failure = nullptr, QByteArray* stored = nullptr);
