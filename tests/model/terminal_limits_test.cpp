// The terminal service and the discovery responder under abuse: floods of connections, hosts that may not be
// terminals, connections that never register, descriptors running out, bursts of requests.
#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTest>
#include <chrono>
#include <future>
#include <memory>
#include <vector>

#include "cloud/TCPSocket.h"
#include "cloud/UDPSocket.h"
#include "station/HandoverRecord.h"
#include "tests/core/logtest.h"
#include "tools/terminal/TerminalClient.h"

namespace {

using namespace std::chrono_literals;
using terminalclient::TerminalClient;

int OpenDescriptors() {
  int count = 0;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
    closedir(dir);
  }
  return count - 1;  // the listing's own
}

in_addr Address(const char* text) {
  in_addr address{};
  ::inet_pton(AF_INET, text, &address);
  return address;
}

// A plain connection to the service on loopback, from the loopback address `from`; -1 when it could not be made.
int ConnectTo(uint16_t port, const char* from = "127.0.0.1") {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr = Address(from);
  if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
    ::close(fd);
    return -1;
  }
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(port);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

// True when the service ended the connection within `ms`.
bool ClosedByService(int fd, int ms) {
  pollfd readable{fd, POLLIN, 0};
  char byte;
  return ::poll(&readable, 1, ms) == 1 && ::recv(fd, &byte, 1, 0) <= 0;
}

class TerminalLimits : public testing::Test {
 protected:
  void Start(const QByteArray& terminalsSection = {}) {
    dir.write("Station.ini", "[Terminals]\n" + terminalsSection);
    service.ListenOnLoopbackForTests();
    service.StartServer(QStringLiteral("0"));
    ASSERT_TRUE(service.IsListening());
  }
  std::unique_ptr<TerminalClient> ConnectAs(const QString& name) {
    auto client = std::make_unique<TerminalClient>();
    EXPECT_TRUE(client->Connect({QStringLiteral("127.0.0.1"), service.ListeningPort()}, 5s));
    EXPECT_TRUE(client->Register(name));
    EXPECT_TRUE(QTest::qWaitFor([&] { return service.FindSocketByName(name) != nullptr; }, 5000));
    return client;
  }
  bool Reaches(const QString& name, TerminalClient& client) {
    const QByteArray record = StudentHandoverRecord({QStringLiteral("t"), {}, {}, {}, {}}).Encode();
    const TerminalHandle handle = service.FindSocketByName(name);
    return handle && handle->Send(record.constData(), record.size()) == record.size() && client.Receive(5s).has_value();
  }

  logtest::LogFolder dir;  // the program folder, with the log running
  CTCPSocket service;
};

TEST_F(TerminalLimits, EndedConnectionsGiveTheirDescriptorsBackAtOnce) {
  Start("MaxPerHost=256\n");
  const int before = OpenDescriptors();
  std::vector<int> connections;
  for (int i = 0; i < 300; ++i) connections.push_back(ConnectTo(service.ListeningPort()));
  for (int fd : connections) {
    ASSERT_GE(fd, 0);
    ::close(fd);
  }
  // No later connection is needed for the service to let them go.
  EXPECT_TRUE(QTest::qWaitFor([&] { return OpenDescriptors() <= before; }, 10000))
      << OpenDescriptors() << " " << before;
}

TEST_F(TerminalLimits, OneConnectionOverTheLimitIsClosedAtOnce) {
  SuperLog::Start();
  Start("MaxConnections=5\n");
  std::vector<int> connections;
  for (int i = 0; i < 5; ++i) connections.push_back(ConnectTo(service.ListeningPort()));
  for (int fd : connections) EXPECT_FALSE(ClosedByService(fd, 200));
  const int extra = ConnectTo(service.ListeningPort());
  EXPECT_TRUE(ClosedByService(extra, 5000));
  ::close(extra);
  EXPECT_TRUE(dir.waitFor("终端连接已达上限5个"));
  for (int fd : connections) ::close(fd);
  // Once the others have gone, a terminal is served again.
  QTest::qWait(200);
  auto terminal = ConnectAs(QStringLiteral("0101"));
  EXPECT_TRUE(Reaches(QStringLiteral("0101"), *terminal));
}

