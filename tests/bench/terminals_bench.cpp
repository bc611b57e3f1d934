// The station's services for the class terminals, each beside a bare server measured in the same run:
// - 500 terminals connected and idle: what the terminal service costs while nothing happens, beside a plain
//   blocking server (a thread per connection blocked in recv). Reported as counters: the share of one core the
//   process used and its context switches a second.
// - discovery: 10,000 requests on loopback, one at a time, beside a bare C responder that looks up the route
//   toward each asker as the station does.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "cloud/TCPSocket.h"
#include "cloud/TerminalProtocol.h"
#include "cloud/UDPSocket.h"
#include "platform/appfolder.h"

namespace {

constexpr int kTerminals = 500;
constexpr auto kQuiet = std::chrono::seconds(3);

int ConnectTo(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(port);
  return ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 ? fd : (::close(fd), -1);
}

// A socket of `type` for the bare servers, bound to a free port on loopback, which `port` is set to.
int LoopbackSocket(int type, uint16_t& port) {
  const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof addr;
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length);
  port = ntohs(addr.sin_port);
  return fd;
}

// Opens the terminals, each registered for a class, waits until they are taken in, then measures a quiet spell.
void MeasureIdle(benchmark::State& state, uint16_t port) {
  std::vector<int> terminals;
  for (int i = 0; i < kTerminals; ++i) {
    const int fd = ConnectTo(port);
    const QByteArray frame = terminalprotocol::TerminalFrame(QStringLiteral("%1").arg(i, 4, 10, QChar(u'0')));
    if (fd < 0 || ::send(fd, frame.constData(), size_t(frame.size()), MSG_NOSIGNAL) != frame.size()) {
      state.SkipWithError("a terminal could not connect");
      break;
    }
    terminals.push_back(fd);
  }
  std::this_thread::sleep_for(std::chrono::seconds(1));
  for (auto _ : state) {
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    std::this_thread::sleep_for(kQuiet);
    getrusage(RUSAGE_SELF, &after);
    const auto micros = [](const timeval& t) { return double(t.tv_sec) * 1e6 + double(t.tv_usec); };
    const double cpu =
        micros(after.ru_utime) + micros(after.ru_stime) - micros(before.ru_utime) - micros(before.ru_stime);
    const double seconds = std::chrono::duration<double>(kQuiet).count();
    state.counters["cpu_percent"] = 100.0 * cpu / (seconds * 1e6);
    state.counters["switches_per_s"] =
        double(after.ru_nvcsw + after.ru_nivcsw - before.ru_nvcsw - before.ru_nivcsw) / seconds;
  }
  for (int fd : terminals) ::close(fd);
}

void BM_IdleTerminals_Ours(benchmark::State& state) {
  CTCPSocket service;
  service.ListenOnLoopbackForTests();
  service.StartServer(QStringLiteral("0"));
  MeasureIdle(state, service.ListeningPort());
  service.Stop();
}

// The bare equivalent: accept, and a thread per connection that blocks in recv until the peer goes.
void BM_IdleTerminals_Bare(benchmark::State& state) {
  uint16_t port = 0;
  const int listener = LoopbackSocket(SOCK_STREAM, port);
  ::listen(listener, SOMAXCONN);
  std::vector<std::thread> readers;
  std::thread acceptor([&] {
    for (int fd; (fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;)
      readers.emplace_back([fd] {
        char buffer[1024];
        while (::recv(fd, buffer, sizeof buffer, 0) > 0) {
        }
        ::close(fd);
      });
  });
  MeasureIdle(state, port);
  ::shutdown(listener, SHUT_RDWR);
  acceptor.join();
  ::close(listener);
  for (std::thread& reader : readers) reader.join();
}

BENCHMARK(BM_IdleTerminals_Ours)->Name("500 idle class terminals/ours")->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_IdleTerminals_Bare)
    ->Name("500 idle class terminals/bare blocking server")
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// ---- discovery ----

