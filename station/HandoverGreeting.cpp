/*
 * Turns a clock time into the three texts of a greeting and a class code into relay bit masks,
 * both from the arguments alone.
 */
#include "station/HandoverGreeting.h"

HandoverGreetingText HandoverGreeting(const QTime& localTime, const QString& childName, const QString& parentTitle) {
  const int h = localTime.hour();
  const int m = localTime.minute();
  const QString pupil = childName + QStringLiteral("同学");
  if (h == 11 || h == 12 || h >= 16)
    return {childName + QStringLiteral("小朋友，") + parentTitle + QStringLiteral("来接你。"), pupil, pupil};
  if (h <= 9 || ((h == 13 || h == 14) && m <= 30)) return {childName + QStringLiteral("小朋友来上学。"), pupil, pupil};
  const QString hello = QStringLiteral("您好") + childName + QStringLiteral("小朋友");
  return {hello, childName, hello};
}

std::vector<int> ClassRelayMask(const QString& classCode, const std::array<QString, 16>& classNumbers) {
  std::vector<int> masks;
  // Channel 3 gives 1 << 2 = 4; a class on several channels gets one mask for each, not a combined
  // one.
  for (int channel = 1; channel <= int(classNumbers.size()); ++channel)
    if (classNumbers[channel - 1] == classCode) masks.push_back(1 << (channel - 1));
  return masks;
}
