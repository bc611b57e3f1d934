/*
 * Drives the log from outside and judges it by its files, its return values and the shared memory
 * channel that sets its level. A test creates its LogFolder first, then puts settings or obstacles
 * into it, and calls SuperLog::Start last, because Start already reads the settings and opens the
 * log. Lines are queued and a background thread brings them to the file. So a test either passes
 * true as the third argument of Write, which flushes, or waits for the text to appear.
 */
#include "core/SuperLog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>

#include "platform/clock.h"
#include "platform/profile.h"
#include "platform/shared_memory.h"
#include "tests/core/logtest.h"

using logtest::LogFolder;

namespace {

const QString kHeader = QStringLiteral("\r\nSystem Logger    \r\n");

TEST(SuperLog, LevelsAndLineForm) {
  LogFolder dir;
  platform::SetClockForTests(QDateTime(QDate(2026, 3, 5), QTime(8, 9, 10)));
  SuperLog::Start();
  EXPECT_EQ(SuperLog::Level(), 1);
  // The two bytes are the UTF-16 little-endian byte order mark, which stands once at the start of
  // the file.
  EXPECT_TRUE(dir.read("syslog1.txt").startsWith("\xFF\xFE"));
  EXPECT_TRUE(dir.log().startsWith(kHeader + "2026-03-05 08:09:10 Super logger start up.\r\n"));

  // A result of -1 means that nothing was logged: level 0 lies below the current level 1, and a
  // null text is refused. An empty text that is not null is accepted and gives 0.
  EXPECT_EQ(SuperLog::Write(0, "detail line", true), -1);
  EXPECT_EQ(SuperLog::Write(1, QString(), true), -1);
  EXPECT_EQ(SuperLog::Write(1, "", true), 0);
  // Not flushed itself, but the flushed write after it brings it along, so both lines are in the
  // file, in order.
  EXPECT_EQ(SuperLog::Write(1, "info line"), 0);
  EXPECT_EQ(SuperLog::Write(2, "bad thing", true), 0);
  const QString text = dir.log();
  EXPECT_FALSE(text.contains("detail line"));
  EXPECT_TRUE(text.contains("2026-03-05 08:09:10 info line\r\n2026-03-05 08:09:10 Error! bad thing\r\n"));

  SuperLog::Stop();
  EXPECT_TRUE(dir.log().endsWith("2026-03-05 08:09:10 Super logger has exited.\r\n"));
  const QString stopped = dir.log();
  EXPECT_EQ(SuperLog::Write(2, "after the stop", true), -1);
  EXPECT_EQ(dir.log(), stopped);
}

TEST(SuperLog, LinesReachTheFileWithinAFewRounds) {
  LogFolder dir;
  SuperLog::Start();
  SuperLog::Write(1, "not flushed by its writer");
  EXPECT_TRUE(dir.waitFor("not flushed by its writer"));
}

TEST(SuperLog, EveryStartAddsItsHeaderToTheFileInUse) {
  LogFolder dir;
  SuperLog::Start();
  SuperLog::Stop();
  SuperLog::Start();
  SuperLog::Stop();
  EXPECT_EQ(dir.log().count(kHeader), 2);
  EXPECT_EQ(dir.log().count("Super logger start up."), 2);
  // The second Start appends to the file and must not put another byte order mark in its middle.
  EXPECT_EQ(dir.read("syslog1.txt").count("\xFF\xFE"), 1);
}

struct SettingsCase {
  const char* name;
  QByteArray ini;  // null: no "SuperLog.ini"
  int level;
  const char* errorLine;  // null: none
};

class SuperLogSettings : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(SuperLogSettings, OutOfRangeValuesAreReplaced) {
  const SettingsCase& c = GetParam();
  LogFolder dir;
  if (!c.ini.isNull()) dir.write("SuperLog.ini", c.ini);
  SuperLog::Start();
  EXPECT_EQ(SuperLog::Level(), c.level);
  // Level 2 passes at all the levels used here, and its flush also brings out the lines that Start
  // logged about the settings.
  SuperLog::Write(2, "end", true);
  const QString text = dir.log();
  for (const char* line : {"日志级别配置非法。", "最大文件长度配置非法。"}) {
    // Both messages are looked for in each row, so a row also fails if the wrong one turns up.
    const bool expected = c.errorLine && QString::fromUtf8(c.errorLine) == QString::fromUtf8(line);
    EXPECT_EQ(text.contains(QStringLiteral("Error! ") + QString::fromUtf8(line)), expected) << line;
  }
}

// An illegal level falls back to 1. For the length, 30720 is refused and 30721 taken, and
// 1073741825 is refused again.
INSTANTIATE_TEST_SUITE_P(
    Cases, SuperLogSettings,
    ::testing::Values(SettingsCase{"no_file", QByteArray(), 1, nullptr},
                      SettingsCase{"level_0", "[SuperLog]\nLogLevel=0\n", 0, nullptr},
                      SettingsCase{"level_2", "[SuperLog]\nLogLevel=2\n", 2, nullptr},
                      SettingsCase{"level_7", "[SuperLog]\nLogLevel=7\n", 1, "日志级别配置非法。"},
                      SettingsCase{"level_negative", "[SuperLog]\nLogLevel=-1\n", 1, "日志级别配置非法。"},
                      SettingsCase{"max_too_small", "[SuperLog]\nMaxLogFileLen=30720\n", 1, "最大文件长度配置非法。"},
                      SettingsCase{"max_smallest", "[SuperLog]\nMaxLogFileLen=30721\n", 1, nullptr},
                      SettingsCase{"max_too_big", "[SuperLog]\nMaxLogFileLen=1073741825\n", 1,
                                   "最大文件长度配置非法。"}),
    [](const auto& info) { return std::string(info.param.name); });

// Writes the text as UTF-16 with a closing zero, up to which the reader takes it. The size is not
// checked: text and zero must fit the mapping.
void PutChannel(platform::SharedMemory& channel, const QString& text) {
  auto* units = static_cast<char16_t*>(channel.data());
  std::copy(text.utf16(), text.utf16() + text.size(), units);
  units[text.size()] = 0;
  channel.Flush();
}

TEST(SuperLog, LevelChannelSwitchesTheLevelAndStoresIt) {
  LogFolder dir;
  SuperLog::Start();
  auto channel = platform::SharedMemory::Open(logtest::ChannelName(), 1024);
  ASSERT_TRUE(channel);
  EXPECT_EQ(QString::fromUtf16(static_cast<const char16_t*>(channel->data())), "1");

  PutChannel(*channel, "0");
  // The log thread notices the change in its own time, and the settings file follows separately,
  // hence a wait for each.
  ASSERT_TRUE(QTest::qWaitFor([] { return SuperLog::Level() == 0; }, 20000));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return platform::GetPrivateProfileString("SuperLog", "LogLevel", "", dir.file("SuperLog.ini")) == "0"; },
      20000));
  SuperLog::Write(0, "now in detail", true);
  EXPECT_TRUE(dir.log().contains("now in detail"));

  PutChannel(*channel, "x");  // any other text is level 1
  ASSERT_TRUE(QTest::qWaitFor([] { return SuperLog::Level() == 1; }, 20000));
  EXPECT_EQ(QString::fromUtf16(static_cast<const char16_t*>(channel->data())), "1");
}

