#pragma once
// One connected class terminal: its connection, handed out as a shared handle, and its receive thread.
#include <QString>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>

class CTCPSocket;

// A terminal's stream connection. The descriptor stays ours for as long as any handle lives, so a record
// sent through a handle can never reach another peer that was given the same descriptor number later.
class TerminalConnection {
 public:
  static constexpr std::chrono::milliseconds kDefaultSendTimeout{3000};

  explicit TerminalConnection(int fd, std::chrono::milliseconds sendTimeout = kDefaultSendTimeout);
  ~TerminalConnection();
  TerminalConnection(const TerminalConnection&) = delete;
  TerminalConnection& operator=(const TerminalConnection&) = delete;

  // Writes all `size` bytes within the send time-out and gives `size`, or -1. A send that fails or runs out
  // of time part-way leaves the terminal's stream torn, so the connection is closed: the terminal sees the
  // connection end instead of a record with bytes missing. A send on a closed connection gives -1.
  int Send(const void* data, size_t size);

  // Ends the connection for both sides; a thread waiting on it wakes. The descriptor is released with the
  // last handle.
  void Close();
  bool IsOpen() const { return !m_closed; }
  int Descriptor() const { return m_fd; }

 private:
  const int m_fd;
  const std::chrono::milliseconds m_sendTimeout;
  std::atomic<bool> m_closed{false};
  std::mutex m_sendLock;  // one record at a time, so two senders can never interleave their bytes
};

using TerminalHandle = std::shared_ptr<TerminalConnection>;

// One accepted terminal. Its thread only reads the frames by which the terminal registers its name; it never
// writes. The service owns the record and joins its thread before destroying it.
class CNewUser {
 public:
  static constexpr int kReceiveBufferSize = 1024;

  CNewUser(TerminalHandle socket, CTCPSocket* server);
  CNewUser(const CNewUser&) = delete;
  CNewUser& operator=(const CNewUser&) = delete;

  // The receive loop (RecvLoop): until the connection ends or the service stops.
  void Run();
  // 0 when nothing arrived within 100 ms, -1 when the connection ended, else the number of bytes received.
  int RecvWithTimeout(char (&buffer)[kReceiveBufferSize]);
  // Applies the frames of one read to the registered name.
  void ParseFrames(const QString& text);

 private:
  friend class CTCPSocket;

  TerminalHandle m_socket;
  QString m_strName;  // guarded by the service's m_clientsLock
  CTCPSocket* const m_pServer;
  std::thread m_hThread;
  std::atomic<bool> m_stop{false};
};
