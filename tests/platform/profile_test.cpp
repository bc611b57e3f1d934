/*
 * Runs the reading and writing of ini files against real files in a scratch folder, one new folder
 * for each test. Reads are checked by a table of file contents and expected values, with a
 * separate test for numbers. Writes are mostly checked on the bytes left in the file, because a
 * write has to change its own entry and leave the other lines, the order and the file's
 * permissions as they were. The last test covers the conversion between QString and code page 936,
 * the encoding in which the files hold their text.
 */
#include "platform/profile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <sys/stat.h>
#include <thread>

#include "platform/codepage.h"
#include "platform/diag.h"
#include "tests/testmain/testsupport.h"

using namespace platform;

namespace {

struct ReadCase {
  const char* name;
  // A null array and an empty one differ in Qt: only the null one stands for a missing file.
  QByteArray file;  // null: no file at all
  QString section, key, def;
  QString expected;
};

class ProfileRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ProfileRead, GivesValueOrDefault) {
  testsupport::ScratchFolder dir;
  const ReadCase& c = GetParam();
  if (!c.file.isNull()) dir.write("a.ini", c.file);
  EXPECT_EQ(GetPrivateProfileString(c.section, c.key, c.def, dir.file("a.ini")), c.expected);
}

// The value is 300 characters long, 41 more than a read gives back.
const QByteArray kLong = "[S]\nK=" + QByteArray(300, 'x') + "\n";

// The default "d" differs from every expected value except where the entry cannot be found, so
// "empty_value" shows that a key with nothing after "=" gives an empty text and not the default.
// The names become part of the test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileRead,
    ::testing::Values(ReadCase{"missing_file", QByteArray(), "S", "K", "d", "d"},
                      ReadCase{"missing_section", "[T]\nK=1\n", "S", "K", "d", "d"},
                      ReadCase{"missing_key", "[S]\nJ=1\n", "S", "K", "d", "d"},
                      ReadCase{"found", "[S]\nK=v\n", "S", "K", "d", "v"},
                      ReadCase{"names_without_case", "[setion9]\nvoice = x y \n", "SETION9", "VOICE", "0", "x y"},
                      ReadCase{"key_in_other_section_only", "[A]\nK=a\n[S]\nJ=b\n", "S", "K", "d", "d"},
                      ReadCase{"crlf", "[S]\r\nK=v\r\n", "S", "K", "d", "v"},
                      ReadCase{"empty_value", "[S]\nK=\n", "S", "K", "d", ""},
                      ReadCase{"quoted", "[S]\nK=\"a b\"\n", "S", "K", "d", "a b"},
                      ReadCase{"no_sections", "K=v\n", "S", "K", "d", "d"},
                      ReadCase{"cut_at_259", kLong, "S", "K", "d", QString(259, 'x')},
                      ReadCase{"gbk_text", "[CLASS1]\nCLASSNAME=" + QByteArray("\xB4\xF3\xB0\xE0") + "\n", "CLASS1",
                               "CLASSNAME", "0", QString::fromUtf8("大班")}),
    [](const auto& info) { return std::string(info.param.name); });

// The default is only for an entry or a file that is not there. An entry that exists but does not
// start with a number gives 0, so "word" and "empty" yield 0 and not 9, and "42abc" yields the 42
// in front.
TEST(ProfileInt, ReadsSignedLeadingDigits) {
  testsupport::ScratchFolder dir;
  dir.write("a.ini", "[S]\nneg=-5\npos=+7\nnum=42abc\nword=abc\nempty=\n");
  const QString p = dir.file("a.ini");
  EXPECT_EQ(GetPrivateProfileInt("S", "neg", 9, p), -5);
  EXPECT_EQ(GetPrivateProfileInt("S", "pos", 9, p), 7);
  EXPECT_EQ(GetPrivateProfileInt("S", "num", 9, p), 42);
  EXPECT_EQ(GetPrivateProfileInt("S", "word", 9, p), 0);
  EXPECT_EQ(GetPrivateProfileInt("S", "empty", 9, p), 0);
  EXPECT_EQ(GetPrivateProfileInt("S", "missing", 9, p), 9);
  EXPECT_EQ(GetPrivateProfileInt("S", "neg", 9, dir.file("none.ini")), 9);
}

