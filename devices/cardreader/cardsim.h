#pragma once
// The simulated card reader behind the ports that "Station.ini" sets to "simulator". Tests use this API in the
// process; a person uses the card tool, which speaks to the same reader over a local socket (simlink.h) while a
// simulated port is open.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace devices::cardsim {

constexpr int kSectorCount = 16;
constexpr int kBlocksPerSector = 4;
constexpr int kBlockSize = 16;
constexpr int kKeySize = 6;
constexpr int kIdentityBlock = 26;  // block 2 of sector 6

using Block = std::array<uint8_t, kBlockSize>;
using Key = std::array<uint8_t, kKeySize>;

struct Card {
  uint32_t serial = 0;
  std::array<Block, kSectorCount * kBlocksPerSector> blocks{};
};

// A card with `identity` (at most 16 bytes, the rest of the block zero) in its identity block and `keyA` as
// key A of every sector; key B and the access bits are a blank card's.
Card MakeCard(uint32_t serial, std::string_view identity, const Key& keyA);

// "A0B1C2D3E4F5" as a key; nothing when the text is not 12 hexadecimal digits.
std::optional<Key> KeyFromHex(std::string_view hex);

// Lays a card on the reader, replacing the one that lay there; it enters the field idle.
void PlaceCard(const Card& card);
void RemoveCard();
std::optional<Card> CardOnReader();

// A detached reader: its port opens, but the reader answers nothing.
void SetReaderAttached(bool attached);
bool ReaderAttached();

// Makes every call of this kind fail with RF_NO_CARD (RF_NO_READER for the reader's own calls) until the next
// choice, so that a test can stop a sequence at any step.
enum class Call {
  Exit,
  SerialNumber,
  Status,
  Beep,
  Reset,
  Request,
  Anticoll,
  Select,
  LoadKey,
  Authentication,
  Read,
  Halt
};
void SetFailingCall(std::optional<Call> call);

int BeepCount();
int OpenPortCount();

// The port index and speed of the last rf_init call, whatever it answered; none before the first.
struct InitRequest {
  int port;
  int baud;
};
std::optional<InitRequest> LastInit();

// No card, reader attached, no failing call, no beep counted, no rf_init seen; open ports stay open.
void ResetForTests();

}  // namespace devices::cardsim
