#pragma once
// What a handover says and which relays it switches, apart from any window: the greeting of the time of day and
// the relay masks of the child's class.
#include <QString>
#include <QTime>
#include <array>
#include <vector>

struct HandoverGreetingText {
  QString spokenText;
  QString studentName;  // the child's name as the records carry it: with "同学", or as it was after "您好"
  QString ledText;
};

// Pick-up at 11 and 12 o'clock and from 16 o'clock on; drop-off up to 9 o'clock and at 13 and 14 o'clock up to
// half past; "您好" at every other time (10, 13:31 to 13:59, 14:31 to 15:59).
HandoverGreetingText HandoverGreeting(const QTime& localTime, const QString& childName, const QString& parentTitle);

// The SetMultCoil masks (1 << (n - 1)) of every relay channel n, 1 to 16 in order, whose class number is exactly
// the class code; none when no channel has it.
std::vector<int> ClassRelayMask(const QString& classCode, const std::array<QString, 16>& classNumbers);
