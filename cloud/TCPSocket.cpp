#include "cloud/TCPSocket.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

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

  std::vector<std::unique_ptr<CNewUser>> users;
  {
    std::lock_guard lock(m_clientsLock);
    users.swap(m_clients);
    std::move(m_ended.begin(), m_ended.end(), std::back_inserter(users));
    m_ended.clear();
  }
  for (const auto& user : users) {
    user->m_stop = true;
    user->m_socket->Close();
  }
  for (const auto& user : users)
    if (user->m_hThread.joinable()) user->m_hThread.join();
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
    const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (m_listenSocket < 0) return;
      // A failure that repeats (no descriptors left) must not spin the processor; others are retried at once.
      if (errno != EINTR && errno != ECONNABORTED) std::this_thread::sleep_for(100ms);
      continue;
    }
    JoinEndedUsers();
    auto user = std::make_unique<CNewUser>(std::make_shared<TerminalConnection>(fd), this);
    CNewUser* record = user.get();
    std::lock_guard lock(m_clientsLock);
    m_clients.push_back(std::move(user));
    try {
      record->m_hThread = std::thread(&SocketThreadProc<CNewUser>, record);
    } catch (const std::system_error&) {
      // The record stays in the list, unnamed, until the service stops.
    }
  }
}

void CTCPSocket::RemoveUser(CNewUser* user) {
  std::lock_guard lock(m_clientsLock);
  const auto found = std::find_if(m_clients.begin(), m_clients.end(),
                                  [user](const std::unique_ptr<CNewUser>& each) { return each.get() == user; });
  if (found == m_clients.end()) return;
  m_ended.push_back(std::move(*found));
  m_clients.erase(found);
}

void CTCPSocket::JoinEndedUsers() {
  std::vector<std::unique_ptr<CNewUser>> ended;
  {
    std::lock_guard lock(m_clientsLock);
    ended.swap(m_ended);
  }
  for (const auto& user : ended)
    if (user->m_hThread.joinable()) user->m_hThread.join();
}
