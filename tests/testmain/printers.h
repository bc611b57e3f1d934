#pragma once
// How the tests' values appear in GoogleTest's messages and names. The build puts this header in front of every
// test source (tests/CMakeLists.txt), so that every file of a test binary prints a value the same way: a printer
// seen by some files and not by others would leave it to the linker which of the two a message gets.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cctype>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>

// Texts as their UTF-8 in quotes; bytes the same way, with what is not printable ASCII as \xNN, the first 256 of
// them (a photograph's bytes would bury the message) and their number.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QByteArray& bytes, std::ostream* os) {
  static const char kHex[] = "0123456789ABCDEF";
  constexpr qsizetype kShown = 256;
  *os << '"';
  for (const char c : bytes.first(std::min(bytes.size(), kShown))) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F && c != '"' && c != '\\') {
      *os << c;
    } else {
      *os << "\\x" << kHex[u >> 4] << kHex[u & 0xF];
    }
  }
  *os << '"';
  if (bytes.size() > kShown) *os << "... (" << bytes.size() << " bytes)";
}

// A scoped enum as its number, as GoogleTest prints a plain one, not as the raw bytes it falls back to. It is
// found for the enums of the global namespace, of the namespaces named below and of a test file's own unnamed
// namespace.
template <class E>
  requires(std::is_enum_v<E> && !std::is_convertible_v<E, std::underlying_type_t<E>>)
void PrintTo(const E& value, std::ostream* os) {
  *os << +static_cast<std::underlying_type_t<E>>(value);
}
namespace platform {
using ::PrintTo;
}
namespace platform::xls {
using ::PrintTo;
}
namespace devices::cardsim {
using ::PrintTo;
}
namespace {
using ::PrintTo;
}

namespace testsupport {

// A test name of a parameter's text: ASCII letters and digits kept, other ASCII characters as '_', the rest left
// out; "empty" for nothing left. GoogleTest refuses a name that comes twice, so a clash shows at once.
inline std::string ParamName(std::string_view text) {
  std::string name;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80) continue;
    name += std::isalnum(u) ? c : '_';
  }
  return name.empty() ? std::string("empty") : name;
}

}  // namespace testsupport