constexpr int kRequests = 10000;
// The responder answers one address at most this often a second: each asking address (127.1.0.0 upward,
// fresh for every run) asks only this many times.
constexpr int kRequestsPerAddress = CUDPSocket::kAnswersPerSecond;

void MeasureDiscovery(benchmark::State& state, uint16_t port) {
  static uint32_t nextAddress = 0x7F010000;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(port);
  const size_t requestSize = sizeof terminalprotocol::kDiscoveryRequest - 1;
  for (auto _ : state) {
    for (int sent = 0; sent < kRequests && !state.error_occurred();) {
      const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
      sockaddr_in from{};
      from.sin_family = AF_INET;
      from.sin_addr.s_addr = htonl(nextAddress++);
      const timeval patience{2, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
      if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) state.SkipWithError("no asking address");
      for (int i = 0; i < kRequestsPerAddress && sent < kRequests && !state.error_occurred(); ++i, ++sent) {
        char answer[terminalprotocol::kDiscoveryAnswerSize];
        ::sendto(fd, terminalprotocol::kDiscoveryRequest, requestSize, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        if (::recv(fd, answer, sizeof answer, 0) <= 0) state.SkipWithError("a request was not answered");
      }
      ::close(fd);
    }
  }
}

void BM_Discovery_Ours(benchmark::State& state) {
  CUDPSocket responder;
  responder.ListenOnLoopbackForTests();
  if (!responder.Start(QStringLiteral("0"))) state.SkipWithError("the responder could not start");
  MeasureDiscovery(state, responder.BoundPort());
  responder.Stop();
}

// The bare equivalent: a blocking receive, the route toward the asker looked up, the answer sent.
void BareResponder(int fd, uint16_t servicePort) {
  char request[terminalprotocol::kMaxDiscoveryDatagram];
  for (;;) {
    sockaddr_in peer{};
    socklen_t peerLength = sizeof peer;
    const ssize_t length = ::recvfrom(fd, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&peer), &peerLength);
    if (length <= 0) return;  // shut down
    if (size_t(length) != sizeof terminalprotocol::kDiscoveryRequest - 1 ||
        std::memcmp(request, terminalprotocol::kDiscoveryRequest, size_t(length)) != 0)
      continue;
    sockaddr_in local{};
    socklen_t localLength = sizeof local;
    const int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ::connect(probe, reinterpret_cast<sockaddr*>(&peer), sizeof peer);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&local), &localLength);
    ::close(probe);
    char address[INET_ADDRSTRLEN] = {}, answer[terminalprotocol::kDiscoveryAnswerSize] = {};
    ::inet_ntop(AF_INET, &local.sin_addr, address, sizeof address);
    std::snprintf(answer, sizeof answer, "%s:%u", address, unsigned(servicePort));
    ::sendto(fd, answer, sizeof answer, 0, reinterpret_cast<sockaddr*>(&peer), peerLength);
  }
}

void BM_Discovery_Bare(benchmark::State& state) {
  uint16_t port = 0;
  const int fd = LoopbackSocket(SOCK_DGRAM, port);
  std::thread responder(BareResponder, fd, uint16_t(5678));
  MeasureDiscovery(state, port);
  ::shutdown(fd, SHUT_RDWR);  // wakes the blocked receive
  responder.join();
  ::close(fd);
}

BENCHMARK(BM_Discovery_Ours)->Name("discovery, 10,000 requests/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Discovery_Bare)->Name("discovery, 10,000 requests/bare C responder")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // The measurements are of what the services cost, not of their limits: all terminals and requests come from
  // loopback, far more of them than a station lets one host have.
  QTemporaryDir folder;
  QFile settings(folder.filePath(QStringLiteral("Station.ini")));
  if (!settings.open(QIODevice::WriteOnly) ||
      settings.write("[Terminals]\nMaxConnections=1000\nMaxPerHost=1000\nDiscoveryPerSecond=1000000\n") < 0)
    return 1;
  settings.close();
  platform::SetAppFolderForTests(folder.path() + '/');
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;  // both ends of every connection are in this process
  setrlimit(RLIMIT_NOFILE, &files);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
