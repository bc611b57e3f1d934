/*
 * Splits the server's answer into fields and judges the file names in it. ParseUpdateAnswer finds
 * the first four separators, refuses what cannot be used and then collects the names as listed. It
 * does not filter them, so a caller must ask IsRefusedName before turning a name into a path with
 * LocalName.
 */
#include "updater/UpdateAnswer.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include "platform/profile.h"

namespace {

// The leading whole number of `field` as the C library reads one, and whether it fits an int.
long long ReadCount(std::string_view field, bool* fits) {
  size_t at = 0;
  while (at < field.size() && std::isspace(static_cast<unsigned char>(field[at]))) ++at;
  bool negative = false;
  if (at < field.size() && (field[at] == '+' || field[at] == '-')) negative = field[at++] == '-';
  long long value = 0;
  *fits = true;
  for (; at < field.size() && std::isdigit(static_cast<unsigned char>(field[at])); ++at) {
    // Once past INT_MAX the value grows no further, so it cannot overflow long long.
    if (value > INT_MAX) {
      *fits = false;  // keep reading, so that "0000…" stays 0 and a long number stays non-zero
      continue;
    }
    value = value * 10 + (field[at] - '0');
  }
  // -2147483648 still fits an int, while 2147483648 does not.
  if (value > INT_MAX + (negative ? 1LL : 0LL)) *fits = false;
  return negative ? -value : value;
}

bool ProfileCanHold(std::string_view value) {
  // The explicit length 3 makes the zero byte one of the characters searched for.
  return value.size() < size_t(platform::kProfileBufferSize) &&
         value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

}  // namespace

std::optional<UpdateAnswer> ParseUpdateAnswer(std::string_view text) {
  size_t marks[4];
  size_t from = 0;
  for (size_t& mark : marks) {
    mark = text.find('#', from);
    if (mark == std::string_view::npos) return std::nullopt;
    from = mark + 1;
  }
  // Field i lies between marks i-1 and i: in "x#2.1#3#b/#n" the marks are 1, 5, 7 and 10, so field
  // 2 is the "3" at 6.
  const auto field = [&](int i) { return text.substr(marks[i - 1] + 1, marks[i] - marks[i - 1] - 1); };
  bool fits = true;
  const long long count = ReadCount(field(2), &fits);
  // A zero count has to be turned away before the division below.
  if (count == 0 || !ProfileCanHold(field(1))) return std::nullopt;
  UpdateAnswer answer;
  answer.version = std::string(field(1));
  answer.step = fits ? int(100 / count) : 0;
  answer.base = std::string(field(3));
  std::string_view rest = text.substr(marks[3] + 1);
  while (!rest.empty()) {
    const size_t end = rest.find('#');
    const std::string_view name = rest.substr(0, end);
    if (name.empty()) break;
    answer.names.emplace_back(name);
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return answer;
}

bool IsRefusedName(std::string_view name) {
  if (name.empty() || name[0] == '/' || name[0] == '\\') return true;
  if (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':') return true;
  // The parts are compared whole, so "a\..\b" is refused while "a..b" passes.
  for (size_t at = 0; at <= name.size();) {
    const size_t end = std::min(name.find_first_of("/\\", at), name.size());
    if (name.substr(at, end - at) == "..") return true;
    at = end + 1;
  }
  return false;
}

std::string LocalName(std::string_view name) {
  std::string local(name);
  for (char& c : local)
    if (c == '\\') c = '/';
  return local;
}
