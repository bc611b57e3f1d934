/*
 * A small HTTP server on a loopback port that lets tests script answers, including broken ones.
 * One thread accepts connections and starts another for each, which reads one request, records it,
 * runs the path's hook, chooses an answer, sends it and closes. Settings and recorded requests are
 * shared under mutex_, so a test may change or read them while the server runs. stop_ ends the
 * waits, and the destructor joins the threads.
 */
#include "tests/testmain/tinyhttp.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>

namespace testsupport {

namespace {

const char* ReasonOf(int status) {
  switch (status) {
    case 200: return "OK";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

}  // namespace

// The length is counted from the body, and "Connection: close" matches Serve, which handles one
// request per connection.
QByteArray HttpResponse(int status, const QByteArray& body, const QByteArray& contentType) {
  return QByteArray("HTTP/1.1 ") + QByteArray::number(status) + ' ' + ReasonOf(status) +
         "\r\nContent-Type: " + contentType + "\r\nContent-Length: " + QByteArray::number(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

// Splitting at the newline leaves a carriage return on the line, which trimmed() removes:
// "Content-Length: 12\r" gives "12". Names match in any case, the first match wins, and a missing
// header gives an empty value.
QByteArray TinyHttpServer::Request::header(const QByteArray& name) const {
  for (const QByteArray& line : head.split('\n')) {
    const int colon = line.indexOf(':');
    if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
      return line.mid(colon + 1).trimmed();
  }
  return {};
}

TinyHttpServer::TinyHttpServer() {
  listener_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  EXPECT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&addr), len), 0);
  EXPECT_EQ(listen(listener_, 64), 0);
  getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  // Started last, because the thread uses listener_ at once.
  acceptor_ = std::thread([this] { Accept(); });
}

TinyHttpServer::TinyHttpServer(QByteArray answer) : TinyHttpServer() {
  // The delegated constructor has already started the accepting thread, so the lock is needed even
  // here.
  std::lock_guard lock(mutex_);
  answer_ = std::move(answer);
  hasAnswer_ = true;
}

TinyHttpServer::~TinyHttpServer() {
  stop_ = true;
  // The acceptor is joined first because it adds to peers_; after that the list can no longer grow
  // while it is walked. The listener is closed last, since the acceptor polls it.
  acceptor_.join();
  for (std::thread& t : peers_) t.join();
  close(listener_);
}

QString TinyHttpServer::base() const { return QString("127.0.0.1:%1").arg(port_); }

// The prefix is cut from the request path to get the file name: with prefix "/p/", a GET of
// "/p/a.txt" reads a.txt in the folder.
void TinyHttpServer::ServeFolder(const QString& folder, const QByteArray& prefix) {
  std::lock_guard lock(mutex_);
  folder_ = folder;
  prefix_ = prefix;
}

void TinyHttpServer::SetFault(const QByteArray& path, Fault fault) {
  std::lock_guard lock(mutex_);
  faults_[path] = fault;
}

void TinyHttpServer::SetAnswer(const QByteArray& path, QByteArray raw) {
  std::lock_guard lock(mutex_);
  answers_[path] = std::move(raw);
}

// A size of 0 or less sends the whole answer in one step.
void TinyHttpServer::SetTrickle(int bytes, std::chrono::milliseconds pause) {
  std::lock_guard lock(mutex_);
  trickleBytes_ = bytes;
  tricklePause_ = pause;
}

// The hook runs on the connection's thread after the request is recorded and before the answer is
// chosen, so it can still change what this request gets.
void TinyHttpServer::SetBeforeAnswer(const QByteArray& path, std::function<void()> hook) {
  std::lock_guard lock(mutex_);
  hooks_[path] = std::move(hook);
}

QList<TinyHttpServer::Request> TinyHttpServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

// The stored head keeps its closing blank line, so head and body joined give the last request as
// it was received.
QByteArray TinyHttpServer::request() const {
  std::lock_guard lock(mutex_);
  return requests_.isEmpty() ? QByteArray() : requests_.last().head + requests_.last().body;
}

// Every wait is a short poll, so the server notices the stop within a moment.
bool TinyHttpServer::WaitReadable(int fd) {
  // A closed connection also wakes the poll; the caller then learns of it from recv returning 0.
  pollfd p{fd, POLLIN, 0};
  while (!stop_)
    if (poll(&p, 1, 50) > 0) return true;
  return false;
}

void TinyHttpServer::Accept() {
  while (WaitReadable(listener_)) {
    const int peer = accept(listener_, nullptr, nullptr);
    if (peer < 0) continue;
    std::lock_guard lock(mutex_);
    peers_.emplace_back([this, peer] { Serve(peer); });
  }
}

QByteArray TinyHttpServer::AnswerFor(const Request& r) {
  std::lock_guard lock(mutex_);
  // A raw answer set for the path comes before everything else, even a fault. After it come the
  // fault, the folder's file, the general answer and finally a 404.
  if (answers_.contains(r.path)) return answers_.value(r.path);
  QByteArray file;
  bool haveFile = false;
  if (!folder_.isEmpty() && r.method == "GET" && r.path.startsWith(prefix_)) {
    const QByteArray name = r.path.mid(prefix_.size());
    QFile f(folder_ + '/' + QString::fromUtf8(name));
    // A name containing ".." counts as no file, so the request falls through to the later choices.
    if (!name.contains("..") && f.open(QIODevice::ReadOnly)) {
      file = f.readAll();
      haveFile = true;
    }
  }
  if (faults_.contains(r.path)) {
    switch (faults_.value(r.path)) {
      case Fault::NotFound:
        return HttpResponse(404, "<html><body><h1>404 Not Found</h1></body></html>\n", "text/html");
      case Fault::HtmlPage:
        return HttpResponse(200, "<!DOCTYPE html><html><body style=\"color:#ff0000\">error</body></html>\n",
                            "text/html");
      case Fault::Short: {
        QByteArray whole = HttpResponse(200, file);
        // The header keeps the full length while the body loses its second half: a file of 5 bytes
        // announces 5, drops 5 - 2 = 3 and sends 2.
        whole.chop(file.size() - file.size() / 2);
        return whole;
      }
      case Fault::Stall:
        // An empty answer tells Serve to keep the connection open and send nothing.
        return {};
    }
  }
  if (haveFile) return HttpResponse(200, file);
  if (hasAnswer_) return answer_;
  return HttpResponse(404, "<html><body>not found</body></html>\n", "text/html");
}

void TinyHttpServer::Send(int peer, const QByteArray& bytes) {
  int step = 0;
  std::chrono::milliseconds pause{0};
  {
    // The settings are copied so that the lock is not held during the sends and pauses below.
    std::lock_guard lock(mutex_);
    step = trickleBytes_;
    pause = tricklePause_;
  }
  if (step <= 0) step = int(bytes.size());
  // With a step of 4, an answer of 10 bytes goes out as 4, 4 and 2 with two pauses, none after the
  // last piece. A stop ends the loop early.
  for (qsizetype at = 0; at < bytes.size() && !stop_; at += step) {
    // MSG_NOSIGNAL turns a client that has hung up into an error return; otherwise SIGPIPE could
    // end the whole test binary.
    if (send(peer, bytes.constData() + at, std::min<qsizetype>(step, bytes.size() - at), MSG_NOSIGNAL) < 0) return;
    if (at + step < bytes.size()) std::this_thread::sleep_for(pause);
  }
}

void TinyHttpServer::Serve(int peer) {
  Request r;
  QByteArray data;
  char buffer[65536];
  qsizetype headEnd = -1;
  while (headEnd < 0 && WaitReadable(peer)) {
    const ssize_t n = recv(peer, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    data.append(buffer, n);
    // Searches all the data so far, because the blank line may arrive split between two reads.
    headEnd = data.indexOf("\r\n\r\n");
  }
  if (headEnd >= 0) {
    r.head = data.left(headEnd + 4);
    const QList<QByteArray> words = r.head.left(r.head.indexOf("\r\n")).split(' ');
    r.method = words.value(0);
    r.path = words.value(1);
    // A missing or unreadable length becomes 0, so no further body is waited for.
    const qsizetype length = r.header("Content-Length").toLongLong();
    // The reads for the head may already have taken in part of the body; it is kept, and only the
    // remainder is awaited.
    r.body = data.mid(headEnd + 4);
    while (r.body.size() < length && WaitReadable(peer)) {
      const ssize_t n = recv(peer, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      r.body.append(buffer, n);
    }
  } else {
    // The blank line never came: what did arrive is recorded as the head, with method and path
    // left empty.
    r.head = data;
  }
  std::function<void()> hook;
  {
    std::lock_guard lock(mutex_);
    requests_.append(r);
    // Copied out and called after the lock is released, since a hook that calls the server's own
    // setters would otherwise lock mutex_ twice.
    hook = hooks_.value(r.path);
  }
  if (hook) hook();
  const QByteArray answer = AnswerFor(r);
  if (answer.isEmpty()) {
    while (WaitReadable(peer))
      if (recv(peer, buffer, sizeof buffer, 0) <= 0) break;  // hold the line until the client gives up
  } else {
    Send(peer, answer);
  }
  close(peer);
}

}  // namespace testsupport
