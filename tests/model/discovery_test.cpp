// The discovery responder against a real UDP client on loopback.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <ostream>
#include <chrono>
#include <future>
#include <string>

#include "cloud/TerminalProtocol.h"
#include "cloud/UDPSocket.h"
#include "tests/testmain/printers.h"
#include "tools/terminal/TerminalClient.h"

namespace {

using namespace std::chrono_literals;

const QByteArray kRequest(terminalprotocol::kDiscoveryRequest);

// A terminal's datagram socket on loopback, talking to the responder.
class Asker {
 public:
  explicit Asker(uint16_t responderPort) {
    m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    m_to.sin_family = AF_INET;
    m_to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    m_to.sin_port = htons(responderPort);
  }
  ~Asker() { ::close(m_fd); }
  void Send(const QByteArray& datagram) {
    ASSERT_EQ(::sendto(m_fd, datagram.constData(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&m_to), sizeof m_to),
              datagram.size());
  }
  // The next answer within `wait`, or nothing.
  std::optional<QByteArray> Answer(int waitMs) {
    pollfd readable{m_fd, POLLIN, 0};
    if (::poll(&readable, 1, waitMs) <= 0) return std::nullopt;
    QByteArray answer(4096, '\0');
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const ssize_t n = ::recvfrom(m_fd, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
    if (n < 0) return std::nullopt;
    EXPECT_EQ(from.sin_port, m_to.sin_port);  // from the responder's own port
    answer.truncate(n);
    return answer;
  }

 private:
  int m_fd;
  sockaddr_in m_to{};
};

QByteArray ExpectedAnswer(const char* text) {
  QByteArray answer(1024, '\0');
  answer.replace(0, qstrlen(text), text);
  return answer;
}

class Discovery : public testing::Test {
 protected:
  void SetUp() override {
    responder.ListenOnLoopbackForTests();
    ASSERT_TRUE(responder.Start(QStringLiteral("0")));
  }
  CUDPSocket responder;
};

TEST_F(Discovery, AnswersTheExactRequestWithTheAddressAndServicePort) {
  Asker asker(responder.BoundPort());
  asker.Send(kRequest);
  const std::optional<QByteArray> answer = asker.Answer(5000);
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, ExpectedAnswer("127.0.0.1:5678"));
}

struct DatagramCase {
  const char* what;
  QByteArray datagram;
  bool isRequest;
};

void PrintTo(const DatagramCase& c, std::ostream* os) { *os << c.what; }

class DiscoveryDatagrams : public Discovery, public testing::WithParamInterface<DatagramCase> {};

// Each datagram is followed by the exact request. The responder works through them in order, so the first answer
// belongs to the case when it is a request; the exact request must be answered in every case.
TEST_P(DiscoveryDatagrams, AreAnsweredOnlyWhenTheyAreTheRequest) {
  Asker asker(responder.BoundPort());
  asker.Send(GetParam().datagram);
  asker.Send(kRequest);
  ASSERT_TRUE(asker.Answer(5000)) << GetParam().what;
  if (GetParam().isRequest) {
    EXPECT_TRUE(asker.Answer(5000)) << GetParam().what;
  }
  EXPECT_FALSE(asker.Answer(0)) << GetParam().what;  // nothing more was sent: the answers are already here
}

INSTANTIATE_TEST_SUITE_P(
    Table, DiscoveryDatagrams,
    testing::Values(DatagramCase{"exact request", kRequest, true},
                    DatagramCase{"zero byte and junk after it", kRequest + QByteArray("\0junk\n", 6), true},
                    DatagramCase{"line end", kRequest + "\r\n", false},
                    DatagramCase{"other case", kRequest.toLower(), false}, DatagramCase{"empty", QByteArray(), false},
                    DatagramCase{"shorter", kRequest.chopped(1), false},
                    DatagramCase{"longer than 512 bytes", kRequest + QByteArray(1, '\0') + QByteArray(600, 'x'), false},
                    DatagramCase{"512 bytes", kRequest + QByteArray(1, '\0') + QByteArray(474, 'x'), true}),
    [](const testing::TestParamInfo<DatagramCase>& info) { return testsupport::ParamName(info.param.what); });

TEST_F(Discovery, TheTerminalClientFindsTheStation) {
  QString error;
  const auto station = terminalclient::FindStation(QStringLiteral("127.0.0.1"), responder.BoundPort(), 10s, &error);
  ASSERT_TRUE(station) << error.toStdString();
  EXPECT_EQ(station->address, QStringLiteral("127.0.0.1"));
  EXPECT_EQ(station->port, 5678);
}

TEST_F(Discovery, StopEndsTheResponderAtOnce) {
  auto stopped = std::async(std::launch::async, [this] { responder.Stop(); });
  ASSERT_EQ(stopped.wait_for(3s), std::future_status::ready);
  EXPECT_FALSE(responder.IsRunning());
}

TEST(DiscoveryAddress, IsTheLocalAddressTowardTheAsker) {
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(9);
  peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(LocalAddressToward(peer), QStringLiteral("127.0.0.1"));
  // A terminal that reaches this machine through a network interface is told that interface's address, not a
  // loopback one. Connecting a datagram socket sends nothing, so no packet leaves the machine.
  ifaddrs* interfaces = nullptr;
  ASSERT_EQ(::getifaddrs(&interfaces), 0);
  for (ifaddrs* each = interfaces; each; each = each->ifa_next) {
    if (!each->ifa_addr || each->ifa_addr->sa_family != AF_INET) continue;
    const sockaddr_in address = *reinterpret_cast<const sockaddr_in*>(each->ifa_addr);
    if ((ntohl(address.sin_addr.s_addr) >> 24) == 127) continue;
    peer.sin_addr = address.sin_addr;
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    EXPECT_EQ(LocalAddressToward(peer), QString::fromLatin1(text));
  }
  ::freeifaddrs(interfaces);
}

TEST(DiscoveryAnswerBytes, AreTheTextAndZeroBytes) {
  const QByteArray answer = terminalprotocol::DiscoveryAnswer(QString(), 5678);
  EXPECT_EQ(answer, ExpectedAnswer(":5678"));  // a station that knows no address of its own
  EXPECT_EQ(terminalprotocol::DiscoveryAnswer(QString(2000, QLatin1Char('9')), 5678).at(1023), '\0');
  const auto parsed = terminalprotocol::ParseDiscoveryAnswer(ExpectedAnswer("10.1.2.3:5678"));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->address, QStringLiteral("10.1.2.3"));
  EXPECT_EQ(parsed->port, 5678);
}

}  // namespace
