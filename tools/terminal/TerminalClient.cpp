/*
 * Plays a class terminal over plain IPv4 sockets: a UDP request finds the station, then a TCP
 * connection carries one registration out and a stream of records in. The calls go in the order
 * FindStation, Connect, Register, then Receive repeatedly. Receive collects raw bytes in
 * m_pending, and TakeRecord cuts whole records from its front, so record borders need not match
 * what recv returns. A descriptor of -1 in m_fd means not connected, and m_error keeps the last
 * failure's text. WriteRecordFiles is independent of the connection and stores one received
 * record.
 */
#include "tools/terminal/TerminalClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>

namespace terminalclient {
namespace {

using Clock = std::chrono::steady_clock;

// Rounds up, so 0.3 ms left gives 1 and not 0; otherwise the poll loops would spin through the
// last fraction. A deadline already passed gives 0, which makes poll return at once.
int RemainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Takes a host name or a dotted address and uses the first result. The lookup is given no service,
// so the port is filled in afterwards, in network byte order.
std::optional<sockaddr_in> ResolveIpv4(const QString& host, uint16_t port) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.toLocal8Bit().constData(), nullptr, &hints, &found) != 0 || !found) return std::nullopt;
  sockaddr_in address = *reinterpret_cast<const sockaddr_in*>(found->ai_addr);
  ::freeaddrinfo(found);
  address.sin_port = htons(port);
  return address;
}

void SetError(QString* error, const QString& text) {
  if (error) *error = text;
}

}  // namespace

// Two nested loops: the outer one sends the request, the inner one listens for up to a second
// before the next request. With a timeout of 5 seconds that makes about five requests; with 0 none
// is sent and the call fails.
std::optional<StationAddress> FindStation(const QString& target, uint16_t discoveryPort,
                                          std::chrono::milliseconds timeout, QString* error) {
  const std::optional<sockaddr_in> to = ResolveIpv4(target, discoveryPort);
  if (!to) {
    SetError(error, QStringLiteral("unknown address %1").arg(target));
    return std::nullopt;
  }
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    SetError(error, QString::fromLocal8Bit(std::strerror(errno)));
    return std::nullopt;
  }
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
  const Clock::time_point deadline = Clock::now() + timeout;
  std::optional<StationAddress> station;
  while (!station && RemainingMs(deadline) > 0) {
    ::sendto(fd, terminalprotocol::kDiscoveryRequest, sizeof terminalprotocol::kDiscoveryRequest - 1, MSG_NOSIGNAL,
             reinterpret_cast<const sockaddr*>(&*to), sizeof *to);
    // Capped by the overall deadline, so the last round may be shorter than a second.
    const Clock::time_point askAgain = std::min(deadline, Clock::now() + std::chrono::seconds(1));
    while (!station && RemainingMs(askAgain) > 0) {
      pollfd readable{fd, POLLIN, 0};
      if (::poll(&readable, 1, RemainingMs(askAgain)) <= 0) continue;
      QByteArray answer(terminalprotocol::kDiscoveryAnswerSize, '\0');
      sockaddr_in from{};
      socklen_t fromLength = sizeof from;
      const ssize_t length =
          ::recvfrom(fd, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
      if (length <= 0) continue;
      // Cuts the buffer to what arrived, so the parser sees the real length. If it rejects the
      // datagram, `station` stays empty and listening goes on.
      answer.truncate(length);
      station = terminalprotocol::ParseDiscoveryAnswer(answer);
      if (station && station->address.isEmpty()) {
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
        station->address = QString::fromLatin1(text);
      }
    }
  }
  ::close(fd);
  if (!station) SetError(error, QStringLiteral("no station answered at %1:%2").arg(target).arg(discoveryPort));
  return station;
}

TerminalClient::~TerminalClient() { Close(); }

// Drops any earlier connection first. m_fd is set as the last step, so IsConnected() stays false
// after a failure. The socket is non-blocking just for the connect and is put back to blocking for
// the later send and recv.
bool TerminalClient::Connect(const StationAddress& station, std::chrono::milliseconds timeout) {
  Close();
  // Leftover bytes of an earlier connection would shift the borders of the new stream's records.
  m_pending.clear();
  const std::optional<sockaddr_in> to = ResolveIpv4(station.address, station.port);
  if (!to) {
    m_error = QStringLiteral("unknown address %1").arg(station.address);
    return false;
  }
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    m_error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
  }
  // Connect without blocking, so that an unreachable station costs `timeout` and not minutes.
  int result = ::connect(fd, reinterpret_cast<const sockaddr*>(&*to), sizeof *to);
  if (result != 0 && errno == EINPROGRESS) {
    pollfd writable{fd, POLLOUT, 0};
    // Stays in place when poll times out, so the message below reports a time-out. When the
    // connect finishes, getsockopt overwrites it with the outcome, 0 meaning connected.
    int soError = ETIMEDOUT;
    socklen_t length = sizeof soError;
    if (::poll(&writable, 1, static_cast<int>(timeout.count())) > 0)
      ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &length);
    // The failure branch below builds its text from errno, so the outcome is placed there.
    errno = soError;
    result = soError == 0 ? 0 : -1;
  }
  if (result != 0) {
    m_error = QStringLiteral("cannot connect to %1:%2: %3")
                  .arg(station.address)
                  .arg(station.port)
                  .arg(QString::fromLocal8Bit(std::strerror(errno)));
    ::close(fd);
    return false;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  m_fd = fd;
  return true;
}

