/*
 * Runs the card reader calls against a simulated reader, from opening a port to closing it. The
 * fixture clears the simulator, writes the port settings and then opens the first port, in that
 * order, because the settings decide which ports open. Tests lay a card and read it through one
 * fixed sequence of calls, whose failing step is reported by number. The simulator's state belongs
 * to the process and not to a test, so it is cleared again afterwards. The last tests reach the
 * same reader from outside, through its socket and the command line tool.
 */
#include "devices/cardreader/cardreader.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <cstring>
#include <functional>

#include "devices/cardreader/cardsim.h"
#include "devices/cardreader/simlink.h"
#include "platform/codepage.h"
#include "tests/testmain/testsupport.h"

using namespace devices::cardsim;

namespace {

constexpr char kKeyHex[] = "A1B2C3D4E5F6";
constexpr uint32_t kSerial = 0x11223344;

// Dereferences the result unchecked, so kKeyHex must stay a text that KeyFromHex accepts.
Key TheKey() { return *KeyFromHex(kKeyHex); }

// The calls a station dialog makes to read a card: which step failed (0 for none) and the block it read.
struct ReadResult {
  // Counts from the request as 2 to the read as 7. The reset before them has no number of its own,
  // because its result is not looked at.
  int failedStep = 0;
  std::string block;  // the 16 bytes of block 26, up to the first zero byte
};

// Stops at the first failing call. The results of the reset and the beep are ignored, so a failure
// in either still gives step 0, which the failing-call test relies on.
ReadResult ReadCard(long h, const char* keyHex = kKeyHex) {
  uint16_t type = 0;
  uint32_t serial = 0;
  uint8_t size = 0;
  uint8_t key[6] = {};
  uint8_t buffer[33] = {};
  rf_reset(h, 5);
  if (rf_request(h, 1, &type)) return {2, {}};
  // The serial number found here is what rf_select needs next, so the two calls cannot change
  // places.
  if (rf_anticoll(h, 0, &serial)) return {3, {}};
  if (rf_select(h, serial, &size)) return {4, {}};
  a_hex(keyHex, key, 12);
  // Sectors have four blocks, so block 26 lies in sector 6 (26 / 4). The key must be loaded for
  // the same sector that is then authenticated.
  if (rf_load_key(h, 0, 6, key)) return {5, {}};
  if (rf_authentication(h, 0, 6)) return {6, {}};
  if (rf_read(h, 26, buffer)) return {7, {}};
  rf_beep(h, 10);
  // The limit of 16 matters for an identity that fills the block, which then has no zero byte to
  // end it.
  return {0, std::string(reinterpret_cast<char*>(buffer), strnlen(reinterpret_cast<char*>(buffer), 16))};
}

class CardReader : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetForTests();
    folder.write("Station.ini", "[Devices]\nCOM1=simulator\nCOM2=\nCOM3=/dev/kv-no-such-reader\n");
    handle = rf_init(0, 115200);
    ASSERT_NE(handle, 0);
  }
  void TearDown() override {
    // A test that closes the port itself must set handle to 0, or it would be closed a second time
    // here.
    if (handle) rf_exit(handle);
    ResetForTests();
  }
  void Place(std::string_view identity) { PlaceCard(MakeCard(kSerial, identity, TheKey())); }

  testsupport::ScratchFolder folder;
  long handle = 0;
};

TEST_F(CardReader, ReadsTheIdentityOfAPlacedCardWithTheRightKey) {
  Place("ABC");
  uint16_t type = 0;
  uint32_t serial = 0;
  uint8_t size = 0;
  uint8_t key[6];
  uint8_t buffer[33];
  // The zeros make the count below meaningful: after "ABC" come 13 bytes of padding in the block
  // and 17 bytes past it, 30 in all. A read that wrote more than 16 bytes could show up there.
  std::memset(buffer, 0, sizeof buffer);
  EXPECT_EQ(rf_reset(handle, 5), 0);
  ASSERT_EQ(rf_request(handle, 1, &type), 0);
  EXPECT_EQ(type, 0x0004);
  ASSERT_EQ(rf_anticoll(handle, 0, &serial), 0);
  EXPECT_EQ(serial, kSerial);
  ASSERT_EQ(rf_select(handle, serial, &size), 0);
  ASSERT_EQ(a_hex(kKeyHex, key, 12), 0);
  ASSERT_EQ(rf_load_key(handle, 0, 6, key), 0);
  ASSERT_EQ(rf_authentication(handle, 0, 6), 0);
  ASSERT_EQ(rf_read(handle, 26, buffer), 0);
  EXPECT_STREQ(reinterpret_cast<char*>(buffer), "ABC");
  EXPECT_EQ(std::count(buffer + 3, buffer + 33, 0), 30);  // 16 bytes read, nothing beyond them
  EXPECT_EQ(rf_beep(handle, 10), 0);
  EXPECT_EQ(BeepCount(), 1);
  EXPECT_EQ(rf_halt(handle), 0);
}

