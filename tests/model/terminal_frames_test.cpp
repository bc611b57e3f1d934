// How the frames of a terminal's reads set the name it is registered under.
#include <gtest/gtest.h>

#include <QString>
#include <ostream>
#include <string>
#include <vector>

#include "cloud/TerminalProtocol.h"
#include "tests/testmain/printers.h"

namespace {

// Drives terminalprotocol::NameFromFrames through a table of reads. Each case runs NameAfterReads,
// which starts from "before" and feeds the reads in order, and compares the last name set with
// expectedName. Expecting "before" means no read set a name, while expecting "" means a read set
// the empty one.
struct FramesCase {
  const char* what;
  std::vector<QString> reads;  // one entry per read of the receive thread
  QString expectedName;        // starting from the name "before"
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FramesCase.
void PrintTo(const FramesCase& c, std::ostream* os) { *os << c.what; }

// Each read is parsed alone, with no text carried over to the next. An empty optional keeps the
// name; an optional holding an empty string replaces it.
QString NameAfterReads(const std::vector<QString>& reads) {
  QString name = QStringLiteral("before");
  for (const QString& read : reads)
    if (std::optional<QString> set = terminalprotocol::NameFromFrames(read)) name = *set;
  return name;
}

// Kept apart from the text because a hex escape takes every hex digit after it: "\x03ab" would be
// one escape, not ETX and "ab".
const QString S = QStringLiteral("\x02");
const QString E = QStringLiteral("\x03");

class TerminalFrames : public testing::TestWithParam<FramesCase> {};

TEST_P(TerminalFrames, SetTheRegisteredName) {
  EXPECT_EQ(NameAfterReads(GetParam().reads), GetParam().expectedName) << GetParam().what;
}

// The split cases show the fixed offset: "0101:1" loses its first two characters, leaving "01:1"
// and so the name "01". Test names must be unique, so each case needs its own text.
INSTANTIATE_TEST_SUITE_P(
    Reads, TerminalFrames,
    testing::Values(FramesCase{"one frame", {S + "R0101:1" + E}, "0101"},
                    FramesCase{"any character after STX", {S + ":0101:1" + E}, "0101"},
                    FramesCase{"value with further colons", {S + "x0101:a:b:c" + E}, "0101"},
                    FramesCase{"two frames in one read", {S + "R0101:1" + E + S + "R0202:1" + E}, "0202"},
                    FramesCase{"no colon gives the empty name", {S + "R0101" + E}, ""},
                    FramesCase{"no ETX changes nothing", {S + "R0101:1"}, "before"},
                    FramesCase{"no ETX after an earlier frame", {S + "R0101:1" + E, S + "R0202:1"}, "0101"},
                    FramesCase{
                        "split frame: the second part is read from its third character", {S + "R", "0101:1" + E}, "01"},
                    FramesCase{"split frame: a long first part is dropped", {S + "R0101", ":1" + E + "ab"}, ""},
                    FramesCase{"text before STX is skipped", {"noise" + S + "R0101:1" + E}, "0101"},
                    FramesCase{"three characters are ignored", {S + "R" + E}, "before"},
                    FramesCase{"fewer characters are ignored", {"ab"}, "before"},
                    FramesCase{"empty read", {""}, "before"},
                    FramesCase{"a short remainder after a frame is dropped", {S + "R0101:1" + E + "xyz"}, "0101"},
                    FramesCase{"ETX right after STX gives the empty name", {S + E + "abc"}, ""}),
    [](const testing::TestParamInfo<FramesCase>& info) { return testsupport::ParamName(info.param.what); });

// Latin-1 turns each byte into one character, so the control bytes survive the round trip.
TEST(TerminalFrameBytes, RegisterTheName) {
  const QByteArray frame = terminalprotocol::TerminalFrame(QStringLiteral("0101"));
  EXPECT_EQ(terminalprotocol::NameFromFrames(QString::fromLatin1(frame)), QStringLiteral("0101"));
}

}  // namespace
