#pragma once
// The TCP service for class terminals: terminals connect, register under their class code, and the handover
// sends them the records of their class through the handle that FindSocketByName gives.
#include <netinet/in.h>

#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "cloud/NewUser.h"
#include "cloud/TerminalAccess.h"
#include "cloud/TerminalProtocol.h"

// The decimal value of a port text, cut to 16 bits; 0 for a text that is no number.
uint16_t ParsePort(const QString& port);

// The address the socket services bind for `port` on every interface, or on loopback only for tests. Nothing for
// a port that parses to 0, except the text "0" in tests, which asks for any free port.
std::optional<sockaddr_in> ServiceAddress(const QString& port, bool loopbackForTests);
// Logs at level 2 that `service` could not take `port`, with the system's reason for `error` (an errno value).
void LogPortFailure(const char* service, const QString& port, int error);

// The one thread routine of the socket services: runs the object's service loop.
template <class Service>
unsigned SocketThreadProc(Service* object) {
  object->Run();
  return 1;
}

class CTCPSocket {
 public:
  CTCPSocket();
  ~CTCPSocket();  // stops the service
  CTCPSocket(const CTCPSocket&) = delete;
  CTCPSocket& operator=(const CTCPSocket&) = delete;

  // Listens on the port and starts the accept thread, with the limits of [Terminals] in "Station.ini" (who may
  // connect, how many at once and from one host, how long a connection may take to register). Connections
  // refused for a limit are logged, at most one line a minute that counts them all. A service that could not
  // listen runs without terminals (every lookup gives none).
  void StartServer(const QString& port = QString::fromLatin1(terminalprotocol::kTerminalServicePort));
  bool InitSocket(const QString& port);
  // Ends the accept thread at once (closing the listener wakes it), then ends every terminal's connection
  // and waits for its receive thread to end. Handles given out before fail their sends from then on.
  void Stop();

  bool IsListening() const { return m_listenSocket >= 0; }
  // The port actually listened on (0 when not listening).
  uint16_t ListeningPort() const;

  // The connection of the first terminal, in connection order, whose registered name is exactly `name`;
  // none when no terminal has that name, and for the empty name.
  TerminalHandle FindSocketByName(const QString& name) const;

  // The accept loop.
  void Run();
  // Takes the record out of the list and destroys it, releasing its connection at once; called only by the
  // record's own thread as its last act.
  void RemoveUser(CNewUser* user);

  // Tests listen on loopback only, and may listen on any free port ("0"); they may also make every accepted
  // connection seem to come from `peer`, to see who is let in.
  void ListenOnLoopbackForTests() { m_loopbackForTests = true; }
  void SetPeerAddressForTests(in_addr peer) { m_peerForTests = peer; }

 private:
  friend class CNewUser;
  // Takes the accepted connection `fd` from `peer` in, or closes it: from a host not allowed, or one too many.
  void Admit(int fd, in_addr peer);
  // Under m_clientsLock: counts a refused connection from `address` for the log, at most one line a minute.
  void RefuseLocked(const QString& address);
  void WriteRefusedLineLocked();   // the refusals since the last line, if any
  int RefusedLineDueInMs() const;  // -1 while no refusal waits for its line
  // Under m_clientsLock: a name taken by a live terminal from another address is logged.
  void NoteRegistrationLocked(const CNewUser& user, const QString& name) const;

  sockaddr_in m_addr{};
  std::atomic<int> m_listenSocket{-1};
  QString m_pszPort;
  std::thread m_hAcceptThread;
  terminalaccess::TerminalSettings m_settings;
  std::vector<std::unique_ptr<CNewUser>> m_clients;  // in the order in which they were accepted
  mutable std::mutex m_clientsLock;  // the one lock: m_clients, every record's m_strName and the counts below
  std::condition_variable m_threadEnded;
  int m_runningThreads = 0;  // receive threads not yet through RemoveUser
  static constexpr std::chrono::minutes kRefusedLineEvery{1};
  int m_refused = 0;          // connections refused for a limit since the last line about them
  QString m_lastRefusedFrom;  // the address of the latest of them
  std::chrono::steady_clock::time_point m_lastRefusedLine{};
  bool m_loopbackForTests = false;
  std::optional<in_addr> m_peerForTests;
};
