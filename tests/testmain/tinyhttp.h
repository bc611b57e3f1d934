#pragma once
// A small HTTP/1.1 server on a free loopback port for the tests that download: photographs, web-service calls,
// updates. Each connection is served on a thread of its own and closed after one answer.
//
// What a request gets, in this order: a raw answer set for its path, a fault set for its path, the file of the
// served folder under the path (GET), the raw answer for every path, else a 404 page. An empty raw answer holds
// the connection open without a byte until the client gives up (a silent server).
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace testsupport {

class TinyHttpServer {
 public:
  enum class Fault {
    NotFound,  // 404 with an HTML body
    HtmlPage,  // 200 with an HTML page (an error page sent with a success status)
    Short,     // the file's bytes, cut in half, under the full Content-Length
    Stall,     // never answers
  };
  struct Request {
    QByteArray method, path;  // path as sent, query included
    QByteArray head;          // request line and headers
    QByteArray body;          // by Content-Length
    QByteArray header(const QByteArray& name) const;  // value of the first header of that name, case-insensitive
  };

  TinyHttpServer();
  // Every request gets these raw response bytes (status line, headers and body).
  explicit TinyHttpServer(QByteArray answer);
  ~TinyHttpServer();
  TinyHttpServer(const TinyHttpServer&) = delete;
  TinyHttpServer& operator=(const TinyHttpServer&) = delete;

  int port() const { return port_; }
  QString base() const;  // "127.0.0.1:<port>", as a [Platform] WebHost or [Update] Server names a host

  // GET <prefix><name> answers the file <folder>/<name>.
  void ServeFolder(const QString& folder, const QByteArray& prefix = "/");
  void SetFault(const QByteArray& path, Fault fault);
  void SetAnswer(const QByteArray& path, QByteArray raw);
  // Sends every answer in pieces of `bytes` with `pause` between them (a trickling server); 0 sends at once.
  void SetTrickle(int bytes, std::chrono::milliseconds pause);
  // Runs `hook` on the request's own thread before a request of `path` is answered: the answer waits for it.
  void SetBeforeAnswer(const QByteArray& path, std::function<void()> hook);

  QList<Request> requests() const;
  QByteArray request() const;  // the last request's head and body, empty before the first

 private:
  void Accept();
  void Serve(int peer);
  QByteArray AnswerFor(const Request& r);
  bool WaitReadable(int fd);
  void Send(int peer, const QByteArray& bytes);

  int listener_ = -1;
  int port_ = 0;
  std::atomic_bool stop_{false};
  mutable std::mutex mutex_;
  QByteArray answer_;
  bool hasAnswer_ = false;
  QString folder_;
  QByteArray prefix_;
  QMap<QByteArray, Fault> faults_;
  QMap<QByteArray, QByteArray> answers_;
  QMap<QByteArray, std::function<void()>> hooks_;
  int trickleBytes_ = 0;
  std::chrono::milliseconds tricklePause_{0};
  QList<Request> requests_;
  std::vector<std::thread> peers_;
  std::thread acceptor_;
};

// A complete response with a body, as the server's own answers are made.
QByteArray HttpResponse(int status, const QByteArray& body, const QByteArray& contentType = "application/octet-stream");

}  // namespace testsupport
