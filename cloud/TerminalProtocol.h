#pragma once
// The bytes the station and the class terminals exchange, without any socket: the frames a terminal sends to
// register for its class, and the discovery request and answer by which it finds the station.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace terminalprotocol {

// The ports of the two services, as the station names them.
inline constexpr char kTerminalServicePort[] = "5678";
inline constexpr char kDiscoveryPort[] = "9766";

// A frame is STX, one character the station ignores, the terminal's name, ":", a value, ETX.
inline constexpr char kStx = '\x02';
inline constexpr char kEtx = '\x03';

// The name that the frames of one read register: the name of its last complete frame, or nothing when the
// read changes nothing (no ETX, or 3 characters or fewer). Nothing is carried over from one read to the next.
std::optional<QString> NameFromFrames(QString text);

// One frame registering `name`, as a terminal sends it (the terminal side of the protocol).
QByteArray TerminalFrame(const QString& name, const QString& value = QStringLiteral("1"));

inline constexpr char kDiscoveryRequest[] = "REQUEST FOR IP ADDRESS AND SERVERPORT";
inline constexpr int kDiscoveryAnswerSize = 1024;
// The longest datagram the responder reads; a longer one is no request.
inline constexpr int kMaxDiscoveryDatagram = 512;

// True when the datagram, up to its first zero byte, is exactly the request.
bool IsDiscoveryRequest(const char* data, size_t size);

// The 1024-byte answer "address:port" followed by zero bytes (at least one).
QByteArray DiscoveryAnswer(const QString& address, uint16_t terminalServicePort);

// The address and port an answer carries; nothing when the answer is not of that form.
struct StationAddress {
  QString address;  // may be empty: the station did not know its own address
  uint16_t port = 0;
};
std::optional<StationAddress> ParseDiscoveryAnswer(const QByteArray& answer);

}  // namespace terminalprotocol
