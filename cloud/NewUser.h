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
// writes. The service owns the record; the record's own thread destroys it through RemoveUser as its last act,
// and the service's stop waits for that.
class CNewUser {
 public:
  static constexpr int kReceiveBufferSize = 1024;

  CNewUser(TerminalHandle socket, CTCPSocket* server, QString peerAddress = QString());
  CNewUser(const CNewUser&) = delete;
  CNewUser& operator=(const CNewUser&) = delete;

  // The receive loop (RecvLoop): until the connection ends, the service stops, or a connection that has not
  // registered within the service's register time-out is let go. An idle terminal costs nothing: its thread
  // blocks until bytes arrive or the connection is shut down.
  void Run();
  // Waits at most `timeout` (forever when negative) for bytes: 0 when none arrived in time, -1 when the
  // connection ended, else the number of bytes received.
  int RecvWithTimeout(char (&buffer)[kReceiveBufferSize], std::chrono::milliseconds timeout);
  // Applies the frames of one read to the registered name; true when they registered one.
  bool ParseFrames(const QString& text);

 private:
  friend class CTCPSocket;

  TerminalHandle m_socket;
  QString m_strName;  // guarded by the service's m_clientsLock
  CTCPSocket* const m_pServer;
  const QString m_peerAddress;  // for the log
  std::atomic<bool> m_stop{false};
};
