// A datagram to the discovery responder, and an answer as a terminal reads it.
#include "cloud/TerminalProtocol.h"
#include "tests/fuzz/fuzz_main.h"

void FuzzOne(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  terminalprotocol::IsDiscoveryRequest(bytes, std::min<size_t>(size, terminalprotocol::kMaxDiscoveryDatagram));
  terminalprotocol::ParseDiscoveryAnswer(QByteArray(bytes, qsizetype(size)));
}
