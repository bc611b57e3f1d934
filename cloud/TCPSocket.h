#pragma once
// The TCP service for class terminals: terminals connect, register under their class code, and the handover
// sends them the records of their class through the handle that FindSocketByName gives.
#include <netinet/in.h>

#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "cloud/NewUser.h"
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

  // Listens on the port and starts the accept thread. Nothing is shown or logged; a service that could not
  // listen runs without terminals (every lookup gives none).
  void StartServer(const QString& port = QString::fromLatin1(terminalprotocol::kTerminalServicePort));
  bool InitSocket(const QString& port);
  // Ends the accept thread at once (closing the listener wakes it), then ends every terminal's connection
  // and joins its receive thread. Handles given out before fail their sends from then on.
  void Stop();

  bool IsListening() const { return m_listenSocket >= 0; }
  // The port actually listened on (0 when not listening).
  uint16_t ListeningPort() const;

  // The connection of the first terminal, in connection order, whose registered name is exactly `name`;
  // none when no terminal has that name, and for the empty name.
  TerminalHandle FindSocketByName(const QString& name) const;

  // The accept loop.
  void Run();
  // Takes the record out of the list; called only by the record's own thread as its last act. The record is
  // destroyed once its thread has been joined.
  void RemoveUser(CNewUser* user);

  // Tests listen on loopback only, and may listen on any free port ("0").
  void ListenOnLoopbackForTests() { m_loopbackForTests = true; }

 private:
  friend class CNewUser;
  void JoinEndedUsers();

  sockaddr_in m_addr{};
  std::atomic<int> m_listenSocket{-1};
  QString m_pszPort;
  std::thread m_hAcceptThread;
  std::vector<std::unique_ptr<CNewUser>> m_clients;  // in the order in which they were accepted
  std::vector<std::unique_ptr<CNewUser>> m_ended;    // out of the list, their threads ending
  mutable std::mutex m_clientsLock;                  // the one lock: m_clients, m_ended and every record's m_strName
  bool m_loopbackForTests = false;
};