// One host that registers junk names on every connection it may hold keeps no real terminal out, and every
// connection refused is counted in the log.
TEST_F(TerminalLimits, OneHostHoldsAtMostMaxPerHostConnections) {
  SuperLog::Start();
  Start();  // the default: 16 from one host
  std::vector<int> junk;
  for (int i = 0; i < 16; ++i) {
    junk.push_back(ConnectTo(service.ListeningPort(), "127.0.0.2"));
    ASSERT_GE(junk.back(), 0);
    const QByteArray frame = "\x02x" + QByteArray::number(9000 + i) + ":1\x03";
    ASSERT_EQ(::send(junk.back(), frame.constData(), frame.size(), MSG_NOSIGNAL), frame.size());
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return service.FindSocketByName(QStringLiteral("9015")) != nullptr; }, 5000));
  const int seventeenth = ConnectTo(service.ListeningPort(), "127.0.0.2");
  EXPECT_TRUE(ClosedByService(seventeenth, 5000));
  ::close(seventeenth);
  EXPECT_TRUE(dir.waitFor("终端连接已达上限256个（每台主机16个），拒绝了1个连接，最近一个来自127.0.0.2。"));

  auto terminal = ConnectAs(QStringLiteral("0101"));  // from 127.0.0.1
  EXPECT_TRUE(Reaches(QStringLiteral("0101"), *terminal));
  EXPECT_NE(service.FindSocketByName(QStringLiteral("9000")), nullptr);  // the host keeps what it holds

  // Refusals within the minute after a line go into the next line, which the stop writes at the latest.
  for (int i = 0; i < 3; ++i) {
    const int refused = ConnectTo(service.ListeningPort(), "127.0.0.2");
    EXPECT_TRUE(ClosedByService(refused, 5000)) << i;
    ::close(refused);
  }
  service.Stop();
  EXPECT_TRUE(dir.waitFor("拒绝了3个连接，最近一个来自127.0.0.2。"));
  for (int fd : junk) ::close(fd);
}

TEST_F(TerminalLimits, AConnectionThatNeverRegistersIsClosedAfterTheTimeOut) {
  Start("RegisterTimeout=1\n");
  const int silent = ConnectTo(service.ListeningPort());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(ClosedByService(silent, 5000));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 900ms);
  ::close(silent);
  // A registered terminal stays, however long it is silent afterwards.
  auto terminal = ConnectAs(QStringLiteral("0101"));
  QTest::qWait(1500);
  EXPECT_TRUE(Reaches(QStringLiteral("0101"), *terminal));
}

// A long silence is the point: the terminal's thread blocks without waking, and still reads what comes.
TEST_F(TerminalLimits, IdleTerminalsAreReadAfterSilenceAndAllEndAtTheStop) {
  Start("MaxPerHost=50\n");
  std::vector<std::unique_ptr<TerminalClient>> terminals;
  for (int i = 0; i < 50; ++i) terminals.push_back(ConnectAs(QStringLiteral("%1").arg(1000 + i)));
  QTest::qWait(2000);
  ASSERT_TRUE(terminals[0]->Register(QStringLiteral("0999")));
  EXPECT_TRUE(QTest::qWaitFor([&] { return service.FindSocketByName(QStringLiteral("0999")) != nullptr; }, 5000));
  const auto start = std::chrono::steady_clock::now();
  service.Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  for (auto& terminal : terminals) EXPECT_FALSE(terminal->Receive(2s).has_value());
}

