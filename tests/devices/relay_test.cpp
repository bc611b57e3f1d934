#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <modbus/modbus.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "devices/relay/relay_driver.h"
#include "tests/testmain/relay_driver_library.h"
#include "tests/testmain/testsupport.h"

namespace {

constexpr int kAddress = 1;

// How a controller may misbehave once, on the next request it serves.
enum class Fault {
  kNone,
  kLateAnswer,   // answers after the driver's 500 ms answer time-out
  kNoiseBefore,  // line noise arrives just ahead of the answer
  kNoiseBehind,  // line noise follows the answer
};

// A relay controller: a Modbus RTU server with sixteen coils on the far end of a pseudo-terminal pair, whose
// near end the driver opens as its serial device.
class ControllerOnPty {
 public:
  ControllerOnPty() {
    if (pipe(replyPipe_) != 0) return;
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    device_ = ptsname(master_);
    keeper_ = open(device_.c_str(), O_RDWR | O_NOCTTY);  // keeps the line up while the driver has it closed
    ctx_ = modbus_new_rtu(device_.c_str(), 9600, 'N', 8, 1);
    map_ = modbus_mapping_new(16, 0, 0, 0);
    modbus_set_socket(ctx_, master_);
    modbus_set_slave(ctx_, kAddress);
    modbus_set_indication_timeout(ctx_, 0, 50000);
    thread_ = std::thread([this] { Serve(); });
  }
  ~ControllerOnPty() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (map_) modbus_mapping_free(map_);
    if (ctx_) modbus_free(ctx_);
    if (keeper_ >= 0) close(keeper_);
    if (master_ >= 0) close(master_);
    for (int fd : replyPipe_)
      if (fd >= 0) close(fd);
  }
  void misbehaveOnce(Fault fault) { fault_ = fault; }
  const std::string& device() const { return device_; }
  int coils() {
    std::lock_guard lock(mutex_);
    int mask = 0;
    for (int i = 0; i < 16; ++i) mask |= map_->tab_bits[i] << i;
    return mask;
  }
  int requests() const { return requests_; }

 private:
  void Serve() {
    uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
    while (!stop_) {
      int n = modbus_receive(ctx_, query);
      if (n <= 0) {
        if (n < 0 && errno != ETIMEDOUT) modbus_flush(ctx_);
        continue;
      }
      const Fault fault = fault_.exchange(Fault::kNone);
      QByteArray answer;
      {
        std::lock_guard lock(mutex_);
        ++requests_;
        answer = Reply(query, n);
      }
      // Noise and answer go out in one write, so that both are on the line before the driver reads on.
      const QByteArray noise("\xff\x00\xfe", 3);
      if (fault == Fault::kLateAnswer) std::this_thread::sleep_for(std::chrono::milliseconds(650));
      if (fault == Fault::kNoiseBefore) answer.prepend(noise);
      if (fault == Fault::kNoiseBehind) answer.append(noise);
      if (write(master_, answer.constData(), answer.size()) != answer.size()) ADD_FAILURE() << "answer not sent";
    }
  }
  // Carries out the request and gives the answer's bytes, which the server writes into a pipe meanwhile.
  QByteArray Reply(const uint8_t* query, int length) {
    modbus_set_socket(ctx_, replyPipe_[1]);
    const int sent = modbus_reply(ctx_, query, length, map_);
    modbus_set_socket(ctx_, master_);
    QByteArray answer(std::max(sent, 0), '\0');
    if (sent > 0 && read(replyPipe_[0], answer.data(), sent) != sent) answer.clear();
    return answer;
  }

  int master_ = -1, keeper_ = -1;
  int replyPipe_[2] = {-1, -1};
  std::atomic<Fault> fault_{Fault::kNone};
  std::string device_;
  modbus_t* ctx_ = nullptr;
  modbus_mapping_t* map_ = nullptr;
  std::mutex mutex_;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::thread thread_;
};

class RelayDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(controller.device().empty());
    ASSERT_TRUE(driver.complete()) << dlerror();
    // Port 1 has an empty device, port 2 is the controller, port 3 the simulator and port 4 a
    // device that does not exist; port 5 is not named.
    folder.write("Station.ini", QByteArray("[Devices]\nCOM1=\nCOM2=") + controller.device().c_str() +
                                    "\nCOM3=simulator\nCOM4=/dev/kv-no-such-controller\n");
    driver.setSettings(folder.file("Station.ini").toLocal8Bit().constData());
  }
  void TearDown() override {
    // The members are destroyed after TearDown, so the controller is still there when the port
    // closes.
    driver.closePort();
    driver.setSettings(nullptr);
  }

  testsupport::ScratchFolder folder;
  ControllerOnPty controller;
  testsupport::RelayDriverLibrary driver;
};