TEST_F(CardReader, IdentityBlockHoldsWhatTheCardWasMadeWith) {
  const std::string cases[] = {"ABC", "0123456789ABCDEF", platform::ToAnsi(QStringLiteral("张三丰")), ""};
  for (const std::string& identity : cases) {
    // Replaces the card of the previous round without taking it away first.
    Place(identity);
    ReadResult r = ReadCard(handle);
    EXPECT_EQ(r.failedStep, 0) << identity;
    EXPECT_EQ(r.block, identity);
  }
}

TEST_F(CardReader, WrongKeyFailsAtAuthenticationAndLeavesTheCardIdle) {
  Place("ABC");
  // The wrong key loads without complaint, since loading does not involve the card. It is first
  // tested at authentication, step 6.
  EXPECT_EQ(ReadCard(handle, "FFFFFFFFFFFF").failedStep, 6);
  uint8_t buffer[16];
  EXPECT_NE(rf_read(handle, 26, buffer), 0);
  EXPECT_EQ(ReadCard(handle).block, "ABC");  // the next tick with the right key reads it
}

TEST_F(CardReader, EveryCardStepFailsWithoutACard) {
  uint16_t type;
  uint32_t serial;
  uint8_t size, block[16];
  const uint8_t key[6] = {};
  EXPECT_EQ(rf_request(handle, 1, &type), RF_NO_CARD);
  EXPECT_EQ(rf_anticoll(handle, 0, &serial), RF_NO_CARD);
  EXPECT_EQ(rf_select(handle, kSerial, &size), RF_NO_CARD);
  EXPECT_EQ(rf_load_key(handle, 0, 6, key), 0);  // the key goes into the reader, not the card
  EXPECT_EQ(rf_authentication(handle, 0, 6), RF_NO_CARD);
  EXPECT_EQ(rf_read(handle, 26, block), RF_NO_CARD);
  EXPECT_EQ(rf_halt(handle), RF_NO_CARD);
  EXPECT_EQ(ReadCard(handle).failedStep, 2);
  Place("ABC");
  // A card taken away must leave the reader as if none had been laid: the read fails at the
  // request again.
  RemoveCard();
  EXPECT_EQ(ReadCard(handle).failedStep, 2);
}

TEST_F(CardReader, AFailingCallStopsTheSequenceAtItsStep) {
  const std::pair<Call, int> cases[] = {
      {Call::Request, 2},        {Call::Anticoll, 3}, {Call::Select, 4}, {Call::LoadKey, 5},
      {Call::Authentication, 6}, {Call::Read, 7},     {Call::Reset, 0},  {Call::Beep, 0}};
  Place("ABC");
  for (auto [call, step] : cases) {
    // Each setting replaces the one before, so just one call fails in each round.
    SetFailingCall(call);
    EXPECT_EQ(ReadCard(handle).failedStep, step) << int(call);
  }
  SetFailingCall(std::nullopt);
  EXPECT_EQ(ReadCard(handle).failedStep, 0);
}

TEST_F(CardReader, HandleZeroAndClosedHandlesFailEveryCall) {
  // With a card in place, the failures below can come from the handle alone.
  Place("ABC");
  const long closed = handle;
  ASSERT_EQ(rf_exit(handle), 0);
  // Keeps TearDown from closing the handle again. The old value lives on in closed.
  handle = 0;
  for (long h : {0L, closed}) {
    uint8_t buffer[33];
    uint16_t type;
    uint32_t serial;
    uint8_t size;
    const std::function<int16_t()> calls[] = {
        [&] { return rf_exit(h); },
        [&] { return rf_srd_snr(h, 16, buffer); },
        [&] { return rf_get_status(h, buffer); },
        [&] { return rf_beep(h, 10); },
        [&] { return rf_reset(h, 5); },
        [&] { return rf_request(h, 1, &type); },
        [&] { return rf_anticoll(h, 0, &serial); },
        [&] { return rf_select(h, kSerial, &size); },
        [&] { return rf_load_key(h, 0, 6, buffer); },
        [&] { return rf_authentication(h, 0, 6); },
        [&] { return rf_read(h, 26, buffer); },
        [&] { return rf_halt(h); },
    };
    for (size_t i = 0; i < std::size(calls); ++i) EXPECT_EQ(calls[i](), RF_NO_READER) << "call " << i << " h " << h;
  }
  EXPECT_EQ(BeepCount(), 0);
}

