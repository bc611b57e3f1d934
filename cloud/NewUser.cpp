/*
 * Carries one terminal's stream: records go out through a shared connection handle, while the
 * terminal's own thread reads the name it registers under. Run waits in RecvWithTimeout and hands
 * the bytes to ParseFrames, which stores the name under the service's client lock so that lookups
 * can match it. When the loop ends, Run closes the connection and then has the service destroy the
 * record, so nothing may touch the record after that.
 */
#include "cloud/NewUser.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string_view>

#include "cloud/TCPSocket.h"
#include "cloud/TerminalProtocol.h"
#include "platform/codepage.h"

TerminalConnection::TerminalConnection(int fd, std::chrono::milliseconds sendTimeout)
    : m_fd(fd), m_sendTimeout(sendTimeout) {}

TerminalConnection::~TerminalConnection() { ::close(m_fd); }

int TerminalConnection::Send(const void* data, size_t size) {
  using Clock = std::chrono::steady_clock;
  std::lock_guard lock(m_sendLock);
  if (m_closed || size > INT_MAX) return -1;
  // The clock starts once the lock is held, so a sender queued behind a slow one still gets its
  // full time-out.
  const Clock::time_point deadline = Clock::now() + m_sendTimeout;
  const char* next = static_cast<const char*>(data);
  size_t left = size;
  while (left > 0) {
    // Never blocking in send itself: the time-out is ours, and SIGPIPE never fires for a peer that went.
    const ssize_t sent = ::send(m_fd, next, left, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      next += sent;
      left -= static_cast<size_t>(sent);
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Rounded up, so 0.4 ms left waits 1 ms instead of counting as expired. A poll that times
      // out still loops for one last send before the connection is closed.
      const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      if (remaining.count() > 0) {
        pollfd writable{m_fd, POLLOUT, 0};
        if (::poll(&writable, 1, static_cast<int>(remaining.count())) >= 0 || errno == EINTR) continue;
      }
    }
    Close();
    return -1;
  }
  return static_cast<int>(size);
}

// Takes no m_sendLock: Send calls it with that lock held, and a stop must be able to cut off a
// send in progress.
void TerminalConnection::Close() {
  if (!m_closed.exchange(true)) ::shutdown(m_fd, SHUT_RDWR);
}

CNewUser::CNewUser(TerminalHandle socket, CTCPSocket* server, QString peerAddress)
    : m_socket(std::move(socket)), m_pServer(server), m_peerAddress(std::move(peerAddress)) {}

void CNewUser::Run() {
  using Clock = std::chrono::steady_clock;
  // Fixed once, so bytes that register nothing do not extend it.
  const Clock::time_point registerBy = Clock::now() + m_pServer->m_settings.registerTimeout;
  bool registered = false;
  char buffer[kReceiveBufferSize];
  while (!m_stop) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(registerBy - Clock::now());
    if (!registered && left.count() <= 0) break;  // a connection that never registers holds nothing for long
    const int received = RecvWithTimeout(buffer, registered ? std::chrono::milliseconds(-1) : left);
    if (received < 0) break;
    if (received > 0 && ParseFrames(platform::FromAnsi(std::string_view(buffer, strnlen(buffer, received)))))
      registered = true;
  }
  m_socket->Close();
  m_pServer->RemoveUser(this);  // the last thing this thread does with the record
}

int CNewUser::RecvWithTimeout(char (&buffer)[kReceiveBufferSize], std::chrono::milliseconds timeout) {
  // The stop shuts the connection down, which wakes this wait: no periodic wake-up is needed.
  pollfd readable{m_socket->Descriptor(), POLLIN, 0};
  const int ready = ::poll(&readable, 1, timeout.count() < 0 ? -1 : int(std::min<long long>(timeout.count(), INT_MAX)));
  // An interrupted wait counts as no bytes; Run then works out the time left anew.
  if (ready < 0) return errno == EINTR ? 0 : -1;
  if (ready == 0) return 0;
  const ssize_t received = ::recv(m_socket->Descriptor(), buffer, sizeof buffer, 0);
  if (received < 0 && errno == EINTR) return 0;
  return received > 0 ? static_cast<int>(received) : -1;
}

bool CNewUser::ParseFrames(const QString& text) {
  std::optional<QString> name = terminalprotocol::NameFromFrames(text);
  if (!name) return false;
  std::lock_guard lock(m_pServer->m_clientsLock);
  // Must come before the assignment: the check returns early when the new name equals m_strName,
  // so a clash would not be logged.
  m_pServer->NoteRegistrationLocked(*this, *name);
  m_strName = std::move(*name);
  return true;
}