// The copy of the platform layer inside the driver stays private to it: only the driver's own calls are seen.
TEST_F(RelayDriver, ExportsOnlyItsOwnCalls) {
  for (const char* hidden : {"SetAllCoils", "_ZN8platform20GetPrivateProfileIntERK7QStringS2_iS2_"}) {
    // Clears any earlier error, so that the one read below belongs to this lookup.
    dlerror();
    EXPECT_EQ(dlsym(driver.module, hidden), nullptr) << hidden;
    EXPECT_NE(dlerror(), nullptr) << hidden;
  }
}

TEST_F(RelayDriver, SwitchesTheCoilsOfAModbusController) {
  ASSERT_EQ(driver.openPort(2), 0);
  EXPECT_EQ(driver.setCoil(kAddress, 3, 1), 0);
  EXPECT_EQ(controller.coils(), 0x0008);
  EXPECT_EQ(driver.getCoil(kAddress, 0, 16), 0x0008);
  // Coils 2 to 5 are read with coil 2 as bit 0, so coil 3 comes back as bit 1, 0x0002.
  EXPECT_EQ(driver.getCoil(kAddress, 2, 4), 0x0002);
  EXPECT_EQ(driver.setCoil(kAddress, 15, 1), 0);
  EXPECT_EQ(driver.setCoil(kAddress, 3, 0), 0);
  EXPECT_EQ(controller.coils(), 0x8000);
  // As the station switches its class relays: channel n is bit n - 1, always with the count 8.
  for (int mask : {0x0004, 0x0040, 0x8000, 0}) {
    // The mask reaches beyond the count: 0x8000 sets coil 15 despite the count 8, and the next
    // mask, 0, clears it again.
    EXPECT_EQ(driver.setMultCoil(kAddress, 0, 8, mask), 0) << mask;
    EXPECT_EQ(controller.coils(), mask) << mask;
    EXPECT_EQ(driver.getCoil(kAddress, 0, 16), mask) << mask;
  }
  EXPECT_EQ(driver.closePort(), 0);
  const int served = controller.requests();
  EXPECT_EQ(driver.setCoil(kAddress, 3, 1), -1);
  EXPECT_EQ(driver.setMultCoil(kAddress, 0, 8, 0x0004), -1);
  EXPECT_EQ(driver.getCoil(kAddress, 0, 16), -1);
  EXPECT_EQ(controller.requests(), served);
}

TEST_F(RelayDriver, RefusesWhatTheControllerCannotDo) {
  ASSERT_EQ(driver.openPort(2), 0);
  const std::function<int()> refused[] = {
      [&] { return driver.setCoil(kAddress, 16, 1); },
      [&] { return driver.setCoil(kAddress, -1, 1); },
      [&] { return driver.setCoil(kAddress, 0, 2); },
      [&] { return driver.setCoil(0, 0, 1); },
      [&] { return driver.setMultCoil(kAddress, 0, 8, 0x10000); },
      [&] { return driver.setMultCoil(kAddress, 8, 8, 0x0100); },  // would be coil 16
      [&] { return driver.setMultCoil(kAddress, 0, 0, 1); },
      [&] { return driver.setMultCoil(kAddress, 0, 17, 1); },
      [&] { return driver.getCoil(kAddress, 0, 17); },
      [&] { return driver.getCoil(kAddress, 15, 2); },
  };
  for (size_t i = 0; i < std::size(refused); ++i) EXPECT_EQ(refused[i](), -1) << i;
  // The refusals come from the driver's own checks, before anything is sent.
  EXPECT_EQ(controller.requests(), 0);
  EXPECT_EQ(driver.setMultCoil(kAddress, 8, 8, 0x0080), 0);  // coil 15 counted from coil 8
  EXPECT_EQ(controller.coils(), 0x8000);
}

TEST_F(RelayDriver, ControllerThatDoesNotAnswerFails) {
  ASSERT_EQ(driver.openPort(2), 0);
  EXPECT_EQ(driver.setCoil(2, 0, 1), -1);  // no controller at address 2
  EXPECT_EQ(driver.getCoil(2, 0, 16), -1);
  EXPECT_EQ(controller.coils(), 0);
}

struct FaultCase {
  const char* name;
  Fault fault;
};
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class RelayDriverAfterAFault : public RelayDriver, public ::testing::WithParamInterface<FaultCase> {};

