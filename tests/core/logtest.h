#pragma once
// The log in tests: running fast (10 ms rounds) on a level channel of its own, read back from a scratch program
// folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QStringList>
#include <QTest>
#include <chrono>

#include "core/SuperLog.h"
#include "tests/testmain/testsupport.h"

namespace logtest {

inline QString ChannelName() { return QStringLiteral("kv-test-log-%1").arg(getpid()); }

// The text of a log file without its byte-order mark; empty when missing.
inline QString LogText(const testsupport::ScratchFolder& dir, const QString& name = QStringLiteral("syslog1.txt")) {
  QByteArray bytes = dir.read(name);
  if (bytes.startsWith("\xFF\xFE")) bytes.remove(0, 2);
  return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
}

// The texts of the level-2 lines of a log's text, without their time stamp and "Error! ".
inline QStringList ErrorLines(const QString& log) {
  QStringList lines;
  for (const QString& line : log.split(QStringLiteral("\r\n")))
    if (const qsizetype at = line.indexOf(QStringLiteral("Error! ")); at >= 0) lines << line.mid(at + 7);
  return lines;
}

// The log running fast (10 ms rounds) on a level channel of its own while this lives; stopped at its end.
class FastLog {
 public:
  FastLog() {
    SuperLog::SetTickForTests(std::chrono::milliseconds(10));
    SuperLog::SetChannelNameForTests(ChannelName());
  }
  ~FastLog() {
    SuperLog::Stop();
    SuperLog::SetTickForTests({});
    SuperLog::SetChannelNameForTests({});
  }
};

// The log file of `dir` up to now: a flushed marker line shows that every earlier line has been written.
inline QString SoFar(const testsupport::ScratchFolder& dir) {
  static int marker = 0;
  const QString text = QStringLiteral("-- marker %1 --").arg(++marker);
  SuperLog::Write(1, text, true);
  EXPECT_TRUE(QTest::qWaitFor([&] { return LogText(dir).contains(text); }, 20000));
  return LogText(dir);
}

class LogFolder : public testsupport::ScratchFolder, public FastLog {
 public:
  QString log(const QString& name = QStringLiteral("syslog1.txt")) const { return LogText(*this, name); }
  // Waits until the log file holds `text`.
  bool waitFor(const QString& text, int ms = 20000) const {
    return QTest::qWaitFor([&] { return log().contains(text); }, ms);
  }
};

}  // namespace logtest
