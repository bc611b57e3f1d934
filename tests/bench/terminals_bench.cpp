// 500 class terminals connected and idle: what the terminal service costs the station while nothing happens,
// beside a plain blocking server (a thread per connection blocked in recv) measured in the same run. Reported
// as counters: the share of one core the process used and its context switches a second.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <thread>
#include <vector>

#include "cloud/TCPSocket.h"
#include "cloud/TerminalProtocol.h"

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
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof addr;
  ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::listen(listener, SOMAXCONN);
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &length);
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
  MeasureIdle(state, ntohs(addr.sin_port));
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

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;  // both ends of every connection are in this process
  setrlimit(RLIMIT_NOFILE, &files);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