// A late answer or line noise may spoil the request it meets, never the ones after it: each of those reads its
// own answer, so the driver's results are the controller's coils.
TEST_P(RelayDriverAfterAFault, EveryLaterCallIsRight) {
  ASSERT_EQ(driver.openPort(2), 0);
  ASSERT_EQ(driver.setCoil(kAddress, 1, 1), 0);
  controller.misbehaveOnce(GetParam().fault);
  driver.setCoil(kAddress, 5, 1);  // the controller switches the coil, whatever the driver makes of its answer
  for (int i = 0; i < 8; ++i) {
    const int mask = 0x0101 << i;
    EXPECT_EQ(driver.getCoil(kAddress, 0, 16), controller.coils()) << i;
    EXPECT_EQ(driver.setCoil(kAddress, 15 - i, i % 2), 0) << i;
    EXPECT_EQ(driver.setMultCoil(kAddress, 0, 8, mask), 0) << i;
    EXPECT_EQ(controller.coils(), mask) << i;
    EXPECT_EQ(driver.getCoil(kAddress, 0, 16), mask) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Controller, RelayDriverAfterAFault,
                         ::testing::Values(FaultCase{"LateAnswer", Fault::kLateAnswer},
                                           FaultCase{"NoiseBeforeTheAnswer", Fault::kNoiseBefore},
                                           FaultCase{"NoiseBehindTheAnswer", Fault::kNoiseBehind}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RelayDriver, OpensOnlyPortsWithADevice) {
  // Not named, empty, missing device, not named: each leaves no port open, so the coil call after
  // them fails.
  for (int port : {0, 1, 4, 5}) EXPECT_EQ(driver.openPort(port), -1) << port;
  EXPECT_EQ(driver.setCoil(kAddress, 0, 1), -1);
  EXPECT_EQ(driver.openPort(2), 0);
  EXPECT_EQ(driver.openPort(4), -1);  // opening another port lets go of the one that was open
  EXPECT_EQ(driver.setCoil(kAddress, 0, 1), -1);
  EXPECT_EQ(driver.closePort(), 0);
  EXPECT_EQ(driver.closePort(), 0);
}

// A port that does not open says why, for the log of a start-up that nobody watches.
TEST_F(RelayDriver, APortThatDoesNotOpenSaysWhy) {
  const struct {
    int port;
    const char* why;
  } cases[] = {
      {5, "relay controller port 5: only COM1 to COM4 exist"},
      {1, "COM1: no relay controller, [Devices] COM1 of Station.ini is empty"},
      {4, "COM4 (/dev/kv-no-such-controller): the relay controller's port does not open: No such file or directory"},
      {2, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(driver.openPort(c.port) == 0, c.why[0] == '\0') << c.port;
    char text[200];
    EXPECT_EQ(driver.getPortError(text, sizeof text), int(strlen(c.why))) << c.port;
    EXPECT_STREQ(text, c.why);
  }
  char shortText[5];
  driver.openPort(1);
  EXPECT_EQ(driver.getPortError(shortText, sizeof shortText), 65);  // the whole line's length
  EXPECT_STREQ(shortText, "COM1");
}

TEST_F(RelayDriver, SimulatedControllerKeepsCoilsPerAddress) {
  ASSERT_EQ(driver.openPort(3), 0);
  // The simulator has to treat count and mask as the real controller does, coil 15 with count 8
  // included.
  EXPECT_EQ(driver.setMultCoil(1, 0, 8, 0x8000), 0);
  EXPECT_EQ(driver.setCoil(2, 4, 1), 0);
  EXPECT_EQ(driver.getCoil(1, 0, 16), 0x8000);
  EXPECT_EQ(driver.getCoil(2, 0, 16), 0x0010);
  EXPECT_EQ(driver.setMultCoil(1, 0, 8, 0), 0);
  EXPECT_EQ(driver.getCoil(1, 0, 16), 0);
  EXPECT_EQ(controller.requests(), 0);
}

TEST_F(RelayDriver, BitValueOfIntTestsOneBit) {
  // Bit 31 of -1 is the sign bit. Bits 32 and -1 lie outside an int and must read as clear; a
  // shift that wrapped 32 to 0 would find bit 0 of 5 set.
  const std::tuple<int, int, bool> cases[] = {{0x8000, 15, true}, {0x8000, 14, false}, {1, 0, true},  {-1, 31, true},
                                              {0x0004, 2, true},  {5, 32, false},      {5, -1, false}};
  for (auto [value, bit, set] : cases) EXPECT_EQ(driver.bitValueOfInt(value, bit) != 0, set) << value << " " << bit;
}

// Without the tests' setting the driver reads "Station.ini" in the folder it was loaded from.
TEST(RelayDriverSettings, ComeFromTheLibrarysOwnFolder) {
  testsupport::ScratchFolder folder;
  // A copied file is loaded as a library of its own, and its folder is the scratch folder with the
  // Station.ini written there.
  ASSERT_TRUE(QFile::copy(KV_PROGRAM_DIR "XZXNYN.so", folder.file("XZXNYN.so")));
  folder.write("Station.ini", "[Devices]\nCOM3=simulator\n");
  const QByteArray copyPath = folder.file("XZXNYN.so").toLocal8Bit();
  testsupport::RelayDriverLibrary copy(copyPath.constData());
  ASSERT_TRUE(copy.complete()) << dlerror();
  // This file names no COM1 but a simulated COM3, so the two results show which settings were
  // read.
  EXPECT_EQ(copy.openPort(1), -1);
  EXPECT_EQ(copy.openPort(3), 0);
  EXPECT_EQ(copy.setCoil(1, 0, 1), 0);
  EXPECT_EQ(copy.closePort(), 0);
}

}  // namespace
