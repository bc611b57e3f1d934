#pragma once
// The update server's answer to the version query, and which of its file names may be installed.
//
// The answer is "#"-separated multi-byte text, every byte of a field kept as it stands (no trimming):
//   <ignored>#<version>#<count>#<base address>#<name>#<name>...[#]
// The count is read from its start as a decimal whole number (blanks skipped, a sign, digits); it only sets the
// progress step. The names are walked from the left up to the first empty one.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct UpdateAnswer {
  std::string version;
  int step = 0;      // 100 / count, cut toward zero; 0 for a count past the integer range
  std::string base;  // a file's address is base + name
  std::vector<std::string> names;
};

// Nothing for a malformed answer: fewer than four "#", a count that reads as 0, or a version that no profile
// value can hold (a line break, a zero byte, more than 259 bytes), which would be offered again at every start.
std::optional<UpdateAnswer> ParseUpdateAnswer(std::string_view text);

// True for a name that must not be installed: an absolute path (a leading "/" or "\", a drive letter) or one
// holding a step up ("..") between separators, both "/" and "\" counting as separators.
bool IsRefusedName(std::string_view name);

// The name as a path below the program folder: "\" becomes "/".
std::string LocalName(std::string_view name);