// A failed send returns -1 and a short one fewer bytes; both differ from the frame size and count
// as failure. The connection is left open either way.
bool TerminalClient::Register(const QString& classCode) {
  const QByteArray frame = terminalprotocol::TerminalFrame(classCode);
  if (m_fd < 0 || ::send(m_fd, frame.constData(), frame.size(), MSG_NOSIGNAL) != frame.size()) {
    m_error = QStringLiteral("cannot send the registration");
    return false;
  }
  return true;
}

std::optional<ReceivedRecord> TerminalClient::Receive(std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    // Looks in the buffer before waiting, because one recv can bring several records; polling
    // first could leave a complete one lying there until more data came.
    if (std::optional<ReceivedRecord> record = TakeRecord()) return record;
    if (m_fd < 0) return std::nullopt;
    pollfd readable{m_fd, POLLIN, 0};
    if (::poll(&readable, 1, RemainingMs(deadline)) <= 0) return std::nullopt;
    char buffer[65536];
    const ssize_t received = ::recv(m_fd, buffer, sizeof buffer, 0);
    if (received < 0 && errno == EINTR) continue;
    if (received <= 0) {
      // Bytes still pending here are the start of a record that can no longer be completed, which
      // tells a cut-off stream from an orderly end.
      m_error = m_pending.isEmpty() ? QStringLiteral("the station closed the connection")
                                    : QStringLiteral("the station closed the connection inside a record");
      Close();
      return std::nullopt;
    }
    m_pending.append(buffer, received);
  }
}

// Takes one record off the front of m_pending, or nothing while it is incomplete. With a
// photoLength of 5000 it needs 3088 + 5000 = 8088 bytes; if 9000 are pending, 912 stay for the
// next call. Until then the header is decoded anew on each call and nothing is removed.
std::optional<ReceivedRecord> TerminalClient::TakeRecord() {
  if (m_pending.size() < HandoverRecord::kSize) return std::nullopt;
  ReceivedRecord received;
  received.bytes = m_pending.left(HandoverRecord::kSize);
  received.record = *HandoverRecord::Decode(received.bytes);
  const qint32 photoLength = received.record.photoLength;
  // The length comes from the wire and is checked before it enters any sum. After a bad one the
  // next record's start is unknown, so the connection and the buffer are both given up, and
  // Receive then returns nothing.
  if (photoLength < 0 || photoLength > kMaxPhotoLength) {
    m_error = QStringLiteral("a record announces a photograph of %1 bytes").arg(photoLength);
    Close();
    m_pending.clear();
    return std::nullopt;
  }
  if (m_pending.size() < HandoverRecord::kSize + photoLength) return std::nullopt;
  received.photo = m_pending.mid(HandoverRecord::kSize, photoLength);
  m_pending.remove(0, HandoverRecord::kSize + photoLength);
  return received;
}

// Can be called repeatedly. m_pending and m_error are kept, so the reason can still be read
// afterwards.
void TerminalClient::Close() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

// A record of an unknown kind is still stored: number 7 becomes "0007-record.txt", with the
// received kind in its RecordKind line. Existing files of the same name are replaced. The text
// goes first, and a record without a photograph succeeds after it.
bool WriteRecordFiles(const QString& folder, int number, const ReceivedRecord& received, QString* error) {
  const HandoverRecord& record = received.record;
  // The kind comes from the wire: only the two known kinds name files.
  const QString kind = record.recordKind == QLatin1String(HandoverRecord::kStudentKind) ||
                               record.recordKind == QLatin1String(HandoverRecord::kParentKind)
                           ? record.recordKind
                           : QStringLiteral("record");
  const QString base = QDir(folder).filePath(QStringLiteral("%1-%2").arg(number, 4, 10, QLatin1Char('0')).arg(kind));
  const auto write = [error](const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size()) return true;
    SetError(error, QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    return false;
  };
  if (!QDir().mkpath(folder)) {
    SetError(error, QStringLiteral("cannot create the folder %1").arg(folder));
    return false;
  }
  // The last three texts are filled in by a single arg call, so a "%4" inside the speech text is
  // not taken for a placeholder.
  const QString fields = QStringLiteral(
                             "RecordKind: %1\nPhotoLength: %2\nSpeechText: %3\nParentTitle: %4\n"
                             "StudentName: %5\n")
                             .arg(record.recordKind)
                             .arg(record.photoLength)
                             .arg(record.speechText, record.parentTitle, record.studentName);
  if (!write(base + QStringLiteral(".txt"), fields.toUtf8())) return false;
  return received.photo.isEmpty() || write(base + QStringLiteral(".jpg"), received.photo);
}

}  // namespace terminalclient