// The service in a child process that may hold 64 descriptors, flooded past them: once the flood has gone,
// a real terminal registers and is served a handover record.
TEST_F(TerminalLimits, AfterDescriptorsRanOutTheServiceTakesTerminalsAgain) {
#if defined(__SANITIZE_ADDRESS__)
  // The child runs the service without exec in a copy of this many-threaded process, whose other threads are gone
  // there: the sanitizers' runtimes are not safe across such a fork and report faults of their own state. The plain
  // build runs this test.
  GTEST_SKIP() << "fork without exec of a multi-threaded process under the sanitizers";
#endif
  dir.write("Station.ini", "[Terminals]\nMaxPerHost=256\n");  // the flood comes from one host
  int portPipe[2];
  ASSERT_EQ(pipe(portPipe), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rlimit few{64, 64};
    setrlimit(RLIMIT_NOFILE, &few);
    CTCPSocket flooded;
    flooded.ListenOnLoopbackForTests();
    flooded.StartServer(QStringLiteral("0"));
    const uint16_t port = flooded.ListeningPort();
    if (write(portPipe[1], &port, sizeof port) != sizeof port) _exit(1);
    const QByteArray record = StudentHandoverRecord({QStringLiteral("t"), {}, {}, {}, {}}).Encode();
    for (;;) {  // as the handover does, for as long as the parent lets it run
      if (TerminalHandle handle = flooded.FindSocketByName(QStringLiteral("0101")))
        handle->Send(record.constData(), record.size());
      std::this_thread::sleep_for(100ms);
    }
  }
  uint16_t port = 0;
  ASSERT_EQ(read(portPipe[0], &port, sizeof port), ssize_t(sizeof port));
  ASSERT_NE(port, 0);
  std::vector<int> flood;
  for (int i = 0; i < 200; ++i) flood.push_back(ConnectTo(port));
  QTest::qWait(500);
  for (int fd : flood)
    if (fd >= 0) ::close(fd);
  TerminalClient terminal;
  ASSERT_TRUE(terminal.Connect({QStringLiteral("127.0.0.1"), port}, 5s));
  ASSERT_TRUE(terminal.Register(QStringLiteral("0101")));
  EXPECT_TRUE(terminal.Receive(10s).has_value());
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  close(portPipe[0]);
  close(portPipe[1]);
}

TEST(TerminalAllow, ListsAndTheirDefault) {
  const struct {
    const char* allow;
    const char* source;
    bool allowed;
  } cases[] = {
      {"", "127.0.0.1", true},
      {"", "192.168.1.5", true},
      {"", "10.200.3.4", true},
      {"", "172.31.255.1", true},
      {"", "169.254.7.7", true},
      {"", "172.32.0.1", false},
      {"", "8.8.8.8", false},
      {"192.168.0.0/16, 10.1.2.3", "192.168.77.1", true},
      {"192.168.0.0/16, 10.1.2.3", "10.1.2.3", true},
      {"192.168.0.0/16, 10.1.2.3", "10.1.2.4", false},
      {"192.168.0.0/16, 10.1.2.3", "127.0.0.1", false},
      {"0.0.0.0/0", "8.8.8.8", true},
      {"10.0.0.0/33; bogus 192.168.1.0/24", "192.168.1.9", true},  // the malformed entries go, the rest stay
      {"10.0.0.0/33; bogus 192.168.1.0/24", "10.0.0.1", false},
  };
  logtest::LogFolder dir;
  SuperLog::Start();
  for (const auto& c : cases)
    EXPECT_EQ(terminalaccess::AllowList::Parse(QString::fromLatin1(c.allow)).Allows(Address(c.source)), c.allowed)
        << c.allow << " " << c.source;
  EXPECT_TRUE(dir.waitFor("无法识别的地址“10.0.0.0/33”"));
  EXPECT_TRUE(dir.waitFor("无法识别的地址“bogus”"));
}

TEST_F(TerminalLimits, AHostThatMayNotBeATerminalIsClosedUnread) {
  service.SetPeerAddressForTests(Address("8.8.8.8"));
  Start();
  const int stranger = ConnectTo(service.ListeningPort());
  EXPECT_TRUE(ClosedByService(stranger, 5000));
  ::close(stranger);
}

TEST_F(TerminalLimits, ANameTakenFromAnotherAddressIsLogged) {
  SuperLog::Start();
  Start();
  auto first = ConnectAs(QStringLiteral("0101"));
  service.SetPeerAddressForTests(Address("192.168.1.5"));
  auto second = std::make_unique<TerminalClient>();
  ASSERT_TRUE(second->Connect({QStringLiteral("127.0.0.1"), service.ListeningPort()}, 5s));
  ASSERT_TRUE(second->Register(QStringLiteral("0101")));
  EXPECT_TRUE(dir.waitFor("终端名0101已由127.0.0.1注册，192.168.1.5又以此名注册。"));
  EXPECT_TRUE(Reaches(QStringLiteral("0101"), *first));  // the earlier one keeps the class
}

