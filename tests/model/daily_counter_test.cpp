/*
 * Checks the numbers DailyCounter builds from a prefix, the date and a counter padded with zeros.
 * The counter and the day it belongs to are kept in Quorbel.ini, here in a scratch folder, and
 * that file is all that links one call to the next. The tests set the clock, prepare or block the
 * file, take numbers and look at what was stored. The last one kills a process that is taking
 * numbers and looks for repeats.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QSet>
#include <chrono>
#include <random>
#include <thread>

#include "core/Config.h"
#include "platform/clock.h"
#include "platform/diag.h"
#include "platform/profile.h"
#include "station/CardReading.h"
#include "tests/testmain/testsupport.h"

namespace {

QDateTime At(int y, int m, int d, int hh = 10, int mm = 0) { return QDateTime(QDate(y, m, d), QTime(hh, mm)); }

class DailyCounterTest : public ::testing::Test {
 protected:
  QString Ini(const char* section, const char* key) {
    // The default "-" tells a missing key from an empty or zero value.
    return platform::GetPrivateProfileString(section, key, "-", dir_.file("Quorbel.ini"));
  }
  testsupport::ScratchFolder dir_;
};

TEST_F(DailyCounterTest, EachNumberHasItsFormAndLength) {
  platform::SetClockForTests(At(2026, 3, 5));
  const struct {
    DailyNumber number;
    const char* prefix;
    const char* first;
  } cases[] = {
      {kFamilyNumber, "", "2026030500001"},       // 13
      {kHandoverNumber, "", "20260305000001"},    // 14
      {kStaffCardNumber, "", "20260305000001"},   // 14
      {kCardNumber, "02", "022026030500001"},     // 15
      {kAttendanceNumber, "", "20260305000001"},  // 14
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number.counter.section);
    EXPECT_EQ(DailyCounter(c.number, c.prefix), c.first);
    // The stored counter is the tail of the number, cut to its width: 00001 for the family number,
    // 000001 for the handover number.
    EXPECT_EQ(Ini(c.number.counter.section, c.number.counter.key), QString(c.first).right(c.number.counter.width));
    EXPECT_EQ(Ini(c.number.day.section, c.number.day.key), "5");
  }
}

TEST_F(DailyCounterTest, CountsWithinADayAndRestartsWhenTheDayOfTheMonthChanges) {
  // The order matters, as each step goes on from the file the one before left. Only the day of the
  // month is stored, so 6 April finds the 6 of March and continues with 00002; the month in the
  // number keeps it distinct.
  const struct {
    QDateTime at;
    const char* prefix;
    const char* number;
  } steps[] = {
      {At(2026, 3, 5, 8), "02", "022026030500001"},   // the first of the day
      {At(2026, 3, 5, 12), "01", "012026030500002"},  // the staff cards share the counter
      {At(2026, 3, 5, 23, 59), "02", "022026030500003"},
      {At(2026, 3, 6, 0, 0), "02", "022026030600001"},  // after midnight
      {At(2026, 4, 6, 9), "02", "022026040600002"},     // the same day a month later goes on
      {At(2026, 4, 7, 9), "01", "012026040700001"},
  };
  for (const auto& s : steps) {
    platform::SetClockForTests(s.at);
    EXPECT_EQ(DailyCounter(kCardNumber, s.prefix), s.number) << s.at.toString().toStdString();
  }
}

TEST_F(DailyCounterTest, CounterOutgrowsItsPadding) {
  platform::SetClockForTests(At(2026, 3, 5));
  // The stored day equals the clock's, so counting goes on instead of restarting. The width is a
  // minimum: 99999 becomes 100000 and the number grows from 13 to 14 digits.
  dir_.write("Quorbel.ini", "[SETION1]\nFamiNo=99999\nFamiDay=5\n[SETION2]\nConnHisNo=999999\nConnHisDay=5\n");
  EXPECT_EQ(DailyCounter(kFamilyNumber), "20260305100000");
  EXPECT_EQ(DailyCounter(kFamilyNumber), "20260305100001");
  EXPECT_EQ(DailyCounter(kHandoverNumber), "202603051000000");
  EXPECT_EQ(Ini("SETION1", "FamiNo"), "100001");
}

TEST_F(DailyCounterTest, UnwritableFileIsLoggedAndTheNumberStillGiven) {
  platform::SetClockForTests(At(2026, 3, 5));
  ASSERT_TRUE(QDir(dir_.path()).mkdir("Quorbel.ini"));  // no file can take its place
  QStringList diagnostics;
  platform::SetDiagSink([&](int level, const QString& text) {
    if (level == 2) diagnostics << text;
  });
  EXPECT_EQ(DailyCounter(kHandoverNumber), "20260305000001");
  // The sink refers to the local list, so it is taken off before that list goes out of scope.
  platform::SetDiagSink({});
  ASSERT_EQ(diagnostics.size(), 2);  // the counter and the day
  EXPECT_TRUE(diagnostics[0].contains("ConnHisNo")) << diagnostics[0].toStdString();
}

// Real crashes: a child process taking handover numbers is killed at random points, again and again. However
// the kill falls, no number handed out that day is ever handed out again.
TEST_F(DailyCounterTest, NumbersSurviveKillsAtAnyPoint) {
  platform::SetClockForTests(At(2026, 3, 5));
  // The stored day differs from the clock's, so the first call has to restart the counter, and
  // kills can fall into that step too.
  ASSERT_TRUE(config::Write(config::kConnHisDay, 4, dir_.file("Quorbel.ini")));  // yesterday's counter
  ASSERT_TRUE(config::Write(config::kConnHisNo, 77, dir_.file("Quorbel.ini")));
  QSet<QString> handedOut;
  // The fixed seed repeats the same delays, though where a kill lands still depends on scheduling.
  std::mt19937 random(12345);
  for (int run = 0; run < 200; ++run) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(pipeFds[0]);
      for (;;) {
        // A number enters the pipe only after DailyCounter has returned, so what the parent reads
        // was really handed out. The child leaves this loop only by _exit or the kill and never
        // runs the fixture's clean-up.
        const QByteArray number = DailyCounter(kHandoverNumber).toLatin1() + '\n';
        if (write(pipeFds[1], number.constData(), size_t(number.size())) != number.size()) _exit(1);
      }
    }
    // With its own write end open the parent would never see the end of the pipe, and the read
    // loop below would hang.
    close(pipeFds[1]);
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
    kill(child, SIGKILL);
    int status = 0;
    // Once the child is gone, nothing more can change the file or the pipe. What it wrote waits in
    // the pipe, and a child that fills the pipe simply blocks until the kill.
    waitpid(child, &status, 0);
    QByteArray out;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, n);
    close(pipeFds[0]);
    for (const QByteArray& line : out.split('\n')) {
      if (line.size() != 14) continue;  // the last line may be cut by the kill
      EXPECT_FALSE(handedOut.contains(QString::fromLatin1(line))) << line.constData() << " in run " << run;
      handedOut.insert(QString::fromLatin1(line));
    }
  }
  // Had every kill come before the first number, the loop would have compared nothing and still
  // passed.
  EXPECT_FALSE(handedOut.isEmpty());  // numbers were handed out between the kills
}

}  // namespace
