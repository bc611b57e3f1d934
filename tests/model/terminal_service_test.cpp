// The terminal service against real terminal clients on loopback.
#include <gtest/gtest.h>

#include <QTest>
#include <chrono>
#include <future>
#include <memory>

#include "cloud/TCPSocket.h"
#include "tools/terminal/TerminalClient.h"

namespace {

using namespace std::chrono_literals;
using terminalclient::TerminalClient;

// Runs a service on loopback for each test and drives it with real clients. Connect only opens a
// connection, ConnectAs also registers a name and waits until the service finds it, and Reaches
// proves which client a handle belongs to by sending a record through it. The service handles
// frames and disconnects in its own time, so tests poll FindSocketByName before checking their
// effects.
class TerminalService : public testing::Test {
 protected:
  void SetUp() override {
    // Must come before StartServer: without it port "0" is refused, with it the system picks a
    // free port.
    service.ListenOnLoopbackForTests();
    service.StartServer(QStringLiteral("0"));
    ASSERT_TRUE(service.IsListening());
  }

  std::unique_ptr<TerminalClient> Connect() {
    auto client = std::make_unique<TerminalClient>();
    EXPECT_TRUE(client->Connect({QStringLiteral("127.0.0.1"), service.ListeningPort()}, 5s))
        << client->Error().toStdString();
    return client;
  }

  std::unique_ptr<TerminalClient> ConnectAs(const QString& name) {
    auto client = Connect();
    EXPECT_TRUE(client->Register(name));
    // Proves this client's registration only if no other connection already holds the name;
    // otherwise the wait ends at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return service.FindSocketByName(name) != nullptr; }, 5000));
    return client;
  }

  // The client that the handle reaches: the one that receives a record sent through it.
  static bool Reaches(const TerminalHandle& handle, TerminalClient& client) {
    const QByteArray record = StudentHandoverRecord({QStringLiteral("t"), {}, {}, {}, {}}).Encode();
    // A missing handle or a partial send counts as not reached. If the record went to another
    // client, Receive gives up after five seconds.
    if (!handle || handle->Send(record.constData(), record.size()) != record.size()) return false;
    return client.Receive(5s).has_value();
  }

