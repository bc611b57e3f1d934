#include "cloud/TCPSocket.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "core/SuperLog.h"
#include "platform/diag.h"

uint16_t ParsePort(const QString& port) {
  bool ok = false;
  const qulonglong value = port.trimmed().toULongLong(&ok);
  return ok ? static_cast<uint16_t>(value) : 0;
}

std::optional<sockaddr_in> ServiceAddress(const QString& port, bool loopbackForTests) {
  const uint16_t number = ParsePort(port);
  if (number == 0 && !(loopbackForTests && port.trimmed() == QLatin1String("0"))) return std::nullopt;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(number);
  addr.sin_addr.s_addr = htonl(loopbackForTests ? INADDR_LOOPBACK : INADDR_ANY);
  return addr;
}

void LogPortFailure(const char* service, const QString& port, int error) {
  platform::Diag(2, QStringLiteral("the %1 cannot use port %2: %3")
                        .arg(QLatin1String(service), port, QString::fromLocal8Bit(std::strerror(error))));
}

CTCPSocket::CTCPSocket() = default;

CTCPSocket::~CTCPSocket() { Stop(); }

void CTCPSocket::StartServer(const QString& port) {
  if (IsListening()) return;
  m_pszPort = port;
  m_settings = terminalaccess::TerminalSettings::Read();
  if (!InitSocket(port) || m_hAcceptThread.joinable()) return;
  try {
    m_hAcceptThread = std::thread(&SocketThreadProc<CTCPSocket>, this);
  } catch (const std::system_error&) {
    // Without an accept thread the service listens but takes no terminal in, as if it had not started.
  }
}

bool CTCPSocket::InitSocket(const QString& port) {
  const std::optional<sockaddr_in> addr = ServiceAddress(port, m_loopbackForTests);
  if (!addr) {
    LogPortFailure("terminal service", port, EINVAL);
    return false;
  }
  m_addr = *addr;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int one = 1;
  if (fd < 0 || ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
      ::bind(fd, reinterpret_cast<const sockaddr*>(&m_addr), sizeof m_addr) != 0 || ::listen(fd, SOMAXCONN) != 0) {
    LogPortFailure("terminal service", port, errno);
    if (fd >= 0) ::close(fd);
    return false;
  }
  m_listenSocket = fd;
  return true;
}

uint16_t CTCPSocket::ListeningPort() const {
  sockaddr_in bound{};
  socklen_t length = sizeof bound;
  const int fd = m_listenSocket;
  if (fd < 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0) return 0;
  return ntohs(bound.sin_port);
}

void CTCPSocket::Stop() {
  // Shutting the listener down wakes the accept thread at once; the descriptor is closed only after the thread
  // has ended, so it cannot be reused under a thread still accepting on it.
  const int listenFd = m_listenSocket.exchange(-1);
  if (listenFd >= 0) ::shutdown(listenFd, SHUT_RDWR);
  if (m_hAcceptThread.joinable()) m_hAcceptThread.join();
  if (listenFd >= 0) ::close(listenFd);
  {
    std::lock_guard lock(m_clientsLock);
    WriteRefusedLineLocked();  // no refusal goes unsaid
  }

  // Shutting every connection down wakes its thread, which then takes its record out of the list itself.
  std::vector<TerminalHandle> connections;
  {
    std::lock_guard lock(m_clientsLock);
    for (const auto& user : m_clients) {
      user->m_stop = true;
      connections.push_back(user->m_socket);
    }
  }
  for (const TerminalHandle& connection : connections) connection->Close();
  std::vector<std::unique_ptr<CNewUser>> threadless;  // records whose thread could not be made
  {
    std::unique_lock lock(m_clientsLock);
    m_threadEnded.wait(lock, [this] { return m_runningThreads == 0; });
    threadless.swap(m_clients);
  }
}

TerminalHandle CTCPSocket::FindSocketByName(const QString& name) const {
  // A terminal that has not registered, or registered without a name, serves no class.
  if (name.isEmpty()) return nullptr;
  std::lock_guard lock(m_clientsLock);
  for (const auto& user : m_clients)
    if (user->m_strName == name && user->m_socket->IsOpen()) return user->m_socket;
  return nullptr;
}