TEST(SuperLog, RotatesOverThreeFilesByLength) {
  LogFolder dir;
  dir.write("SuperLog.ini", "[SuperLog]\nMaxLogFileLen=40000\n");
  // The length is given because the zero bytes would end the string early. The digit is written as
  // \x32 because "\0" followed by a plain 2 would be read as one octal escape.
  const QByteArray old2 = QByteArray("\xFF\xFE") + QByteArray("o\0l\0d\0\x32\0", 8);
  const QByteArray old3 = QByteArray("\xFF\xFE") + QByteArray("o\0l\0d\0\x33\0", 8);
  dir.write("syslog2.txt", old2);
  dir.write("syslog3.txt", old3);
  SuperLog::Start();
  // With time stamp and line end a line has 222 characters, or 444 bytes in UTF-16, so about 90
  // lines fill the 40000 bytes.
  const QString line(200, QChar('x'));
  auto writeUntil = [&](auto done) {
    // The condition itself writes a line each time it is asked, so the log keeps growing until
    // done() holds.
    return QTest::qWaitFor(
        [&] {
          SuperLog::Write(1, line, true);
          return done();
        },
        60000);
  };
  // The first three files of the run keep their old text and are appended to.
  ASSERT_TRUE(writeUntil([&] { return dir.log("syslog2.txt").contains(line); }));
  EXPECT_TRUE(dir.read("syslog2.txt").startsWith(old2));
  EXPECT_TRUE(dir.log("syslog2.txt").startsWith("old2"));
  ASSERT_TRUE(writeUntil([&] { return dir.log("syslog3.txt").contains(line); }));
  EXPECT_TRUE(dir.read("syslog3.txt").startsWith(old3));
  // The third switch empties the first file before it is used again.
  ASSERT_TRUE(writeUntil([&] { return QFileInfo(dir.file("syslog1.txt")).size() < 40000; }));
  EXPECT_TRUE(dir.read("syslog1.txt").startsWith("\xFF\xFE"));
  EXPECT_TRUE(dir.log().startsWith(kHeader));
  // The start line belonged to the file's former text, so its absence shows that the file was
  // emptied and not appended to.
  EXPECT_FALSE(dir.log().contains("Super logger start up."));
}