TEST(ProfileWrite, CreatesFileAndKeepsOtherLines) {
  testsupport::ScratchFolder dir;
  const QString p = dir.file("q.ini");
  ASSERT_TRUE(WritePrivateProfileString("SETION2", "ConnHisNo", "000001", p));
  EXPECT_EQ(GetPrivateProfileString("SETION2", "ConnHisNo", "", p), "000001");

  dir.write("q.ini", "; hand-made\r\n[SETION2]\r\nConnHisNo=000001\r\nConnHisDay=3\r\n\r\n[SETION7]\r\nRATE=2\r\n");
  // Section and key are found without regard to case. The section line keeps its spelling, but the
  // entry is written anew with the caller's, so ConnHisNo becomes connhisno in the bytes expected
  // below. A new key goes after the last entry of its section, before the blank line, and a new
  // section goes at the end after a blank line of its own.
  ASSERT_TRUE(WritePrivateProfileString("setion2", "connhisno", "000002", p));
  ASSERT_TRUE(WritePrivateProfileString("SETION2", "New", "x", p));
  ASSERT_TRUE(WritePrivateProfileString("SETION9", "VOICE", QString::fromUtf8("男声"), p));
  EXPECT_EQ(dir.read("q.ini"),
            "; hand-made\r\n[SETION2]\r\nconnhisno=000002\r\nConnHisDay=3\r\nNew=x\r\n\r\n[SETION7]\r\nRATE=2\r\n"
            "\r\n[SETION9]\r\nVOICE=" + QByteArray::fromStdString(ToAnsi(QString::fromUtf8("男声"))) + "\r\n");
  EXPECT_EQ(GetPrivateProfileString("SETION9", "VOICE", "", p), QString::fromUtf8("男声"));
}

TEST(ProfileWrite, KeepsAPrivateFilePrivate) {
  testsupport::ScratchFolder dir;
  const QString p = dir.file("Station.ini");
  dir.write("Station.ini", "[Platform]\nPassword=x\n");
  // The mode is set before the write because a write that put a new file in place of the old one
  // could bring in the default permissions.
  chmod(p.toLocal8Bit().constData(), 0600);
  ASSERT_TRUE(WritePrivateProfileString("Platform", "Password", "y", p));
  struct stat st {};
  ASSERT_EQ(stat(p.toLocal8Bit().constData(), &st), 0);
  // st_mode also holds the file type, and the mask leaves only the permission bits.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(ProfileWrite, FailureIsReportedNotSilent) {
  testsupport::ScratchFolder dir;
  QList<int> levels;
  SetDiagSink([&](int level, const QString&) { levels << level; });
  EXPECT_FALSE(WritePrivateProfileString("S", "K", "v", dir.file("no/such/folder/a.ini")));
  // The sink holds a reference to the local list, so it is taken out before the list goes out of
  // scope.
  SetDiagSink({});
  EXPECT_EQ(levels, QList<int>{2});
}

// A line break in any of the three texts would start a line that later reads as an entry or a
// section, and a "=" in a key would move the point where the key ends: "User=x" with value "b"
// would read back as User with "x=b". Each such write must fail and leave the file as it was, byte
// for byte.
TEST(ProfileWrite, RefusesTextThatWouldMakeEntriesOfItsOwn) {
  testsupport::ScratchFolder dir;
  const QString p = dir.file("Station.ini");
  const QByteArray before = "[Login]\nUser=a\n[Update]\nServer=s\n";
  dir.write("Station.ini", before);
  const struct {
    const char *section, *key, *value;
  } cases[] = {{"Login", "User", "b\n[Update]\nServer=evil"},
               {"Login", "User", "b\rServer=evil"},
               {"Login", "User=x", "b"},
               {"Login]\n[Update", "Server", "evil"},
               {"Login", "User\nServer", "evil"}};
  for (const auto& c : cases) EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, p)) << c.value;
  EXPECT_EQ(dir.read("Station.ini"), before);
  EXPECT_EQ(GetPrivateProfileString("Update", "Server", "", p), "s");
}

// Both threads change one file, each in its own section. A write that started from contents read
// before the other thread's last change would drop that change, and the lost key would then read
// as -1, which is never written.
TEST(ProfileWrite, TwoWritersLoseNothing) {
  testsupport::ScratchFolder dir;
  const QString p = dir.file("q.ini");
  auto writer = [&](const QString& section) {
    for (int i = 0; i < 50; ++i) WritePrivateProfileString(section, QString("K%1").arg(i), QString::number(i), p);
  };
  std::thread a(writer, "A"), b(writer, "B");
  a.join();
  b.join();
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(GetPrivateProfileInt("A", QString("K%1").arg(i), -1, p), i);
    EXPECT_EQ(GetPrivateProfileInt("B", QString("K%1").arg(i), -1, p), i);
  }
}

TEST(Codepage, RoundTripsAndMarksUnmappable) {
  EXPECT_EQ(ToAnsi(QString::fromUtf8("张三")), std::string("\xD5\xC5\xC8\xFD"));
  EXPECT_EQ(FromAnsi("\xD5\xC5\xC8\xFD"), QString::fromUtf8("张三"));
  // The emoji is two UTF-16 units but one character, so it becomes a single "?".
  EXPECT_EQ(ToAnsi(QString::fromUtf8("a😀b")), "a?b");
  EXPECT_EQ(FromAnsi(std::string("ab\xFF", 3)), "ab?");
  EXPECT_EQ(ToAnsi(QString()), "");
}

}  // namespace
