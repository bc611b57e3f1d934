/*
 * Checks that the numbers from DailyCounter are a prefix, the date as yyyymmdd and a zero-padded
 * count kept in "Quorbel.ini" with the day of the month it belongs to. A test sets the clock
 * before it asks for a number, because the date part and the restart both follow that clock. The
 * fixture's scratch folder carries the count from one call to the next and is new for the next
 * test.
 */
#include <gtest/gtest.h>

#include <QDir>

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
  // The five kinds run against one file, so a first number ending in 1 also shows that no kind
  // uses up another's count.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number.counter.section);
    EXPECT_EQ(DailyCounter(c.number, c.prefix), c.first);
    // The stored count keeps its zeros, "00001" for a width of 5, while the day is stored without
    // padding.
    EXPECT_EQ(Ini(c.number.counter.section, c.number.counter.key), QString(c.first).right(c.number.counter.width));
    EXPECT_EQ(Ini(c.number.day.section, c.number.day.key), "5");
  }
}

TEST_F(DailyCounterTest, CountsWithinADayAndRestartsWhenTheDayOfTheMonthChanges) {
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
  // The file is kept between steps. Only the day of the month is compared: 6 March to 6 April goes
  // on from 1 to 2.
  for (const auto& s : steps) {
    platform::SetClockForTests(s.at);
    EXPECT_EQ(DailyCounter(kCardNumber, s.prefix), s.number) << s.at.toString().toStdString();
  }
}

TEST_F(DailyCounterTest, CounterOutgrowsItsPadding) {
  platform::SetClockForTests(At(2026, 3, 5));
  // The saved day must equal the clock's 5, or the counts would restart at 1. Then 99999 becomes
  // 100000 and the number grows from 13 to 14 digits instead of wrapping.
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
  // The sink holds a reference to the local list, so it is removed before that list goes out of
  // scope.
  platform::SetDiagSink({});
  ASSERT_EQ(diagnostics.size(), 2);  // the counter and the day
  EXPECT_TRUE(diagnostics[0].contains("ConnHisNo")) << diagnostics[0].toStdString();
}

}  // namespace
