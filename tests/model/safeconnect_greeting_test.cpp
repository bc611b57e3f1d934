// The greeting of the time of day and the relay masks of a class, without the dialog.
#include <gtest/gtest.h>

#include "station/HandoverGreeting.h"

namespace {

// PickUp names the person who has come, while DropOff and Hello leave that name out. Hello also
// differs in the student's name, which stands without "同学".
enum class Kind { PickUp, DropOff, Hello };

struct GreetingCase {
  int hour;
  int minute;
  Kind kind;
};

class Greeting : public testing::TestWithParam<GreetingCase> {};

TEST_P(Greeting, FollowsTheTimeOfDay) {
  const GreetingCase& c = GetParam();
  // The 30 seconds show that the limits count in whole minutes: 13:30:30 is still DropOff, and
  // 13:31:30 is Hello.
  const HandoverGreetingText g =
      HandoverGreeting(QTime(c.hour, c.minute, 30), QStringLiteral("王小丫"), QStringLiteral("爸爸"));
  switch (c.kind) {
    case Kind::PickUp:
      EXPECT_EQ(g.spokenText, QStringLiteral("王小丫小朋友，爸爸来接你。"));
      EXPECT_EQ(g.studentName, QStringLiteral("王小丫同学"));
      EXPECT_EQ(g.ledText, QStringLiteral("王小丫同学"));
      break;
    case Kind::DropOff:
      EXPECT_EQ(g.spokenText, QStringLiteral("王小丫小朋友来上学。"));
      EXPECT_EQ(g.studentName, QStringLiteral("王小丫同学"));
      EXPECT_EQ(g.ledText, QStringLiteral("王小丫同学"));
      break;
    case Kind::Hello:
      EXPECT_EQ(g.spokenText, QStringLiteral("您好王小丫小朋友"));
      EXPECT_EQ(g.studentName, QStringLiteral("王小丫"));
      EXPECT_EQ(g.ledText, QStringLiteral("您好王小丫小朋友"));
      break;
  }
}

// The rows stand on both sides of the changes: 9:59 is DropOff and 10:00 Hello, 10:59 Hello and
// 11:00 PickUp, 12:59 PickUp and 13:00 DropOff, 15:59 Hello and 16:00 PickUp. 0:00 and 23:59 are
// the ends of the day.
INSTANTIATE_TEST_SUITE_P(Boundaries, Greeting,
                         testing::Values(GreetingCase{9, 59, Kind::DropOff}, GreetingCase{10, 0, Kind::Hello},
                                         GreetingCase{10, 59, Kind::Hello}, GreetingCase{11, 0, Kind::PickUp},
                                         GreetingCase{12, 59, Kind::PickUp}, GreetingCase{13, 0, Kind::DropOff},
                                         GreetingCase{13, 30, Kind::DropOff}, GreetingCase{13, 31, Kind::Hello},
                                         GreetingCase{14, 30, Kind::DropOff}, GreetingCase{14, 31, Kind::Hello},
                                         GreetingCase{15, 59, Kind::Hello}, GreetingCase{16, 0, Kind::PickUp},
                                         GreetingCase{23, 59, Kind::PickUp}, GreetingCase{0, 0, Kind::DropOff}),
                         [](const testing::TestParamInfo<GreetingCase>& info) {
                           // Test names may hold only letters, digits and underscores and must
                           // differ, so 9:59 becomes "At0959". Without the padding 1:11 and 11:1
                           // would share a name.
                           return QStringLiteral("At%1%2")
                               .arg(info.param.hour, 2, 10, QLatin1Char('0'))
                               .arg(info.param.minute, 2, 10, QLatin1Char('0'))
                               .toStdString();
                         });

TEST(ClassRelayMask, OneMaskPerMatchingChannelInChannelOrder) {
  std::array<QString, 16> classNumbers;
  classNumbers.fill(QStringLiteral("0"));
  classNumbers[2] = classNumbers[6] = QStringLiteral("0101");
  classNumbers[15] = QStringLiteral("0302");
  classNumbers[0] = QStringLiteral("01010");  // exact comparison only
  // The mask of a channel is 1 shifted by its index: 2 gives 0x0004, 6 gives 0x0040 and 15 gives
  // 0x8000. A class on two channels gets two masks, not one combined value.
  EXPECT_EQ(ClassRelayMask(QStringLiteral("0101"), classNumbers), (std::vector<int>{0x0004, 0x0040}));
  EXPECT_EQ(ClassRelayMask(QStringLiteral("0302"), classNumbers), (std::vector<int>{0x8000}));
  EXPECT_TRUE(ClassRelayMask(QStringLiteral("0102"), classNumbers).empty());
}

}  // namespace
