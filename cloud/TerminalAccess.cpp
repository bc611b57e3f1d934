#include "cloud/TerminalAccess.h"

#include <arpa/inet.h>

#include <QRegularExpression>
#include <QStringList>

#include "core/StationSettings.h"
#include "core/SuperLog.h"

namespace terminalaccess {
namespace {

// Zero bits is a case of its own because shifting a 32-bit value by 32 is undefined. 12 bits give
// 0xFFF00000.
constexpr uint32_t MaskOf(int bits) { return bits == 0 ? 0 : ~uint32_t(0) << (32 - bits); }

// Loopback, link-local and the private ranges: the networks a kindergarten's terminals stand on.
constexpr struct {
  const char* network;
  int bits;
} kLocalRanges[] = {{"127.0.0.0", 8}, {"169.254.0.0", 16}, {"10.0.0.0", 8}, {"172.16.0.0", 12}, {"192.168.0.0", 16}};

bool ParseAddress(const QString& text, uint32_t& hostOrder) {
  in_addr address{};
  if (::inet_pton(AF_INET, text.toLatin1().constData(), &address) != 1) return false;
  hostOrder = ntohl(address.s_addr);
  return true;
}

}  // namespace

AllowList AllowList::Parse(const QString& text) {
  AllowList list;
  static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
  for (const QString& entry : text.split(separators, Qt::SkipEmptyParts)) {
    const QStringList parts = entry.split('/');
    uint32_t network = 0;
    bool bitsOk = parts.size() == 1;
    const int bits = parts.size() == 2 ? parts[1].toInt(&bitsOk) : 32;
    if (parts.size() > 2 || !bitsOk || bits < 0 || bits > 32 || !ParseAddress(parts[0], network)) {
      SuperLog::Write(2, QStringLiteral("Station.ini [Terminals] Allow: 无法识别的地址“%1”，已忽略。").arg(entry));
      continue;
    }
    list.ranges_.push_back({network & MaskOf(bits), MaskOf(bits)});
  }
  if (list.ranges_.empty())
    for (const auto& range : kLocalRanges) {
      uint32_t network = 0;
      ParseAddress(QString::fromLatin1(range.network), network);
      list.ranges_.push_back({network, MaskOf(range.bits)});
    }
  return list;
}

bool AllowList::Allows(in_addr address) const {
  const uint32_t host = ntohl(address.s_addr);
  for (const Range& range : ranges_)
    if ((host & range.mask) == range.network) return true;
  return false;
}

TerminalSettings TerminalSettings::Read() {
  TerminalSettings settings;
  settings.maxConnections = std::max(1, station_settings::Read(station_settings::kTerminalsMaxConnections));
  settings.maxPerHost = std::max(1, station_settings::Read(station_settings::kTerminalsMaxPerHost));
  settings.registerTimeout =
      std::chrono::seconds(std::max(1, station_settings::Read(station_settings::kTerminalsRegisterTimeout)));
  settings.discoveryPerSecond = std::max(1, station_settings::Read(station_settings::kTerminalsDiscoveryPerSecond));
  settings.allow = AllowList::Parse(station_settings::Read(station_settings::kTerminalsAllow));
  return settings;
}

void RateLimit::Window::Roll(std::chrono::steady_clock::time_point now) {
  using namespace std::chrono_literals;
  if (count == 0 || now - start >= 1s) *this = {now, 0};
}

bool RateLimit::Take(in_addr source, std::chrono::steady_clock::time_point now) {
  using namespace std::chrono_literals;
  constexpr size_t kForgetAbove = 4096;
  if (windows_.size() > kForgetAbove)
    std::erase_if(windows_, [now](const auto& each) { return now - each.second.start >= 1s; });
  Window& window = windows_[source.s_addr];
  window.Roll(now);
  all_.Roll(now);
  // Only what is let through counts against the limits.
  if (window.count >= perSource_ || all_.count >= total_) return false;
  ++window.count;
  ++all_.count;
  return true;
}

QString AddressText(in_addr address) {
  char text[INET_ADDRSTRLEN] = {};
  return ::inet_ntop(AF_INET, &address, text, sizeof text) ? QString::fromLatin1(text) : QString();
}

}  // namespace terminalaccess