// A datagram socket on a loopback address of its own, asking the responder.
class Asker {
 public:
  Asker(const char* from, uint16_t port) : m_fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr = Address(from);
    EXPECT_EQ(::bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    m_to.sin_family = AF_INET;
    m_to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    m_to.sin_port = htons(port);
  }
  ~Asker() { ::close(m_fd); }
  void Ask(int times) {
    for (int i = 0; i < times; ++i)
      ::sendto(m_fd, terminalprotocol::kDiscoveryRequest, sizeof terminalprotocol::kDiscoveryRequest - 1, 0,
               reinterpret_cast<sockaddr*>(&m_to), sizeof m_to);
  }
  // The answers that come until none has come for `quietMs`.
  int Answers(int quietMs = 500) {
    int count = 0;
    char answer[2048];
    for (pollfd readable{m_fd, POLLIN, 0}; ::poll(&readable, 1, quietMs) == 1; readable.revents = 0)
      count += ::recv(m_fd, answer, sizeof answer, 0) == terminalprotocol::kDiscoveryAnswerSize;
    return count;
  }

 private:
  int m_fd;
  sockaddr_in m_to{};
};

TEST(DiscoveryLimits, ABurstFromOneSourceGetsTwentyAnswersAndOthersAreStillAnswered) {
  testsupport::ScratchFolder dir;
  CUDPSocket responder;
  responder.ListenOnLoopbackForTests();
  ASSERT_TRUE(responder.Start(QStringLiteral("0")));
  Asker flood("127.0.0.1", responder.BoundPort());
  flood.Ask(100);
  const int answered = flood.Answers();
  EXPECT_GE(answered, 1);
  EXPECT_LE(answered, CUDPSocket::kAnswersPerSecond);
  Asker other("127.0.0.2", responder.BoundPort());
  other.Ask(1);
  EXPECT_EQ(other.Answers(), 1);
}

// Many sources together, each well within its own twenty a second, get no more than DiscoveryPerSecond.
TEST(DiscoveryLimits, ManySourcesTogetherGetAtMostDiscoveryPerSecondAnswers) {
  constexpr int kSources = 40;
  testsupport::ScratchFolder dir;
  dir.write("Station.ini", "[Terminals]\nDiscoveryPerSecond=10\n");
  CUDPSocket responder;
  responder.ListenOnLoopbackForTests();
  // The sources' requests fall into one second however long they take to come, the next request into the next.
  const auto start = std::chrono::steady_clock::now();
  responder.SetClockForTests([start, asked = 0]() mutable { return start + (++asked > kSources ? 1s : 0s); });
  ASSERT_TRUE(responder.Start(QStringLiteral("0")));
  std::vector<std::unique_ptr<Asker>> sources;
  for (int i = 1; i <= kSources; ++i) {
    sources.push_back(
        std::make_unique<Asker>(QByteArray("127.0.1." + QByteArray::number(i)).constData(), responder.BoundPort()));
    sources.back()->Ask(1);
  }
  Asker next("127.0.2.1", responder.BoundPort());
  next.Ask(1);
  // Once the next second's answer is here, every request before it has been dealt with.
  EXPECT_EQ(next.Answers(), 1);
  int answered = 0;
  for (auto& source : sources) answered += source->Answers(0);
  EXPECT_EQ(answered, 10);
}

TEST(DiscoveryLimits, AHostThatMayNotBeATerminalGetsNoAnswer) {
  testsupport::ScratchFolder dir;
  dir.write("Station.ini", "[Terminals]\nAllow=10.1.2.3\n");
  CUDPSocket responder;
  responder.ListenOnLoopbackForTests();
  ASSERT_TRUE(responder.Start(QStringLiteral("0")));
  Asker asker("127.0.0.1", responder.BoundPort());
  asker.Ask(1);
  EXPECT_EQ(asker.Answers(), 0);
  responder.Stop();
  CUDPSocket stranger;  // the default list, and a source from the internet
  stranger.ListenOnLoopbackForTests();
  stranger.SetPeerAddressForTests(Address("8.8.8.8"));
  dir.write("Station.ini", "");
  ASSERT_TRUE(stranger.Start(QStringLiteral("0")));
  Asker far("127.0.0.1", stranger.BoundPort());
  far.Ask(1);
  EXPECT_EQ(far.Answers(), 0);
}

}  // namespace
