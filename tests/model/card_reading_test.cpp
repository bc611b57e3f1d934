/*
 * Runs CardReadSequence against the simulated card reader and checks the step it stops at, its
 * status text, the identity it returns and the beep. The fixture writes a Station.ini that names
 * the simulator, resets the simulator and opens a handle. A test then places or removes a card,
 * may make one call fail, and runs the sequence. The simulator is driven through free functions
 * without a handle, so its card, failing call and beep count are shared state that carries on from
 * one loop case to the next.
 */
#include <gtest/gtest.h>

#include <QProcess>

#include "devices/cardreader/cardreader.h"
#include "devices/cardreader/cardsim.h"
#include "platform/codepage.h"
#include "station/CardReading.h"
#include "tests/testmain/testsupport.h"

using devices::cardsim::Call;

namespace {

constexpr char kKeyHex[] = "A0B1C2D3E4F5";

// The simulated reader open on COM1 of a scratch program folder.
class CardReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Port 0 of rf_init is the COM1 entry written here, so the file comes before the open.
    // CardKeyA is what cardtool later uses as its key.
    dir_.write("Station.ini", QByteArray("[Devices]\nCOM1=simulator\nCardKeyA=") + kKeyHex + "\n");
    devices::cardsim::ResetForTests();
    handle_ = rf_init(0, 9600);
    ASSERT_NE(handle_, 0);
  }
  void TearDown() override {
    // The injected failure belongs to the whole simulator, so it is lifted before the handle is
    // closed and cannot reach a later test.
    devices::cardsim::SetFailingCall(std::nullopt);
    rf_exit(handle_);
  }
  // The key must be one that KeyFromHex accepts, because its result is dereferenced at once.
  static void Place(std::string_view identity, const char* key = kKeyHex) {
    devices::cardsim::PlaceCard(devices::cardsim::MakeCard(0x12345678, identity, *devices::cardsim::KeyFromHex(key)));
  }

  testsupport::ScratchFolder dir_;
  long handle_ = 0;
};

// One injected failure and what the sequence must report for it; the name becomes part of the
// test's name, so it holds letters only.
struct FailCase {
  const char* name;
  Call call;
  CardReadStep step;
  const char* text;
};

const FailCase kFailCases[] = {
    {"Request", Call::Request, CardReadStep::Request, "寻卡失败!"},
    {"Anticollision", Call::Anticoll, CardReadStep::Anticollision, "防冲突失败!"},
    {"Select", Call::Select, CardReadStep::Select, "选卡失败!"},
    {"LoadKey", Call::LoadKey, CardReadStep::LoadKey, "装载密码失败!"},
    {"Authentication", Call::Authentication, CardReadStep::Authentication, "认证失败!"},
    {"Read", Call::Read, CardReadStep::Read, "读数据失败!"},
};

class FailingStep : public CardReadTest, public ::testing::WithParamInterface<FailCase> {};

TEST_P(FailingStep, StopsTheSequenceThere) {
  // The card and key are good, which leaves the injected call as the only reason to fail.
  Place("ABC");
  devices::cardsim::SetFailingCall(GetParam().call);
  const CardReadResult r = CardReadSequence(handle_, kKeyHex);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.failedStep, GetParam().step);
  EXPECT_EQ(r.statusText, QString::fromUtf8(GetParam().text));
  EXPECT_EQ(r.statusText, CardReadStepText(GetParam().step));
  EXPECT_TRUE(r.identity.isEmpty());
  EXPECT_EQ(devices::cardsim::BeepCount(), 0);  // no step after the failing one ran
}

INSTANTIATE_TEST_SUITE_P(CardRead, FailingStep, ::testing::ValuesIn(kFailCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CardReadTest, WhatFailsWithoutTheRightCardOrKey) {
  const struct {
    const char* cardKey;  // null: no card
    // Only zero or not zero counts here: 1 stands for the fixture's handle, 0 is passed on as it
    // is.
    long handle;
    const char* key;
    CardReadStep step;
  } cases[] = {
      {nullptr, 1, kKeyHex, CardReadStep::Request},                // no card on the reader
      {kKeyHex, 0, kKeyHex, CardReadStep::Request},                // no reader connected
      {"FFFFFFFFFFFF", 1, kKeyHex, CardReadStep::Authentication},  // the sector does not open with our key
      {kKeyHex, 1, "", CardReadStep::LoadKey},                     // no key set
      {kKeyHex, 1, "A0B1C2D3E4", CardReadStep::LoadKey},           // too short
      {kKeyHex, 1, "A0B1C2D3E4G5", CardReadStep::LoadKey},         // not hexadecimal
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // Without this the card of the case before would still lie on the reader.
    devices::cardsim::RemoveCard();
    if (c.cardKey) Place("ABC", c.cardKey);
    const CardReadResult r = CardReadSequence(c.handle ? handle_ : 0, QString::fromLatin1(c.key));
    EXPECT_EQ(r.failedStep, c.step);
  }
}

TEST_F(CardReadTest, IdentityIsTheBlockUpToItsFirstZeroByte) {
  const struct {
    // A std::string with an explicit length, since a plain literal would end "AB\0CD" at its zero
    // byte and lose the CD.
    std::string bytes;
    QString identity;
  } cases[] = {
      {"ABC", "ABC"},
      {"0123456789ABCDEF", "0123456789ABCDEF"},  // sixteen bytes without a zero byte
      {platform::ToAnsi(QStringLiteral("张三丰")), QStringLiteral("张三丰")},
      {std::string("AB\0CD", 5), "AB"},
      {"", ""},  // a blank block: a good read, with no identity
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.identity.toStdString());
    // The count runs on through the loop, so each case checks that it grew by exactly one, the
    // blank block included.
    const int beeps = devices::cardsim::BeepCount();
    Place(c.bytes);
    const CardReadResult r = CardReadSequence(handle_, kKeyHex);
    EXPECT_TRUE(r.ok());
    EXPECT_TRUE(r.statusText.isEmpty());
    EXPECT_EQ(r.identity, c.identity);
    EXPECT_EQ(devices::cardsim::BeepCount(), beeps + 1);
  }
}

TEST_F(CardReadTest, CardToolPutsACardThatReadsBack) {
  // True only if the tool ends by itself within 20 seconds with exit code 0; a crash or a time-out
  // gives false.
  const auto tool = [&](const QStringList& args) {
    QProcess p;
    p.start(KV_PROGRAM_DIR "cardtool", QStringList{"--folder", dir_.path()} + args);
    return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  };
  ASSERT_TRUE(tool({"put", "--id", QStringLiteral("王小明-01")}));  // key A from CardKeyA of Station.ini
  CardReadResult r = CardReadSequence(handle_, kKeyHex);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.identity, QStringLiteral("王小明-01"));
  ASSERT_TRUE(tool({"take"}));
  r = CardReadSequence(handle_, kKeyHex);
  EXPECT_EQ(r.failedStep, CardReadStep::Request);
}

}  // namespace