TEST_F(CardReader, PortsOpenOnlyWhereTheSettingsPutTheSimulator) {
  EXPECT_EQ(rf_init(0, 115200), 0);                                                   // COM1 is open already
  // Ports count from 0, so 1 is COM2 and 3 is COM4, which the settings do not mention.
  for (int16_t port : {1, 2, 3, -1, 4}) EXPECT_EQ(rf_init(port, 115200), 0) << port;  // empty, a path, unset
  EXPECT_EQ(OpenPortCount(), 1);
  ASSERT_EQ(rf_exit(handle), 0);
  EXPECT_NE(rf_exit(handle), 0);
  // Opening COM1 again succeeds, which shows that rf_exit gave the port back.
  handle = rf_init(0, 0);  // the speed start-up asks for when none is set
  EXPECT_NE(handle, 0);
}

TEST_F(CardReader, DetachedReaderOpensButDoesNotAnswer) {
  rf_exit(handle);
  SetReaderAttached(false);
  handle = rf_init(0, 115200);
  ASSERT_NE(handle, 0);
  uint8_t status[30], serial[17] = {};
  EXPECT_EQ(rf_srd_snr(handle, 16, serial), RF_NO_READER);
  EXPECT_EQ(rf_get_status(handle, status), RF_NO_READER);
  // The same handle starts to answer once the reader is attached, with no need to open the port
  // again.
  SetReaderAttached(true);
  EXPECT_EQ(rf_srd_snr(handle, 16, serial), 0);
  EXPECT_EQ(rf_get_status(handle, status), 0);
  // The status must have its ending zero within the 30 bytes, so it can be used as a text.
  EXPECT_LT(strnlen(reinterpret_cast<char*>(status), 30), 30u);
  SetReaderAttached(false);
  EXPECT_EQ(rf_exit(handle), 0);  // closing the port needs no answer
  handle = 0;
}

TEST_F(CardReader, HaltedCardAnswersOnlyARequestForAllOrAReset) {
  Place("ABC");
  ASSERT_EQ(ReadCard(handle).failedStep, 0);
  ASSERT_EQ(rf_halt(handle), 0);
  uint16_t type;
  EXPECT_EQ(rf_request(handle, 0, &type), RF_NO_CARD);
  // Mode 1 wakes the halted card that mode 0 could not reach. The card is then selected and halted
  // once more, so that the reset below is tested on a halted card.
  EXPECT_EQ(rf_request(handle, 1, &type), 0);
  uint32_t serial;
  uint8_t size;
  ASSERT_EQ(rf_anticoll(handle, 0, &serial), 0);
  ASSERT_EQ(rf_select(handle, serial, &size), 0);
  ASSERT_EQ(rf_halt(handle), 0);
  EXPECT_EQ(rf_reset(handle, 5), 0);
  EXPECT_EQ(rf_request(handle, 0, &type), 0);
}

TEST_F(CardReader, ReadsOnlyTheOpenedSectorAndNeverKeyA) {
  Place("ABC");
  ASSERT_EQ(ReadCard(handle).failedStep, 0);
  uint8_t block[16];
  // Block 22 is in sector 22 / 4 = 5, while ReadCard opened sector 6, blocks 24 to 27.
  EXPECT_EQ(rf_read(handle, 22, block), RF_AUTH_FAILED);  // sector 5
  EXPECT_EQ(rf_read(handle, 64, block), RF_BAD_ARGUMENT);
  ASSERT_EQ(rf_read(handle, 27, block), 0);  // the sector's keys
  // The first six bytes are key A's place. They read as zeros although the card was made with a
  // key that has none.
  EXPECT_EQ(std::count(block, block + 6, 0), 6);
  EXPECT_EQ(block[15], 0xFF);  // key B of a blank card
}

