#pragma once
// The discovery responder: a class terminal asks for the station by a datagram and is told the address and
// port of the terminal service.
#include <netinet/in.h>

#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <thread>

#include "cloud/TerminalAccess.h"
#include "cloud/TerminalProtocol.h"

class CUDPSocket {
 public:
  // `terminalServicePort` is the port the answers name: the terminal service's.
  explicit CUDPSocket(uint16_t terminalServicePort = 5678);
  ~CUDPSocket();  // stops the responder
  CUDPSocket(const CUDPSocket&) = delete;
  CUDPSocket& operator=(const CUDPSocket&) = delete;

  // Prepares the socket and starts the responder thread; false (and no thread) when the socket could not be
  // bound. Nothing is shown or logged. Only the hosts that [Terminals] Allow of "Station.ini" lets be
  // terminals are answered, at most kAnswersPerSecond a second each and [Terminals] DiscoveryPerSecond a
  // second to all together, so that the answer, 27 times the request's size, cannot be turned against anyone,
  // however many sources ask.
  bool Start(const QString& port = QString::fromLatin1(terminalprotocol::kDiscoveryPort));
  bool InitSocket(const QString& port);
  // Ends the responder and joins its thread.
  void Stop();

  bool IsRunning() const { return m_hThread.joinable(); }
  uint16_t BoundPort() const;

  static constexpr int kAnswersPerSecond = 20;

  // The responder loop: answers requests until stopped. Neither a bad datagram nor a failed send ends it.
  void Run();
  // 0 when nothing arrived within 100 ms (or the datagram was empty), -1 on failure, else the datagram's real
  // length, which may exceed the buffer's `kMaxDiscoveryDatagram` bytes.
  int RecvWithTimeout(char (&buffer)[terminalprotocol::kMaxDiscoveryDatagram]);

  // Tests bind to loopback only, and may bind to any free port ("0").
  void ListenOnLoopbackForTests() { m_loopbackForTests = true; }
  // Tests may make every request seem to come from `peer` (the answer still goes to the real sender).
  void SetPeerAddressForTests(in_addr peer) { m_peerForTests = peer; }
  // Tests may give the responder a clock of their own, asked once for every request it may answer, so that the
  // answers of a second can be counted however slowly the requests come. Set before Start.
  void SetClockForTests(std::function<std::chrono::steady_clock::time_point()> clock) { m_clock = std::move(clock); }

 private:
  sockaddr_in m_localAddr{};
  sockaddr_in m_senderAddr{};
  int m_socket = -1;
  QString m_pszPort;
  std::thread m_hThread;
  std::atomic<bool> m_stop{false};
  const uint16_t m_terminalServicePort;
  terminalaccess::AllowList m_allow = terminalaccess::AllowList::Parse(QString());
  terminalaccess::RateLimit m_answers{kAnswersPerSecond, terminalaccess::TerminalSettings{}.discoveryPerSecond};
  bool m_loopbackForTests = false;
  std::optional<in_addr> m_peerForTests;
  std::function<std::chrono::steady_clock::time_point()> m_clock = [] { return std::chrono::steady_clock::now(); };
};

// The address of this station that a peer at `peer` reaches it by: the local address the system would send
// from towards it. Empty when there is no route to the peer.
QString LocalAddressToward(const sockaddr_in& peer);