  CTCPSocket service;
};

TEST_F(TerminalService, FindsTheTerminalByItsExactName) {
  auto terminal = ConnectAs(QStringLiteral("0101"));
  EXPECT_TRUE(Reaches(service.FindSocketByName(QStringLiteral("0101")), *terminal));
  // A neighbouring name, a prefix, a longer name and the empty name must all miss.
  for (const char* other : {"0102", "010", "01010", ""})
    EXPECT_EQ(service.FindSocketByName(QString::fromLatin1(other)), nullptr) << other;
}

TEST_F(TerminalService, AnUnregisteredTerminalIsFoundByNoName) {
  auto unnamed = Connect();
  auto named = ConnectAs(QStringLiteral("0101"));  // accepted after the unnamed one, so that one is listed by now
  // A null QString equals an empty one, so a bare comparison could match a connection that has no
  // name yet.
  EXPECT_EQ(service.FindSocketByName(QString()), nullptr);
}

// Connection order decides, not registration order: first connects before second but takes the
// name after it.
TEST_F(TerminalService, TwoTerminalsUnderOneNameGiveTheEarlierConnectedUntilItLeaves) {
  auto first = Connect();
  auto second = ConnectAs(QStringLiteral("0101"));
  const TerminalHandle secondHandle = service.FindSocketByName(QStringLiteral("0101"));
  // The earlier connection wins, although it registers later.
  ASSERT_TRUE(first->Register(QStringLiteral("0101")));
  // Waits for a different handle, since the name is already found through the second terminal.
  ASSERT_TRUE(QTest::qWaitFor([&] { return service.FindSocketByName(QStringLiteral("0101")) != secondHandle; }, 5000));
  EXPECT_TRUE(Reaches(service.FindSocketByName(QStringLiteral("0101")), *first));
  first->Close();
  // The second terminal never registers again; its earlier registration counts once the first has
  // gone.
  ASSERT_TRUE(QTest::qWaitFor([&] { return service.FindSocketByName(QStringLiteral("0101")) == secondHandle; }, 5000));
  EXPECT_TRUE(Reaches(secondHandle, *second));
}

TEST_F(TerminalService, ATerminalThatDisconnectsIsNoLongerFoundAndItsHandleFails) {
  auto terminal = ConnectAs(QStringLiteral("0101"));
  const TerminalHandle handle = service.FindSocketByName(QStringLiteral("0101"));
  terminal->Close();
  EXPECT_TRUE(QTest::qWaitFor([&] { return service.FindSocketByName(QStringLiteral("0101")) == nullptr; }, 5000));
  // The test's handle shares ownership, so the object outlives its removal from the service and
  // can still be asked.
  EXPECT_FALSE(handle->IsOpen());
  EXPECT_EQ(handle->Send("x", 1), -1);
  // An empty send gives 0 on an open connection, so -1 here comes from the closed state.
  EXPECT_EQ(handle->Send("", 0), -1);
}

TEST_F(TerminalService, ANewFrameReplacesTheName) {
  auto terminal = ConnectAs(QStringLiteral("0101"));
  ASSERT_TRUE(terminal->Register(QStringLiteral("0202")));
  EXPECT_TRUE(QTest::qWaitFor([&] { return service.FindSocketByName(QStringLiteral("0202")) != nullptr; }, 5000));
  // Needs no wait of its own: once the new name is found, the old one must already be gone.
  EXPECT_EQ(service.FindSocketByName(QStringLiteral("0101")), nullptr);
}

TEST_F(TerminalService, StoppingEndsAtOnceAndClosesEveryTerminal) {
  auto named = ConnectAs(QStringLiteral("0101"));
  auto unnamed = Connect();
  const TerminalHandle handle = service.FindSocketByName(QStringLiteral("0101"));
  // Stop runs on its own thread so that the wait can be bounded. If it hangs, the assertion fails,
  // but the future's destructor still blocks until Stop returns.
  auto stopped = std::async(std::launch::async, [this] { service.Stop(); });
  // Far below the five seconds the exit routine allows; a service that waited for its threads' time-outs or for
  // a new connection would not make it.
  ASSERT_EQ(stopped.wait_for(3s), std::future_status::ready);
  EXPECT_FALSE(service.IsListening());
  EXPECT_EQ(handle->Send("x", 1), -1);
  EXPECT_FALSE(named->Receive(5s).has_value());
  // Tells an ended connection from a Receive that merely timed out.
  EXPECT_FALSE(named->IsConnected());
  EXPECT_FALSE(unnamed->Receive(5s).has_value());
  EXPECT_FALSE(unnamed->IsConnected());
}

// The first service must stay alive through the loop, as it keeps the inUse port occupied.
TEST(TerminalServiceStart, BadPortsLeaveItNotListening) {
  CTCPSocket listening;
  listening.ListenOnLoopbackForTests();
  listening.StartServer(QStringLiteral("0"));
  ASSERT_TRUE(listening.IsListening());
  const QString inUse = QString::number(listening.ListeningPort());
  // Cut to 16 bits, 65536 becomes 0, yet it must not pass for the "0" that is accepted on
  // loopback.
  for (const QString& port : {QStringLiteral("abc"), QStringLiteral("65536"), QStringLiteral(""), inUse}) {
    CTCPSocket service;
    service.ListenOnLoopbackForTests();
    service.StartServer(port);
    EXPECT_FALSE(service.IsListening()) << port.toStdString();
    EXPECT_EQ(service.FindSocketByName(QStringLiteral("0101")), nullptr);
  }
  CTCPSocket station;  // the station itself never takes "0" for any port
  station.StartServer(QStringLiteral("0"));
  EXPECT_FALSE(station.IsListening());
}

TEST(TerminalServicePort, IsTheDecimalTextCutTo16Bits) {
  EXPECT_EQ(ParsePort(QStringLiteral("5678")), 5678);
  EXPECT_EQ(ParsePort(QStringLiteral("9766")), 9766);
  // 65537 is 65536 + 1, so the low 16 bits leave 1.
  EXPECT_EQ(ParsePort(QStringLiteral("65537")), 1);
  EXPECT_EQ(ParsePort(QStringLiteral("x")), 0);
}

}  // namespace