TEST(CardReaderHex, TurnsDigitsIntoBytesOrRefusesTheText) {
  uint8_t key[6];
  ASSERT_EQ(a_hex("a0B1c2D3e4F5", key, 12), 0);
  EXPECT_EQ(key[0], 0xA0);
  EXPECT_EQ(key[5], 0xF5);
  for (const char* bad : {"A0B1C2D3E4FG", "A0B1C2", "", "A0 1C2D3E4F5"}) {
    // The filler proves that a_hex itself clears the key on refusal, even when, as in the first
    // text, five good bytes come before the bad digit.
    std::memset(key, 0x55, sizeof key);
    EXPECT_NE(a_hex(bad, key, 12), 0) << bad;
    EXPECT_EQ(std::count(key, key + 6, 0), 6) << bad;
  }
  EXPECT_NE(a_hex("A0B", key, 3), 0);
  EXPECT_NE(a_hex(nullptr, key, 12), 0);
}

TEST_F(CardReader, SocketLaysAndTakesCardsWhileAPortIsOpen) {
  std::string answer;
  // The identity is given in hex: 4B 56 are the bytes of "KV".
  ASSERT_TRUE(SendCommand(folder.path(), std::string("put 0000002A ") + kKeyHex + " 4B56", answer)) << answer;
  EXPECT_EQ(answer, "ok");
  EXPECT_EQ(ReadCard(handle).block, "KV");
  ASSERT_TRUE(SendCommand(folder.path(), "show", answer));
  EXPECT_EQ(answer, "ok attached, card 0000002A identity 4B560000000000000000000000000000");
  ASSERT_TRUE(SendCommand(folder.path(), std::string("put 0000002B ") + kKeyHex, answer)) << answer;
  EXPECT_EQ(answer, "ok");  // the identity is optional: a blank identity block
  EXPECT_EQ(ReadCard(handle).block, "");
  // In turn: a serial number of two digits, a key of four, an identity with an odd number of
  // digits, and an unknown command.
  for (const char* bad : {"put 2A "
                          "A1B2C3D4E5F6",
                          "put 0000002A A1B2", "put 0000002A A1B2C3D4E5F6 4B5", "eject"}) {
    // True means that an answer came back, even a refusal, which is told by the answer's first
    // word.
    ASSERT_TRUE(SendCommand(folder.path(), bad, answer));
    EXPECT_EQ(answer.rfind("error", 0), 0u) << bad;
  }
  ASSERT_TRUE(SendCommand(folder.path(), "take", answer));
  EXPECT_EQ(ReadCard(handle).failedStep, 2);
  ASSERT_TRUE(SendCommand(folder.path(), "detach", answer));
  EXPECT_FALSE(ReaderAttached());

  const std::string socket = SocketPath(folder.path());
  EXPECT_TRUE(QFile::exists(QString::fromStdString(socket)));
  rf_exit(handle);
  handle = 0;
  // Closing the only open port also ends the listening and removes the socket file, so the command
  // finds no one to answer.
  EXPECT_FALSE(SendCommand(folder.path(), "show", answer));
  EXPECT_FALSE(QFile::exists(QString::fromStdString(socket)));
}

// The tool as a person runs it, against the reader of this test's program folder.
TEST_F(CardReader, CardToolPutsAndTakesACard) {
  // Runs the tool to its end and returns its exit code. The test thread is blocked meanwhile, so
  // the simulator has to answer without it.
  const auto tool = [&](const QStringList& args) {
    QProcess p;
    p.start(KV_PROGRAM_DIR "cardtool", QStringList{"--folder", folder.path()} + args);
    EXPECT_TRUE(p.waitForFinished(30000));
    return p.exitCode();
  };
  EXPECT_EQ(tool({"put", "--id", "张三", "--key", kKeyHex}), 0);
  EXPECT_EQ(ReadCard(handle).block, platform::ToAnsi(QStringLiteral("张三")));
  EXPECT_EQ(tool({"put", "--id", "abc"}), 1);  // no key given and none set
  // Sets a default key while the port stays open. The put without --key must take it from here, or
  // the read with kKeyHex below would fail.
  folder.write("Station.ini", QByteArray("[Devices]\nCOM1=simulator\nCardKeyA=") + kKeyHex + "\n");
  EXPECT_EQ(tool({"put", "--id", "abc", "--serial", "0000BEEF"}), 0);
  EXPECT_EQ(CardOnReader()->serial, 0xBEEFu);
  EXPECT_EQ(ReadCard(handle).block, "abc");
  // Nine characters of two bytes each are more than the 16 bytes of the identity block.
  EXPECT_EQ(tool({"put", "--id", "一二三四五六七八九"}), 1);  // 18 bytes
  EXPECT_EQ(tool({"take"}), 0);
  EXPECT_FALSE(CardOnReader());
  rf_exit(handle);
  handle = 0;
  EXPECT_EQ(tool({"show"}), 1);  // nothing listens
}

}  // namespace
