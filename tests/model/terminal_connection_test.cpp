// Sends on a terminal connection: whole or not at all, bounded in time, never killing the program.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <chrono>
#include <csignal>
#include <memory>
#include <thread>

#include "cloud/NewUser.h"

namespace {

using namespace std::chrono_literals;

// A connected TCP pair on loopback: the station's end as a terminal connection, the terminal's as a descriptor.
struct LoopbackPair {
  explicit LoopbackPair(std::chrono::milliseconds sendTimeout) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(listener, 1), 0);
    EXPECT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    terminal = ::socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_EQ(::connect(terminal, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    station = std::make_shared<TerminalConnection>(::accept(listener, nullptr, nullptr), sendTimeout);
    ::close(listener);
  }
  ~LoopbackPair() {
    if (terminal >= 0) ::close(terminal);
  }
  // Everything the terminal receives until the connection ends (bounded by `limit` bytes).
  QByteArray ReadToEnd(size_t limit) {
    QByteArray all;
    char buffer[65536];
    for (;;) {
      pollfd readable{terminal, POLLIN, 0};
      if (::poll(&readable, 1, 5000) <= 0) return all;
      const ssize_t n = ::recv(terminal, buffer, sizeof buffer, 0);
      if (n <= 0 || all.size() + n > static_cast<qsizetype>(limit)) return all;
      all.append(buffer, n);
    }
  }

  TerminalHandle station;
  int terminal = -1;
};

TEST(TerminalConnection, SendsEveryByte) {
  LoopbackPair pair(3s);
  QByteArray big(4 * 1024 * 1024, 'r');  // more than the socket buffers hold: needs several partial sends
  std::thread sender([&] { EXPECT_EQ(pair.station->Send(big.constData(), big.size()), big.size()); });
  QByteArray received;
  char buffer[65536];
  while (received.size() < big.size()) {
    const ssize_t n = ::recv(pair.terminal, buffer, sizeof buffer, 0);
    ASSERT_GT(n, 0);
    received.append(buffer, n);
  }
  sender.join();
  EXPECT_EQ(received, big);
  EXPECT_EQ(pair.station->Send("", 0), 0);
  EXPECT_TRUE(pair.station->IsOpen());
}

TEST(TerminalConnection, ASendToAVanishedTerminalFailsWithoutSigpipe) {
  std::signal(SIGPIPE, SIG_DFL);  // the program would die here if a send raised it
  LoopbackPair pair(3s);
  ::close(pair.terminal);
  pair.terminal = -1;
  const QByteArray record(3088, 'x');
  int result = 0;
  // The first send may still be taken by the kernel; the peer's reset fails a later one.
  for (int attempt = 0; attempt < 100 && result != -1; ++attempt) {
    result = pair.station->Send(record.constData(), record.size());
    if (result != -1) std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(result, -1);
  EXPECT_FALSE(pair.station->IsOpen());
  EXPECT_EQ(pair.station->Send(record.constData(), record.size()), -1);
}

TEST(TerminalConnection, ATerminalThatStopsReadingIsDisconnectedNotHandedATornRecord) {
  LoopbackPair pair(300ms);
  const QByteArray flood(64 * 1024 * 1024, 'f');  // far more than the socket buffers take without reading
  EXPECT_EQ(pair.station->Send(flood.constData(), flood.size()), -1);
  EXPECT_FALSE(pair.station->IsOpen());
  const QByteArray record(3088, 'r');
  EXPECT_EQ(pair.station->Send(record.constData(), record.size()), -1);
  // The terminal sees part of the flood and then the end of the connection, never the next record.
  const QByteArray received = pair.ReadToEnd(flood.size());
  EXPECT_LT(received.size(), flood.size());
  EXPECT_EQ(received.count('r'), 0);
}

TEST(TerminalConnection, ASendOnAClosedConnectionFails) {
  LoopbackPair pair(3s);
  pair.station->Close();
  EXPECT_EQ(pair.station->Send("x", 1), -1);
  EXPECT_EQ(pair.station->Send("", 0), -1);
}

}  // namespace
