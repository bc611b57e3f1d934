#include "platform/codepage.h"

#include <iconv.h>

#include <QList>
#include <algorithm>
#include <atomic>
#include <cerrno>

#include "platform/diag.h"

namespace platform {
namespace {

std::atomic_bool g_reportedUnmappable{false};

void ReportUnmappableOnce() {
  if (!g_reportedUnmappable.exchange(true))
    Diag(1, QStringLiteral("code page 936 cannot hold some characters; they were written as '?'"));
}

// One conversion, replacing what cannot be converted: each bad input unit of `unit` bytes becomes `bad`.
std::string Convert(const char* to, const char* from, std::string_view in, size_t unit, std::string_view bad) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  std::string out;
  out.reserve(in.size() * 2 + 8);
  char buffer[4096];
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  while (srcLeft > 0) {
    char* dst = buffer;
    size_t dstLeft = sizeof buffer;
    size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    out.append(buffer, dst - buffer);
    if (r == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      // EILSEQ or an incomplete sequence at the end: skip one unit and mark it.
      size_t skip = std::min(unit, srcLeft);
      src += skip;
      srcLeft -= skip;
      out.append(bad);
      ReportUnmappableOnce();
    }
  }
  iconv_close(cd);
  return out;
}

}  // namespace

std::string ToAnsi(const QString& text) {
  if (text.isEmpty()) return {};
  // UTF-32 input so that one unconvertible character is exactly one unit, surrogate pairs included.
  const QList<uint> ucs4 = text.toUcs4();
  std::string_view in(reinterpret_cast<const char*>(ucs4.constData()), ucs4.size() * sizeof(uint));
  return Convert("GBK", "UTF-32LE", in, 4, "?");
}

QString FromAnsi(std::string_view bytes) {
  if (bytes.empty()) return {};
  const std::string utf8 = Convert("UTF-8", "GBK", bytes, 1, "?");
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace platform