void CTCPSocket::Run() {
  using namespace std::chrono_literals;
  for (;;) {
    const int listenFd = m_listenSocket;  // read anew for every attempt: the stop clears it
    if (listenFd < 0) return;
    // While refusals wait for their line, the wait for a connection ends when the line is due.
    pollfd listener{listenFd, POLLIN, 0};
    const int ready = ::poll(&listener, 1, RefusedLineDueInMs());
    if (ready == 0) {
      std::lock_guard lock(m_clientsLock);
      WriteRefusedLineLocked();
    }
    if (ready <= 0) continue;
    sockaddr_in peer{};
    socklen_t peerLength = sizeof peer;
    const int fd = ::accept4(listenFd, reinterpret_cast<sockaddr*>(&peer), &peerLength, SOCK_CLOEXEC);
    if (fd < 0) {
      if (m_listenSocket < 0) return;
      // A failure that repeats (no descriptors left) must not spin the processor; the connections wait in the
      // backlog and are taken as soon as ended terminals have given their descriptors back.
      if (errno != EINTR && errno != ECONNABORTED) std::this_thread::sleep_for(100ms);
      continue;
    }
    Admit(fd, m_peerForTests.value_or(peer.sin_addr));
  }
}

void CTCPSocket::Admit(int fd, in_addr peer) {
  // A host that may not be a terminal is closed before a byte of it is read.
  if (!m_settings.allow.Allows(peer)) {
    ::close(fd);
    return;
  }
  const QString address = terminalaccess::AddressText(peer);
  std::unique_lock lock(m_clientsLock);
  // One host may hold only part of the connections, so that it cannot keep the class terminals out.
  const auto fromHost = std::count_if(m_clients.begin(), m_clients.end(), [&](const std::unique_ptr<CNewUser>& each) {
    return each->m_peerAddress == address;
  });
  if (m_clients.size() >= size_t(m_settings.maxConnections) || fromHost >= m_settings.maxPerHost) {
    RefuseLocked(address);
    lock.unlock();
    ::close(fd);
    return;
  }
  auto user = std::make_unique<CNewUser>(std::make_shared<TerminalConnection>(fd), this, address);
  CNewUser* record = user.get();
  m_clients.push_back(std::move(user));
  try {
    // The record is in the list before its thread runs; the thread removes and destroys it when it ends.
    std::thread(&SocketThreadProc<CNewUser>, record).detach();
    ++m_runningThreads;
  } catch (const std::system_error&) {
    // The record stays in the list, unnamed, until the service stops.
  }
}

void CTCPSocket::RefuseLocked(const QString& address) {
  ++m_refused;
  m_lastRefusedFrom = address;
  // The first refusal after a quiet minute is written at once; those that follow within the minute go into
  // the next line, which the accept loop writes when the minute is over (or the stop does).
  if (m_lastRefusedLine == std::chrono::steady_clock::time_point{} ||
      std::chrono::steady_clock::now() - m_lastRefusedLine >= kRefusedLineEvery)
    WriteRefusedLineLocked();
}

void CTCPSocket::WriteRefusedLineLocked() {
  if (m_refused == 0) return;
  SuperLog::Write(2, QStringLiteral("终端连接已达上限%1个（每台主机%2个），拒绝了%3个连接，最近一个来自%4。")
                         .arg(m_settings.maxConnections)
                         .arg(m_settings.maxPerHost)
                         .arg(m_refused)
                         .arg(m_lastRefusedFrom));
  m_lastRefusedLine = std::chrono::steady_clock::now();
  m_refused = 0;
}

int CTCPSocket::RefusedLineDueInMs() const {
  std::lock_guard lock(m_clientsLock);
  if (m_refused == 0) return -1;
  const auto due = std::chrono::ceil<std::chrono::milliseconds>(m_lastRefusedLine + kRefusedLineEvery -
                                                                std::chrono::steady_clock::now());
  return int(std::max<long long>(due.count(), 0));
}

void CTCPSocket::NoteRegistrationLocked(const CNewUser& user, const QString& name) const {
  if (name.isEmpty() || name == user.m_strName) return;
  for (const auto& other : m_clients)
    if (other.get() != &user && other->m_strName == name && other->m_socket->IsOpen() &&
        other->m_peerAddress != user.m_peerAddress) {
      SuperLog::Write(
          2,
          QStringLiteral("终端名%1已由%2注册，%3又以此名注册。").arg(name, other->m_peerAddress, user.m_peerAddress));
      return;
    }
}

void CTCPSocket::RemoveUser(CNewUser* user) {
  std::unique_ptr<CNewUser> removed;
  std::unique_lock lock(m_clientsLock);
  const auto found = std::find_if(m_clients.begin(), m_clients.end(),
                                  [user](const std::unique_ptr<CNewUser>& each) { return each.get() == user; });
  if (found != m_clients.end()) {
    removed = std::move(*found);
    m_clients.erase(found);
  }
  // The record goes outside the lock: its connection's descriptor is released with it (unless a sender
  // still holds the handle), and its buffer with its thread's end.
  lock.unlock();
  removed.reset();
  lock.lock();
  --m_runningThreads;
  m_threadEnded.notify_all();
}
