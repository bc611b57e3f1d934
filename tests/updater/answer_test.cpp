// The version answer as the server sends it: which answers count, the step they give, the names fetched.
#include <gtest/gtest.h>

#include "updater/UpdateAnswer.h"

namespace {

// One answer text and what parsing must make of it. For a malformed text the other fields are not
// compared.
struct AnswerCase {
  std::string text;
  bool malformed;
  std::string version;
  int step;
  std::vector<std::string> names;
};

TEST(UpdateAnswer, IsParsedFieldByField) {
  // Holds the four "#" that a well-formed answer needs, so the rows built on it differ only in the
  // list of names that follows.
  const std::string base = "#2.1#3#http://h/u/#";
  // An empty name ends the list: "a##b" gives only "a", and a rest of "#a" gives none. The last
  // name counts with or without a closing "#", and keeps a line end that follows it.
  const AnswerCase cases[] = {
      {"Error", true, "", 0, {}},
      {"x#2.1#3#", true, "", 0, {}},  // three "#"
      {"x#2.1##http://h/#a", true, "", 0, {}},
      {"x#2.1#abc#http://h/#a", true, "", 0, {}},
      {"x#2.1#0#http://h/#a", true, "", 0, {}},
      {"x#2.1# +3#http://h/#a", false, "2.1", 33, {"a"}},
      {"x#2.1#-3#http://h/#a", false, "2.1", -33, {"a"}},
      {"x#2.1#150#http://h/#a", false, "2.1", 0, {"a"}},
      {"x#2.1#4294967296#http://h/#a", false, "2.1", 0, {"a"}},  // past the integer range
      {"x#2.1#3x#http://h/#a", false, "2.1", 33, {"a"}},
      {"x" + base, false, "2.1", 33, {}},  // an empty rest
      {"x" + base + "a#b#c#", false, "2.1", 33, {"a", "b", "c"}},
      {"x" + base + "a#b#c", false, "2.1", 33, {"a", "b", "c"}},
      {"x" + base + "a##b", false, "2.1", 33, {"a"}},
      {"x" + base + "#a", false, "2.1", 33, {}},
      {"x" + base + "a#b\r\n", false, "2.1", 33, {"a", "b\r\n"}},
      {"x# 2.1 #3#http://h/#a", false, " 2.1 ", 33, {"a"}},  // fields are not trimmed
      {"x#2.1\r\n#3#http://h/#a", true, "", 0, {}},          // no profile value could hold the version
      {"x#" + std::string(260, 'v') + "#3#http://h/#a", true, "", 0, {}},
  };
  for (const AnswerCase& c : cases) {
    const auto answer = ParseUpdateAnswer(c.text);
    ASSERT_EQ(!answer, c.malformed) << c.text;
    if (!answer) continue;
    EXPECT_EQ(answer->version, c.version) << c.text;
    EXPECT_EQ(answer->step, c.step) << c.text;
    EXPECT_EQ(answer->base, "http://h/" + std::string(c.text.find("/u/") != std::string::npos ? "u/" : "")) << c.text;
    EXPECT_EQ(answer->names, c.names) << c.text;
  }
}

TEST(UpdateAnswer, RefusesNamesOutsideTheProgramFolder) {
  // A name is refused for a leading slash or backslash, a drive letter, or ".." as a whole path
  // part. Two dots inside a longer part, as in "..x" or "a..b/c", are allowed.
  const std::pair<std::string, bool> cases[] = {
      {"/x", true},     {"\\x", true},      {"C:x", true},  {"c:\\x", true},   {"../x", true},
      {"a/../x", true}, {"a\\..\\x", true}, {"..", true},   {"a/..", true},    {"sub\\x", false},
      {"sub/x", false}, {"x", false},       {"..x", false}, {"a..b/c", false}, {"./x", false},
  };
  for (const auto& [name, refused] : cases) EXPECT_EQ(IsRefusedName(name), refused) << name;
  EXPECT_EQ(LocalName("sub\\x"), "sub/x");
}

}  // namespace
