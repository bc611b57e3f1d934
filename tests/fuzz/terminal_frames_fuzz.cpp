// The frames a terminal sends, as one read of its connection.
#include <string_view>

#include "cloud/TCPSocket.h"
#include "platform/codepage.h"
#include "tests/fuzz/fuzz_main.h"

void FuzzOne(const uint8_t* data, size_t size) {
  static CTCPSocket service;  // never started: the record only takes its lock
  CNewUser user(std::make_shared<TerminalConnection>(-1), &service);
  const size_t read = std::min<size_t>(size, CNewUser::kReceiveBufferSize);
  user.ParseFrames(platform::FromAnsi(std::string_view(reinterpret_cast<const char*>(data), read)));
}
