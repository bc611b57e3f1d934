#include "devices/relay/relay_driver.h"

#include <dlfcn.h>
#include <modbus/modbus.h>
#include <poll.h>

#include <QByteArray>
#include <QFileInfo>
#include <QString>
#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <variant>
#include <vector>

#include "platform/profile.h"

#define KV_EXPORT __attribute__((visibility("default")))

namespace {

constexpr int kCoilCount = 16;
constexpr int kMaxAddress = 247;  // the largest Modbus slave address
constexpr int kDefaultBaud = 9600;
constexpr std::chrono::milliseconds kAnswerTimeout{500};
constexpr std::chrono::milliseconds kDrainBound{3000};  // the longest a failed request drains the line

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

  // The port open, or the system's error number of why the device would not open.
  static std::variant<std::unique_ptr<Backend>, int> Open(const QString& device, int baud) {
    modbus_t* ctx = modbus_new_rtu(device.toLocal8Bit().constData(), baud, 'N', 8, 1);
    if (!ctx) return errno ? errno : EINVAL;
    modbus_set_response_timeout(ctx, 0, uint32_t(kAnswerTimeout.count()) * 1000);
    if (modbus_connect(ctx) != 0) {
      const int error = errno;
      modbus_free(ctx);
      return error;
    }
    return std::make_unique<ModbusBackend>(ctx);
  }

  bool Write(int address, int first, const std::vector<uint8_t>& states) override {
    const int n = int(states.size());
    return InStep(address, [&] {
      const int done =
          n == 1 ? modbus_write_bit(ctx_, first, states[0]) : modbus_write_bits(ctx_, first, n, states.data());
      return done == n;
    });
  }

  bool Read(int address, int first, int count, uint8_t* states) override {
    return InStep(address, [&] { return modbus_read_bits(ctx_, first, count, states) == count; });
  }

 private:
  // Runs one request so that its answer is the one read. Whatever waits on the line (line noise, the rest of a
  // broken frame) is discarded before the request goes out. After a failure an answer may still be on its way,
  // to a request that timed out or whose answer was read garbled: it is drained, so that the next request does
  // not take it for its own.
  template <class Request>
  bool InStep(int address, Request request) {
    if (modbus_set_slave(ctx_, address) != 0) return false;
    modbus_flush(ctx_);
    if (request()) return true;
    DrainLateAnswer();
    return false;
  }

  // Discards what arrives until the line has been quiet for an answer time-out; a line that never goes quiet
  // is given up on after a bound, and the next request's flush deals with what remains.
  void DrainLateAnswer() {
    using namespace std::chrono;
    const steady_clock::time_point giveUp = steady_clock::now() + kDrainBound;
    pollfd line{modbus_get_socket(ctx_), POLLIN, 0};
    for (auto left = giveUp - steady_clock::now(); left > left.zero(); left = giveUp - steady_clock::now()) {
      const auto quiet = std::min(ceil<milliseconds>(left), kAnswerTimeout);
      const int ready = ::poll(&line, 1, int(quiet.count()));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0 || !(line.revents & POLLIN)) return;
      modbus_flush(ctx_);
    }
  }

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
QByteArray g_portError;  // why the last OpenPort failed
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
  g_portError.clear();
  if (port < 1 || port > 4) {
    g_portError = QStringLiteral("relay controller port %1: only COM1 to COM4 exist").arg(port).toUtf8();
    return -1;
  }
  const QString settings = SettingsFile();
  const QString device =
      platform::GetPrivateProfileString("Devices", QStringLiteral("COM%1").arg(port), "", settings).trimmed();
  if (device.isEmpty()) {
    g_portError =
        QStringLiteral("COM%1: no relay controller, [Devices] COM%1 of Station.ini is empty").arg(port).toUtf8();
    return -1;
  }
  if (device.compare("simulator", Qt::CaseInsensitive) == 0) {
    g_port = std::make_unique<SimulatedBackend>();
    return 0;
  }
  auto opened =
      ModbusBackend::Open(device, platform::GetPrivateProfileInt("Devices", "RelayBaud", kDefaultBaud, settings));
  if (const int* error = std::get_if<int>(&opened)) {
    g_portError = QStringLiteral("COM%1 (%2): the relay controller's port does not open: %3")
                      .arg(port)
                      .arg(device, QString::fromLocal8Bit(std::strerror(*error)))
                      .toUtf8();
    return -1;
  }
  g_port = std::move(std::get<std::unique_ptr<Backend>>(opened));
  return 0;
}

KV_EXPORT int GetPortError(char* text, int size) {
  std::lock_guard lock(g_mutex);
  if (text && size > 0) {
    const int length = std::min<int>(size - 1, g_portError.size());
    std::memcpy(text, g_portError.constData(), length);
    text[length] = '\0';
  }
  return g_portError.size();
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