TEST(SuperLog, PendingTextIsCappedWhileTheFileCannotBeOpened) {
  LogFolder dir;
  ASSERT_TRUE(QDir(dir.path()).mkdir("syslog1.txt"));  // opens for nobody, root included
  SuperLog::Start();
  SuperLog::Write(1, "first line");
  const int filler = 3 * SuperLog::kMaxPendingLines;
  for (int i = 0; i < filler; ++i) SuperLog::Write(1, QStringLiteral("filler %1").arg(i));
  SuperLog::Write(1, "last line");
  // With the directory gone the log can create its file, and the lines still pending reach it.
  ASSERT_TRUE(QDir(dir.file("syslog1.txt")).removeRecursively());
  ASSERT_TRUE(dir.waitFor("last line"));
  const QString text = dir.log();
  EXPECT_FALSE(text.contains("first line"));
  EXPECT_LE(text.count("filler "), SuperLog::kMaxPendingLines);
  // One line tells how many went, and it comes before the lines that were kept.
  const qsizetype note = text.indexOf("日志文件无法写入，丢弃了最早的");
  ASSERT_GE(note, 0);
  EXPECT_EQ(text.count("日志文件无法写入"), 1);
  EXPECT_LT(note, text.indexOf("filler "));
  const qsizetype count = note + QStringLiteral("日志文件无法写入，丢弃了最早的").size();
  // The number stands between the fixed words and "行".
  const int dropped = text.mid(count, text.indexOf(u'行', count) - count).toInt();
  // The sum may exceed filler, because lines such as "first line" are counted among the dropped
  // ones too.
  EXPECT_GE(dropped + text.count("filler "), filler);  // every filler line was either kept or counted
}

// Writes that fail (the file is on a full device) lose no line: once the file can be written again, every
// line arrives once, in order.
TEST(SuperLog, LinesOfFailedWritesArriveOnceInOrder) {
  LogFolder dir;
  // /dev/full can be opened, but writing to it fails for lack of space, so this meets the failing
  // write and not the failing open.
  ASSERT_TRUE(QFile::link("/dev/full", dir.file("syslog1.txt")));
  SuperLog::Start();
  for (int i = 0; i < 500; ++i) SuperLog::Write(1, QStringLiteral("line %1").arg(i), i % 50 == 0);
  // The log thread meets the full device with all of them pending.
  const int failedBefore = SuperLog::FailedWritesForTests();
  // Two further failures are awaited because the first may belong to a write begun before the last
  // lines were queued.
  ASSERT_TRUE(QTest::qWaitFor([&] { return SuperLog::FailedWritesForTests() >= failedBefore + 2; }, 20000));
  ASSERT_TRUE(QFile::remove(dir.file("syslog1.txt")));
  ASSERT_TRUE(dir.waitFor("line 499"));
  SuperLog::Stop();
  const QString text = dir.log();
  qsizetype at = 0;
  for (int i = 0; i < 500; ++i) {
    const QString line = QStringLiteral(" line %1\r\n").arg(i);
    EXPECT_EQ(text.count(line), 1) << i;
    const qsizetype next = text.indexOf(line, at);
    // Each search starts where the previous line was found, so a line out of order gives -1 and
    // fails here.
    ASSERT_GE(next, at) << i;
    at = next;
  }
  EXPECT_FALSE(text.contains("日志文件无法写入"));
}

}  // namespace
