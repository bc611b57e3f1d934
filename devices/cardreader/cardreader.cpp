#include "devices/cardreader/cardreader.h"

#include <QString>
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "devices/cardreader/cardsim.h"
#include "devices/cardreader/simlink.h"
#include "platform/appfolder.h"
#include "platform/diag.h"
#include "platform/profile.h"

using namespace devices::cardsim;

namespace {

constexpr int kPortCount = 4;
constexpr uint16_t kCardTypeMifare1K = 0x0004;
constexpr uint8_t kSizeCode1K = 0x08;
constexpr char kReaderSerial[] = "SIMULATED-READER";  // 16 bytes
constexpr char kReaderVersion[] = "KV simulated reader 1.0";
constexpr uint8_t kKeyModeA = 0;
constexpr uint8_t kBlankAccessBits[] = {0xFF, 0x07, 0x80, 0x69};
static_assert(sizeof kReaderSerial == kBlockSize + 1 && sizeof kReaderVersion <= 30);

// What the card in the field is ready for: a request wakes it, anticollision and select single it out,
// authentication opens one sector for reading; halt puts it to sleep, reset or a failed authentication
// sends it back to idle.
enum class CardState { Idle, Halted, Ready, Selected, Opened };

struct Reader {
  std::mutex mutex;
  std::map<long, int> ports;  // open handle -> port index
  long nextHandle = 1;
  bool attached = true;
  std::optional<Card> card;
  CardState state = CardState::Idle;
  int openSector = -1;
  std::array<std::optional<Key>, kSectorCount> loadedKeyA;
  std::optional<Call> failing;
  int beeps = 0;
  std::optional<InitRequest> lastInit;
};

Reader& TheReader() {
  static Reader reader;
  return reader;
}

bool IsReaderCall(Call call) {
  return call == Call::Exit || call == Call::SerialNumber || call == Call::Status || call == Call::Beep ||
         call == Call::Reset;
}

// The checks every call but rf_init makes first, under the reader's lock: a handle of an open port, a reader
// that answers (closing the port needs no answer), and the failure a test asked for.
int16_t Enter(const Reader& r, long handle, Call call) {
  if (handle == 0 || !r.ports.contains(handle)) return RF_NO_READER;
  if (!r.attached && call != Call::Exit) return RF_NO_READER;
  if (r.failing == call) return IsReaderCall(call) ? RF_NO_READER : RF_NO_CARD;
  return RF_OK;
}

// Runs one call's own work on the reader, under its lock, once the checks of Enter have passed.
template <class Work>
int16_t OnReader(long handle, Call call, Work work) {
  Reader& r = TheReader();
  std::lock_guard lock(r.mutex);
  if (int16_t st = Enter(r, handle, call)) return st;
  return work(r);
}

void SendCardIdle(Reader& r) {
  r.state = CardState::Idle;
  r.openSector = -1;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Fills `bytes` from 2 * count hex digits; false (and nothing written) when one is not a digit.
bool HexToBytes(const char* text, uint8_t* bytes, int count) {
  for (int i = 0; i < 2 * count; ++i)
    if (HexDigit(text[i]) < 0) return false;
  for (int i = 0; i < count; ++i) bytes[i] = uint8_t(HexDigit(text[2 * i]) << 4 | HexDigit(text[2 * i + 1]));
  return true;
}

const Block& TrailerOf(const Card& card, int sector) { return card.blocks[sector * kBlocksPerSector + 3]; }

}  // namespace

extern "C" {

// The simulated reader answers at any speed, 0 included (what start-up asks for when no speed is set).
long rf_init(int16_t port, int32_t baud) {
  {
    Reader& r = TheReader();
    std::lock_guard lock(r.mutex);
    r.lastInit = InitRequest{port, baud};
  }
  // Every port that opens no reader says which port and why: the caller only sees the handle 0.
  if (port < 0 || port >= kPortCount) {
    platform::Diag(2, QStringLiteral("card reader port index %1: only COM1 to COM%2 exist").arg(port).arg(kPortCount));
    return 0;
  }
  const QString setting = platform::GetPrivateProfileString("Devices", QStringLiteral("COM%1").arg(port + 1), "",
                                                            platform::AppFolder() + "Station.ini")
                              .trimmed();
  if (setting.compare("simulator", Qt::CaseInsensitive) != 0) {
    // The protocol of a real serial reader is not known to us: only the simulated reader exists.
    platform::Diag(2,
                   setting.isEmpty()
                       ? QStringLiteral("COM%1: no card reader, [Devices] COM%1 of Station.ini is empty").arg(port + 1)
                       : QStringLiteral("COM%1 (%2): no card reader, only the simulated one is available")
                             .arg(port + 1)
                             .arg(setting));
    return 0;
  }
  long handle = 0;
  {
    Reader& r = TheReader();
    std::lock_guard lock(r.mutex);
    bool busy = std::any_of(r.ports.begin(), r.ports.end(), [&](const auto& p) { return p.second == port; });
    if (!busy) {  // a serial port is opened once at a time
      handle = r.nextHandle++;
      r.ports[handle] = port;
    }
  }
  if (handle == 0) {
    platform::Diag(2, QStringLiteral("COM%1: no card reader, the port is open already").arg(port + 1));
    return 0;
  }
  SyncListening();
  return handle;
}

int16_t rf_exit(long handle) {
  const int16_t st = OnReader(handle, Call::Exit, [&](Reader& r) -> int16_t {
    r.ports.erase(handle);
    if (r.ports.empty()) {
      SendCardIdle(r);
      r.loadedKeyA = {};
    }
    return RF_OK;
  });
  if (st == RF_OK) SyncListening();  // outside the reader's lock
  return st;
}

int16_t rf_srd_snr(long handle, int16_t length, uint8_t* buffer) {
  return OnReader(handle, Call::SerialNumber, [&](Reader&) -> int16_t {
    if (!buffer || length < 0 || length > kBlockSize) return RF_BAD_ARGUMENT;
    std::memcpy(buffer, kReaderSerial, length);
    return RF_OK;
  });
}

int16_t rf_get_status(long handle, uint8_t* buffer) {
  return OnReader(handle, Call::Status, [&](Reader&) -> int16_t {
    if (!buffer) return RF_BAD_ARGUMENT;
    std::memcpy(buffer, kReaderVersion, sizeof kReaderVersion);
    return RF_OK;
  });
}

int16_t rf_beep(long handle, uint16_t time) {
  return OnReader(handle, Call::Beep, [&](Reader& r) -> int16_t {
    ++r.beeps;
    return RF_OK;
  });
}

int16_t rf_reset(long handle, uint16_t time) {
  return OnReader(handle, Call::Reset, [&](Reader& r) -> int16_t {
    SendCardIdle(r);
    return RF_OK;
  });
}

int16_t rf_request(long handle, uint8_t mode, uint16_t* cardType) {
  return OnReader(handle, Call::Request, [&](Reader& r) -> int16_t {
    if (!cardType || mode > 1) return RF_BAD_ARGUMENT;
    if (!r.card || (mode == 0 && r.state == CardState::Halted)) return RF_NO_CARD;
    r.state = CardState::Ready;
    r.openSector = -1;
    *cardType = kCardTypeMifare1K;
    return RF_OK;
  });
}

// The simulated field holds one card at most, so there is never a collision to resolve.
int16_t rf_anticoll(long handle, uint8_t bitCount, uint32_t* serial) {
  return OnReader(handle, Call::Anticoll, [&](Reader& r) -> int16_t {
    if (!serial) return RF_BAD_ARGUMENT;
    if (!r.card || r.state != CardState::Ready) return RF_NO_CARD;
    *serial = r.card->serial;
    return RF_OK;
  });
}

int16_t rf_select(long handle, uint32_t serial, uint8_t* size) {
  return OnReader(handle, Call::Select, [&](Reader& r) -> int16_t {
    if (!size) return RF_BAD_ARGUMENT;
    if (!r.card || r.state != CardState::Ready || r.card->serial != serial) return RF_NO_CARD;
    r.state = CardState::Selected;
    *size = kSizeCode1K;
    return RF_OK;
  });
}

int16_t rf_load_key(long handle, uint8_t mode, uint8_t sector, const uint8_t* key) {
  return OnReader(handle, Call::LoadKey, [&](Reader& r) -> int16_t {
    if (!key || mode != kKeyModeA || sector >= kSectorCount) return RF_BAD_ARGUMENT;
    Key k;
    std::copy(key, key + kKeySize, k.begin());
    r.loadedKeyA[sector] = k;
    return RF_OK;
  });
}

int16_t rf_authentication(long handle, uint8_t mode, uint8_t sector) {
  return OnReader(handle, Call::Authentication, [&](Reader& r) -> int16_t {
    if (mode != kKeyModeA || sector >= kSectorCount) return RF_BAD_ARGUMENT;
    if (!r.card || (r.state != CardState::Selected && r.state != CardState::Opened)) return RF_NO_CARD;
    const Block& trailer = TrailerOf(*r.card, sector);
    const auto& key = r.loadedKeyA[sector];
    if (!key || !std::equal(key->begin(), key->end(), trailer.begin())) {
      SendCardIdle(r);
      return RF_AUTH_FAILED;
    }
    r.state = CardState::Opened;
    r.openSector = sector;
    return RF_OK;
  });
}

int16_t rf_read(long handle, uint8_t block, uint8_t* data) {
  return OnReader(handle, Call::Read, [&](Reader& r) -> int16_t {
    if (!data || block >= kSectorCount * kBlocksPerSector) return RF_BAD_ARGUMENT;
    if (!r.card || r.state != CardState::Opened) return RF_NO_CARD;
    if (block / kBlocksPerSector != r.openSector) return RF_AUTH_FAILED;
    Block content = r.card->blocks[block];
    if (block % kBlocksPerSector == 3) std::fill_n(content.begin(), kKeySize, 0);  // key A is never readable
    std::copy(content.begin(), content.end(), data);
    return RF_OK;
  });
}

int16_t rf_halt(long handle) {
  return OnReader(handle, Call::Halt, [&](Reader& r) -> int16_t {
    if (!r.card || (r.state != CardState::Selected && r.state != CardState::Opened)) return RF_NO_CARD;
    r.state = CardState::Halted;
    r.openSector = -1;
    return RF_OK;
  });
}

int16_t a_hex(const char* text, uint8_t* bytes, int16_t length) {
  if (!text || !bytes || length < 0 || length % 2) return RF_BAD_ARGUMENT;
  // Read the digits only up to the end of the text, so a short text is refused rather than overrun.
  if (int16_t(strnlen(text, length)) < length || !HexToBytes(text, bytes, length / 2)) {
    std::fill_n(bytes, length / 2, 0);
    return RF_BAD_ARGUMENT;
  }
  return RF_OK;
}

}  // extern "C"

namespace devices::cardsim {

Card MakeCard(uint32_t serial, std::string_view identity, const Key& keyA) {
  Card card;
  card.serial = serial;
  Block& maker = card.blocks[0];  // the maker's block starts with the serial number and its check byte
  for (int i = 0; i < 4; ++i) maker[i] = uint8_t(serial >> (8 * i));
  maker[4] = maker[0] ^ maker[1] ^ maker[2] ^ maker[3];
  for (int s = 0; s < kSectorCount; ++s) {
    Block& trailer = card.blocks[s * kBlocksPerSector + 3];
    std::copy(keyA.begin(), keyA.end(), trailer.begin());
    std::copy(std::begin(kBlankAccessBits), std::end(kBlankAccessBits), trailer.begin() + kKeySize);
    std::fill(trailer.begin() + kKeySize + 4, trailer.end(), 0xFF);
  }
  identity = identity.substr(0, kBlockSize);
  std::copy(identity.begin(), identity.end(), card.blocks[kIdentityBlock].begin());
  return card;
}

std::optional<Key> KeyFromHex(std::string_view hex) {
  Key key;
  if (hex.size() != 2 * kKeySize || !HexToBytes(hex.data(), key.data(), kKeySize)) return std::nullopt;
  return key;
}

void PlaceCard(const Card& card) {
  Reader& r = TheReader();
  std::lock_guard lock(r.mutex);
  r.card = card;
  SendCardIdle(r);
}

void RemoveCard() {
  Reader& r = TheReader();
  std::lock_guard lock(r.mutex);
  r.card.reset();
  SendCardIdle(r);
}

std::optional<Card> CardOnReader() {
  Reader& r = TheReader();
  std::lock_guard lock(r.mutex);
  return r.card;
}

void SetReaderAttached(bool attached) {
  Reader& r = TheReader();
  std::lock_guard lock(r.mutex);
  r.attached = attached;
}

bool ReaderAttached() {
  Reader& r = TheReader();
  std::lock_guard lock(r.mutex);
  return r.attached;
}

void SetFailingCall(std::optional<Call> call) {
  Reader& r = TheReader();
  std::lock_guard lock(r.mutex);
  r.failing = call;
}

int BeepCount() {
  Reader& r = TheReader();
  std::lock_guard lock(r.mutex);
  return r.beeps;
}

int OpenPortCount() {
  Reader& r = TheReader();
  std::lock_guard lock(r.mutex);
  return int(r.ports.size());
}

std::optional<InitRequest> LastInit() {
  Reader& r = TheReader();
  std::lock_guard lock(r.mutex);
  return r.lastInit;
}

void ResetForTests() {
  Reader& r = TheReader();
  std::lock_guard lock(r.mutex);
  r.card.reset();
  SendCardIdle(r);
  r.attached = true;
  r.failing.reset();
  r.beeps = 0;
  r.lastInit.reset();
}

}  // namespace devices::cardsim
