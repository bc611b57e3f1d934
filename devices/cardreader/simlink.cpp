/*
 * Carries text commands to the simulated reader over a Unix-domain socket, and holds the client
 * side that sends them. SyncListening starts or joins one background thread as simulated ports
 * open and close. That thread takes connections in turn: it reads a line, runs it through
 * RunCommand, sends the answer and closes. Commands reach the reader through the functions of
 * cardsim.h, which take its lock call by call, so the thread holds no lock between them. An
 * eventfd ends the thread's waits when it has to stop.
 */
#include "devices/cardreader/simlink.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "devices/cardreader/cardreader.h"
#include "devices/cardreader/cardsim.h"
#include "platform/appfolder.h"
#include "platform/diag.h"

namespace devices::cardsim {
namespace {

// The longest put line has 3 + 1 + 8 + 1 + 12 + 1 + 32 = 58 characters.
constexpr size_t kMaxLine = 256;
constexpr int kClientTimeoutMs = 2000;  // a client that sends no whole line by then is dropped
constexpr int kAnswerTimeoutMs = 5000;

std::string Hex(const uint8_t* bytes, size_t n) {
  std::string s;
  char two[3];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(two, sizeof two, "%02X", bytes[i]);
    s += two;
  }
  return s;
}

// Decodes an even number of hex digits (at most `max` bytes) through the reader's own a_hex. No digits are no
// bytes: an empty vector has no buffer to give a_hex, which would refuse it.
bool Unhex(const std::string& hex, size_t max, std::vector<uint8_t>& out) {
  // The cap also keeps the cast to int16_t below in range: the largest `max` used here is 16
  // bytes, so 32 digits.
  if (hex.size() % 2 || hex.size() > 2 * max) return false;
  out.assign(hex.size() / 2, 0);
  return hex.empty() || a_hex(hex.c_str(), out.data(), int16_t(hex.size())) == RF_OK;
}

// Every argument is checked before PlaceCard, so a refused command leaves the card on the reader
// as it was. A missing word stays empty: that fails for serial and key, but gives an all-zero
// identity block.
std::string PutCard(std::istringstream& args) {
  std::string serialHex, keyHex, identityHex;
  args >> serialHex >> keyHex >> identityHex;
  std::vector<uint8_t> serialBytes, identity;
  if (serialHex.size() != 8 || !Unhex(serialHex, 4, serialBytes)) return "error serial must be 8 hex digits";
  const auto key = KeyFromHex(keyHex);
  if (!key) return "error key must be 12 hex digits";
  if (!Unhex(identityHex, kBlockSize, identity)) return "error identity must be at most 32 hex digits";
  uint32_t serial = 0;
  // The first digit pair is the highest byte: "01020304" becomes 0x01020304, which Show prints
  // alike, while MakeCard stores it in block 0 as 04 03 02 01.
  for (uint8_t b : serialBytes) serial = serial << 8 | b;
  PlaceCard(MakeCard(serial, std::string(identity.begin(), identity.end()), *key));
  return "ok";
}

std::string Show() {
  std::string s = ReaderAttached() ? "ok attached" : "ok detached";
  const auto card = CardOnReader();
  if (!card) return s + ", no card";
  char serial[9];
  std::snprintf(serial, sizeof serial, "%08X", unsigned(card->serial));
  const Block& id = card->blocks[kIdentityBlock];
  return s + ", card " + serial + " identity " + Hex(id.data(), id.size());
}

// A negative wakeFd means there is no stop to watch for. A stop wins over data that is ready, and
// a timeout or a failed poll gives false too.
bool WaitFor(int fd, short events, int wakeFd, int timeoutMs) {
  pollfd fds[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
  int n = poll(fds, wakeFd >= 0 ? 2 : 1, timeoutMs);
  return n > 0 && (fds[0].revents & events) && !(wakeFd >= 0 && fds[1].revents);
}

// Reads up to the first newline within the time limit; false when the peer sent none.
bool ReadLine(int fd, int wakeFd, int timeoutMs, std::string& line) {
  line.clear();
  char buffer[kMaxLine];
  while (line.size() < kMaxLine) {
    if (!WaitFor(fd, POLLIN, wakeFd, timeoutMs)) return false;
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    // Text from a peer that closes without a newline still counts as the line.
    if (n <= 0) return !line.empty();
    line.append(buffer, size_t(n));
    if (auto end = line.find('\n'); end != std::string::npos) {
      line.resize(end);
      return true;
    }
  }
  return false;
}

void SendAll(int fd, const std::string& text) {
  for (size_t sent = 0; sent < text.size();) {
    // Without MSG_NOSIGNAL, a peer that has already closed would raise SIGPIPE, which by default
    // ends the whole program.
    ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += size_t(n);
  }
}

int ConnectTo(const std::string& path) {
  sockaddr_un addr{};
  // The >= leaves room for the terminating zero, which comes from the zeroed addr because copy
  // writes none.
  if (path.empty() || path.size() >= sizeof addr.sun_path) return -1;
  addr.sun_family = AF_UNIX;
  path.copy(addr.sun_path, path.size());
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return fd;
  if (fd >= 0) close(fd);
  return -1;
}

constexpr int kAcceptRetryMs = 100;

void Serve(int listenFd, int wakeFd) {
  for (;;) {
    pollfd fds[2] = {{listenFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    int client = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
      // With no descriptor left the waiting connection keeps the listener readable: wait a little (or for the
      // stop) instead of spinning, then try again.
      if (errno != EINTR && errno != ECONNABORTED) {
        pollfd wake{wakeFd, POLLIN, 0};
        if (poll(&wake, 1, kAcceptRetryMs) > 0) return;
      }
      continue;
    }
    std::string line;
    if (ReadLine(client, wakeFd, kClientTimeoutMs, line)) SendAll(client, RunCommand(line) + "\n");
    close(client);
  }
}

// A joinable thread_ is the mark of a running listener; after a failed Start it stays unjoinable,
// so the next Sync with an open port tries again.
class Listener {
 public:
  ~Listener() { Stop(); }

  void Sync() {
    // The port count is read under mutex_, so when opens and closes overlap, the last Sync acts on
    // the latest count. The caller must not hold the reader's lock: OpenPortCount takes it, and
    // Stop may wait for a command that needs it.
    std::lock_guard lock(mutex_);
    const bool wanted = OpenPortCount() > 0;
    if (wanted && !thread_.joinable()) Start();
    if (!wanted && thread_.joinable()) Stop();
  }

 private:
  void Start() {
    path_ = SocketPath(platform::AppFolder());
    // A simulator of the same program folder that still answers keeps its socket; a file left by a crash
    // is replaced.
    if (int other = ConnectTo(path_); other >= 0) {
      close(other);
      platform::Diag(1, QStringLiteral("another simulated card reader answers on %1").arg(path_.c_str()));
      return;
    }
    sockaddr_un addr{};
    if (path_.empty() || path_.size() >= sizeof addr.sun_path) {
      platform::Diag(2, QStringLiteral("no room for the card reader socket %1").arg(path_.c_str()));
      return;
    }
    addr.sun_family = AF_UNIX;
    path_.copy(addr.sun_path, path_.size());
    // bind fails on a path that exists, even when no process listens there any more.
    unlink(path_.c_str());
    listenFd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The mode is set before listen, so no client can connect while the file still has its default
    // permissions.
    if (listenFd_ < 0 || bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        chmod(path_.c_str(), 0600) != 0 || listen(listenFd_, 4) != 0 || (wakeFd_ = eventfd(0, EFD_CLOEXEC)) < 0) {
      platform::Diag(2, QStringLiteral("cannot listen on %1 for the card tool").arg(path_.c_str()));
      CloseAll();
      return;
    }
    thread_ = std::thread(Serve, listenFd_, wakeFd_);
  }

  void Stop() {
    if (!thread_.joinable()) return;
    uint64_t one = 1;
    // Nobody reads the eventfd back, so it stays readable: it ends a wait inside ReadLine and then
    // the next poll in Serve as well.
    if (write(wakeFd_, &one, sizeof one) < 0) platform::Diag(2, "cannot wake the card reader socket's thread");
    // Serve works on copies of both descriptors, so they may be closed only after the join.
    thread_.join();
    CloseAll();
  }

  void CloseAll() {
    if (listenFd_ >= 0) {
      close(listenFd_);
      unlink(path_.c_str());
    }
    if (wakeFd_ >= 0) close(wakeFd_);
    listenFd_ = wakeFd_ = -1;
  }

  std::mutex mutex_;
  std::thread thread_;
  std::string path_;
  int listenFd_ = -1;
  int wakeFd_ = -1;
};

}  // namespace

std::string SocketPath(const QString& programFolder) {
  static const QString runtime = platform::UserRuntimeFolder();
  if (runtime.isEmpty()) return {};
  // Resolving links gives the program and the card tool the same name for one folder, whichever
  // path each was given.
  QString folder = QFileInfo(programFolder).canonicalFilePath();
  if (folder.isEmpty()) folder = programFolder;
  while (folder.endsWith('/')) folder.chop(1);
  const QByteArray tag = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
  return (runtime + "/kelvanu-cardreader-" + QString::fromLatin1(tag) + ".sock").toStdString();
}

std::string RunCommand(std::string_view line) {
  std::istringstream args{std::string(line)};
  std::string command;
  args >> command;
  if (command == "put") return PutCard(args);
  if (command == "show") return Show();
  if (command == "take") {
    RemoveCard();
  } else if (command == "attach" || command == "detach") {
    SetReaderAttached(command == "attach");
  } else {
    return "error unknown command: put, take, attach, detach or show";
  }
  return "ok";
}

// True means that an answer line came, even one that starts with "error".
bool SendCommand(const QString& programFolder, std::string_view line, std::string& answer) {
  const std::string path = SocketPath(programFolder);
  int fd = ConnectTo(path);
  if (fd < 0) {
    answer = "no simulated card reader listens on " + path + " (is a simulated reader port open?)";
    return false;
  }
  SendAll(fd, std::string(line) + "\n");
  bool ok = ReadLine(fd, -1, kAnswerTimeoutMs, answer);
  close(fd);
  if (!ok) answer = "the simulated card reader did not answer";
  return ok;
}

void SyncListening() {
  // rf_init uses the reader before it first gets here, so at exit this listener is destroyed, and
  // its thread joined, while the reader still exists.
  static Listener listener;
  listener.Sync();
}

}  // namespace devices::cardsim
