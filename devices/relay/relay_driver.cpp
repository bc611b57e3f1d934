#include "devices/relay/relay_driver.h"

#include <dlfcn.h>
#include <modbus/modbus.h>

#include <QFileInfo>
#include <QString>
#include <array>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/profile.h"

#define KV_EXPORT __attribute__((visibility("default")))

namespace {

constexpr int kCoilCount = 16;
constexpr int kMaxAddress = 247;  // the largest Modbus slave address
constexpr int kDefaultBaud = 9600;
constexpr int kAnswerTimeoutUs = 500000;

// One open port. Coil states travel as one byte per coil, 0 or 1.
class Backend {
 public:
  virtual ~Backend() = default;
  virtual bool Write(int address, int first, const std::vector<uint8_t>& states) = 0;
  virtual bool Read(int address, int first, int count, uint8_t* states) = 0;
};

// The controller on a serial line, spoken to in Modbus RTU: one coil with "write single coil", several with
// "write multiple coils", reads with "read coils".
class ModbusBackend : public Backend {
 public:
  explicit ModbusBackend(modbus_t* ctx) : ctx_(ctx) {}
  ~ModbusBackend() override {
    modbus_close(ctx_);
    modbus_free(ctx_);
  }

  static std::unique_ptr<Backend> Open(const QString& device, int baud) {
    modbus_t* ctx = modbus_new_rtu(device.toLocal8Bit().constData(), baud, 'N', 8, 1);
    if (!ctx) return nullptr;
    modbus_set_response_timeout(ctx, 0, kAnswerTimeoutUs);
    if (modbus_connect(ctx) != 0) {
      modbus_free(ctx);
      return nullptr;
    }
    return std::make_unique<ModbusBackend>(ctx);
  }

  bool Write(int address, int first, const std::vector<uint8_t>& states) override {
    if (modbus_set_slave(ctx_, address) != 0) return false;
    int n = int(states.size());
    int done = n == 1 ? modbus_write_bit(ctx_, first, states[0]) : modbus_write_bits(ctx_, first, n, states.data());
    return done == n;
  }

  bool Read(int address, int first, int count, uint8_t* states) override {
    return modbus_set_slave(ctx_, address) == 0 && modbus_read_bits(ctx_, first, count, states) == count;
  }

 private:
  modbus_t* ctx_;
};

// Coils in memory, sixteen for every address, for demonstrations without a controller.
class SimulatedBackend : public Backend {
 public:
  bool Write(int address, int first, const std::vector<uint8_t>& states) override {
    for (size_t i = 0; i < states.size(); ++i) coils_[address][first + i] = states[i];
    return true;
  }
  bool Read(int address, int first, int count, uint8_t* states) override {
    std::copy_n(coils_[address].begin() + first, count, states);
    return true;
  }

 private:
  std::array<std::array<uint8_t, kCoilCount>, kMaxAddress + 1> coils_{};
};

std::mutex g_mutex;  // the port is opened and closed on worker threads and switched on the interface thread
std::unique_ptr<Backend> g_port;
QString g_settingsForTests;

// "Station.ini" in the folder this library was loaded from.
QString SettingsFile() {
  if (!g_settingsForTests.isEmpty()) return g_settingsForTests;
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&OpenPort), &info) || !info.dli_fname) return {};
  return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath() + "/Station.ini";
}

bool ValidAddress(int address) { return address >= 1 && address <= kMaxAddress; }
bool ValidRange(int first, int count) { return first >= 0 && count >= 1 && first + count <= kCoilCount; }

}  // namespace

extern "C" {

KV_EXPORT int OpenPort(int port) {
  std::lock_guard lock(g_mutex);
  g_port.reset();  // opening again first lets go of the port that was open
  if (port < 1 || port > 4) return -1;
  const QString settings = SettingsFile();
  const QString device =
      platform::GetPrivateProfileString("Devices", QStringLiteral("COM%1").arg(port), "", settings).trimmed();
  if (device.isEmpty()) return -1;
  if (device.compare("simulator", Qt::CaseInsensitive) == 0) {
    g_port = std::make_unique<SimulatedBackend>();
  } else {
    g_port =
        ModbusBackend::Open(device, platform::GetPrivateProfileInt("Devices", "RelayBaud", kDefaultBaud, settings));
  }
  return g_port ? 0 : -1;
}

KV_EXPORT int ClosePort(void) {
  std::lock_guard lock(g_mutex);
  g_port.reset();
  return 0;
}

KV_EXPORT int SetCoil(int address, int coil, int value) {
  std::lock_guard lock(g_mutex);
  if (!g_port || !ValidAddress(address) || !ValidRange(coil, 1) || (value != 0 && value != 1)) return -1;
  return g_port->Write(address, coil, {uint8_t(value)}) ? 0 : -1;
}

KV_EXPORT int GetCoil(int address, int first, int count) {
  std::lock_guard lock(g_mutex);
  if (!g_port || !ValidAddress(address) || !ValidRange(first, count)) return -1;
  std::array<uint8_t, kCoilCount> states{};
  if (!g_port->Read(address, first, count, states.data())) return -1;
  int mask = 0;
  for (int i = 0; i < count; ++i) mask |= (states[i] ? 1 : 0) << i;
  return mask;
}

KV_EXPORT unsigned char BitValueOfInt(int value, int bit) {
  if (bit < 0 || bit > 31) return 0;
  return (static_cast<unsigned>(value) >> bit) & 1u;
}

KV_EXPORT int SetMultCoil(int address, int first, int count, int mask) {
  std::lock_guard lock(g_mutex);
  if (!g_port || !ValidAddress(address) || !ValidRange(first, count)) return -1;
  const int coils = kCoilCount - first;  // up to the last coil, whatever the count
  if (static_cast<unsigned>(mask) >> coils) return -1;
  std::vector<uint8_t> states(coils);
  for (int i = 0; i < coils; ++i) states[i] = (static_cast<unsigned>(mask) >> i) & 1u;
  return g_port->Write(address, first, states) ? 0 : -1;
}

KV_EXPORT void SetSettingsFileForTests(const char* path) {
  std::lock_guard lock(g_mutex);
  g_settingsForTests = path ? QString::fromLocal8Bit(path) : QString();
}

}  // extern "C"
