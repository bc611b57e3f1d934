// One handover's byte stream as a real class terminal receives it from the terminal service on loopback.
#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <csignal>
#include <thread>
#include <utility>
#include <vector>

#include "cloud/TCPSocket.h"
#include "core/SuperLog.h"
#include "station/HandoverOutput.h"
#include "tests/core/logtest.h"
#include "tools/terminal/TerminalClient.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

QByteArray Photo(int size, char seed) {
  QByteArray photo(size, '\0');
  for (int i = 0; i < size; ++i) photo[i] = static_cast<char>(seed + i * 7);
  return photo;
}

struct LogLines {
  HandoverLog sink() {
    return [this](int level, const QString& text) { lines.append(QStringLiteral("%1|%2").arg(level).arg(text)); };
  }
  QStringList lines;
};

class HandoverStream : public testing::Test {
 protected:
  void SetUp() override {
    service.ListenOnLoopbackForTests();
    service.StartServer(QStringLiteral("0"));
    ASSERT_TRUE(service.IsListening());
    ASSERT_TRUE(terminal.Connect({QStringLiteral("127.0.0.1"), service.ListeningPort()}, 5s));
    ASSERT_TRUE(terminal.Register(QStringLiteral("0101")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.FindSocketByName(QStringLiteral("0101")) != nullptr; }, 5000));
  }

  // Sends the handovers on a thread of their own while the terminal reads them here, as in the classroom.
  std::vector<terminalclient::ReceivedRecord> SendAndReceive(const std::vector<HandoverRecordValues>& handovers) {
    std::thread sender([&] {
      for (const HandoverRecordValues& values : handovers)
        SendHandoverToTerminal(service.FindSocketByName(QStringLiteral("0101")), values, log.sink());
    });
    std::vector<terminalclient::ReceivedRecord> received;
    while (received.size() < handovers.size() * 2) {
      std::optional<terminalclient::ReceivedRecord> record = terminal.Receive(10s);
      if (!record) break;
      received.push_back(std::move(*record));
    }
    sender.join();
    return received;
  }

  CTCPSocket service;
  terminalclient::TerminalClient terminal;
  LogLines log;
};

const HandoverRecordValues kPickUp{QStringLiteral("王小丫同学，爸爸来接你了"), QStringLiteral("爸爸"),
                                   QStringLiteral("王小丫同学"), Photo(20000, 'c'), Photo(35000, 'p')};

TEST_F(HandoverStream, IsStudentRecordChildPhotoParentRecordParentPhoto) {
  const Clock::time_point start = Clock::now();
  const auto received = SendAndReceive({kPickUp});
  EXPECT_GE(Clock::now() - start, 1000ms);  // the pause between the two records
  ASSERT_EQ(received.size(), 2u);
  QByteArray stream;
  for (const auto& each : received) stream += each.bytes + each.photo;
  const QByteArray expected = StudentHandoverRecord(kPickUp).Encode() + kPickUp.childPhoto +
                              ParentHandoverRecord(kPickUp).Encode() + kPickUp.parentPhoto;
  EXPECT_EQ(stream.size(), 3088 + 20000 + 3088 + 35000);
  EXPECT_EQ(stream, expected);
  EXPECT_EQ(received[0].record.recordKind, QStringLiteral("stu"));
  EXPECT_EQ(received[0].record.photoLength, 20000);
  EXPECT_EQ(received[1].record.recordKind, QStringLiteral("fami"));
  EXPECT_EQ(received[1].record.photoLength, 35000);
  EXPECT_TRUE(log.lines.isEmpty()) << log.lines.join('\n').toStdString();
}

TEST_F(HandoverStream, AParentWithoutPhotographIsFollowedDirectlyByTheNextHandover) {
  HandoverRecordValues noParentPhoto = kPickUp;
  noParentPhoto.parentPhoto.clear();
  HandoverRecordValues next = kPickUp;
  next.studentName = QStringLiteral("李四同学");
  next.childPhoto = Photo(100, 'n');
  const auto received = SendAndReceive({noParentPhoto, next});
  ASSERT_EQ(received.size(), 4u);
  EXPECT_EQ(received[1].record.recordKind, QStringLiteral("fami"));
  EXPECT_EQ(received[1].record.photoLength, 0);
  EXPECT_TRUE(received[1].photo.isEmpty());
  EXPECT_EQ(received[2].bytes, StudentHandoverRecord(next).Encode());
  EXPECT_EQ(received[2].photo, next.childPhoto);
  EXPECT_TRUE(log.lines.isEmpty()) << log.lines.join('\n').toStdString();
}

TEST_F(HandoverStream, AVanishedTerminalFailsEverySendWithoutSigpipe) {
  std::signal(SIGPIPE, SIG_DFL);
  const TerminalHandle handle = service.FindSocketByName(QStringLiteral("0101"));
  terminal.Close();
  ASSERT_TRUE(QTest::qWaitFor([&] { return service.FindSocketByName(QStringLiteral("0101")) == nullptr; }, 5000));
  SendHandoverToTerminal(handle, kPickUp, log.sink());
  EXPECT_EQ(log.lines.size(), 4);
}

TEST(HandoverWithoutTerminal, LogsTheFourSendLinesToTheProgramLogAndStillPauses) {
  logtest::LogFolder dir;
  SuperLog::Start();
  const Clock::time_point start = Clock::now();
  SendHandoverToTerminal(nullptr, kPickUp);
  EXPECT_GE(Clock::now() - start, 1000ms);
  ASSERT_TRUE(dir.waitFor(QStringLiteral("网络发送家长照片失败.")));
  // Each log line is "yyyy-MM-dd hh:mm:ss " and the text.
  QStringList sendLines;
  for (const QString& line : dir.log().split(QStringLiteral("\r\n")))
    if (line.contains(QStringLiteral("网络发送"))) sendLines.append(line.mid(20));
  EXPECT_EQ(sendLines,
            QStringList({QStringLiteral(" 网络发送学生结构体失败."), QStringLiteral(" 网络发送学生照片失败."),
                         QStringLiteral("网络发送学生结构体失败."), QStringLiteral("网络发送家长照片失败.")}));
}

TEST(HandoverRecordFiles, AreWrittenByTheTerminalClient) {
  QTemporaryDir folder;
  terminalclient::ReceivedRecord received;
  received.record = StudentHandoverRecord(kPickUp);
  received.bytes = received.record.Encode();
  received.photo = kPickUp.childPhoto;
  ASSERT_TRUE(terminalclient::WriteRecordFiles(folder.path(), 7, received));
  QFile photo(folder.filePath(QStringLiteral("0007-stu.jpg")));
  ASSERT_TRUE(photo.open(QIODevice::ReadOnly));
  EXPECT_EQ(photo.readAll(), kPickUp.childPhoto);
  QFile fields(folder.filePath(QStringLiteral("0007-stu.txt")));
  ASSERT_TRUE(fields.open(QIODevice::ReadOnly));
  EXPECT_TRUE(QString::fromUtf8(fields.readAll()).contains(QStringLiteral("StudentName: 王小丫同学")));
}

}  // namespace
