#include "cloud/UDPSocket.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "cloud/TCPSocket.h"

CUDPSocket::CUDPSocket(uint16_t terminalServicePort) : m_terminalServicePort(terminalServicePort) {}

CUDPSocket::~CUDPSocket() { Stop(); }

bool CUDPSocket::Start(const QString& port) {
  if (IsRunning()) return true;
  m_pszPort = port;
  const terminalaccess::TerminalSettings settings = terminalaccess::TerminalSettings::Read();
  m_allow = settings.allow;
  m_answers = terminalaccess::RateLimit(kAnswersPerSecond, settings.discoveryPerSecond);
  if (!InitSocket(port)) return false;
  m_stop = false;
  try {
    m_hThread = std::thread(&SocketThreadProc<CUDPSocket>, this);
  } catch (const std::system_error&) {
    ::close(m_socket);
    m_socket = -1;
    return false;
  }
  return true;
}

bool CUDPSocket::InitSocket(const QString& port) {
  const std::optional<sockaddr_in> addr = ServiceAddress(port, m_loopbackForTests);
  if (!addr) {
    LogPortFailure("discovery responder", port, EINVAL);
    return false;
  }
  m_localAddr = *addr;
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  const int one = 1;
  if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&m_localAddr), sizeof m_localAddr) != 0 ||
      ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one) != 0) {
    LogPortFailure("discovery responder", port, errno);
    if (fd >= 0) ::close(fd);
    return false;
  }
  m_socket = fd;
  return true;
}

void CUDPSocket::Stop() {
  m_stop = true;  // the loop sees it within its 100 ms wait
  if (m_hThread.joinable()) m_hThread.join();
  if (m_socket >= 0) ::close(m_socket);
  m_socket = -1;
}

uint16_t CUDPSocket::BoundPort() const {
  sockaddr_in bound{};
  socklen_t length = sizeof bound;
  if (m_socket < 0 || ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&bound), &length) != 0) return 0;
  return ntohs(bound.sin_port);
}

void CUDPSocket::Run() {
  char request[terminalprotocol::kMaxDiscoveryDatagram];
  while (!m_stop) {
    const int length = RecvWithTimeout(request);
    // A failed receive is passed over like a bad datagram; a longer datagram than the buffer is no request.
    if (length <= 0 || length > terminalprotocol::kMaxDiscoveryDatagram) continue;
    if (!terminalprotocol::IsDiscoveryRequest(request, static_cast<size_t>(length))) continue;
    const in_addr source = m_peerForTests.value_or(m_senderAddr.sin_addr);
    if (!m_allow.Allows(source) || !m_answers.Take(source, m_clock())) continue;
    // The address the asking terminal can reach us by, which differs from interface to interface.
    const QByteArray answer =
        terminalprotocol::DiscoveryAnswer(LocalAddressToward(m_senderAddr), m_terminalServicePort);
    // A send that fails only loses this answer; the terminal asks again.
    ::sendto(m_socket, answer.constData(), answer.size(), MSG_NOSIGNAL,
             reinterpret_cast<const sockaddr*>(&m_senderAddr), sizeof m_senderAddr);
  }
}

int CUDPSocket::RecvWithTimeout(char (&buffer)[terminalprotocol::kMaxDiscoveryDatagram]) {
  pollfd readable{m_socket, POLLIN, 0};
  const int ready = ::poll(&readable, 1, 100);
  if (ready == 0) return 0;
  if (ready < 0) return errno == EINTR ? 0 : -1;
  socklen_t senderLength = sizeof m_senderAddr;
  // MSG_TRUNC gives the datagram's real length, so an over-long one is recognised rather than read cut.
  const ssize_t length =
      ::recvfrom(m_socket, buffer, sizeof buffer, MSG_TRUNC, reinterpret_cast<sockaddr*>(&m_senderAddr), &senderLength);
  return length < 0 ? -1 : static_cast<int>(length);
}

QString LocalAddressToward(const sockaddr_in& peer) {
  const int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (probe < 0) return {};
  // Connecting a datagram socket sends nothing; it only makes the system choose the route and source address.
  sockaddr_in local{};
  socklen_t length = sizeof local;
  QString address;
  if (::connect(probe, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0 &&
      ::getsockname(probe, reinterpret_cast<sockaddr*>(&local), &length) == 0) {
    char text[INET_ADDRSTRLEN] = {};
    if (::inet_ntop(AF_INET, &local.sin_addr, text, sizeof text)) address = QString::fromLatin1(text);
  }
  ::close(probe);
  return address;
}
