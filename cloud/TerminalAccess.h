#pragma once
// Who may be a class terminal, and who is told where the station is: [Terminals] of "Station.ini", with the
// limits of the terminal service. A station stands on a kindergarten's network for years, so neither service
// trusts every host that can reach it, and neither lets one host take all of it.
#include <netinet/in.h>

#include <QString>
#include <chrono>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace terminalaccess {

// Addresses and prefixes, as "192.168.0.0/16, 10.1.2.3" (entries separated by ',', ';' or blanks).
class AllowList {
 public:
  // A malformed entry is logged at level 2 and ignored; the rest are used. A text without a valid entry (as
  // installed: empty) allows loopback, link-local and the private ranges.
  static AllowList Parse(const QString& text);
  bool Allows(in_addr address) const;

 private:
  struct Range {
    uint32_t network, mask;  // host byte order
  };
  std::vector<Range> ranges_;
};

struct TerminalSettings {
  int maxConnections = 256;                          // terminals connected at once
  int maxPerHost = 16;                               // of them from one source address
  std::chrono::milliseconds registerTimeout{30000};  // for a connection's first frame
  int discoveryPerSecond = 100;                      // discovery answers a second, to all hosts together
  AllowList allow = AllowList::Parse(QString());
  static TerminalSettings Read();  // from "Station.ini"
};

// At most `perSource` events a second from one source address, and `total` from all of them together; more
// are refused. The table forgets a source after a quiet second, so a flood of forged sources cannot grow it
// without end.
class RateLimit {
 public:
  RateLimit(int perSource, int total) : perSource_(perSource), total_(total) {}
  bool Take(in_addr source, std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

 private:
  struct Window {
    std::chrono::steady_clock::time_point start;
    int count = 0;
    void Roll(std::chrono::steady_clock::time_point now);  // a new second begins with no events
  };
  int perSource_, total_;
  Window all_;
  std::unordered_map<uint32_t, Window> windows_;
};

QString AddressText(in_addr address);

}  // namespace terminalaccess
