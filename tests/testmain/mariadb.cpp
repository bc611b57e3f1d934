/*
 * Starts one database server per process by running a shell script, and gives tests its account,
 * its SQL client and its settings. Every action goes through RunScript, which spawns bash, gathers
 * its output and takes exit status 0 as success. TheServer builds the single Server on first use:
 * it makes a folder, starts the script on a free port, reads the account file the script left
 * there and loads the fixture. The public functions ask PlatformDb first, so a server that failed
 * to start is never sent a command. The error text doubles as state: while it is not empty, no
 * account is handed out.
 */
#include "tests/testmain/mariadb.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/profile.h"

extern char** environ;

namespace testsupport {
namespace {

// Built during static initialisation, before a test can ask for the server, so it is still alive
// when the server's destructor runs the script at exit.
const std::string kScript = std::string(KV_SOURCE_DIR) + "/scripts/platform-db.sh";
const QString kFixture = QStringLiteral(KV_SOURCE_DIR "/tests/fixtures/platform.sql");

// Runs the server script with its arguments, standard input from `inputFile` (or nothing), and collects its
// standard output and error. A script that does not finish within the bound is killed.
bool RunScript(const std::vector<std::string>& args, std::string* output, const std::string& inputFile = {},
               int timeoutSeconds = 120) {
  std::vector<std::string> argv{"bash", kScript};
  argv.insert(argv.end(), args.begin(), args.end());
  // These pointers point into the strings of argv, so argv must not grow or change until the spawn
  // is done. The same holds for env and cenv below.
  std::vector<char*> cargv;
  for (std::string& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);

  // The script watches this process, so that a server never outlives the test binary that started it.
  std::vector<std::string> env{"KV_DB_OWNER_PID=" + std::to_string(getpid())};
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  std::vector<char*> cenv;
  for (std::string& e : env) cenv.push_back(e.data());
  cenv.push_back(nullptr);

  int out[2];
  // Close-on-exec keeps the script from inheriting the pipe's own descriptors; the copies that
  // dup2 makes as 1 and 2 do stay open in it.
  if (pipe2(out, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, inputFile.empty() ? "/dev/null" : inputFile.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, out[1], 2);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "bash", &actions, nullptr, cargv.data(), cenv.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent must give up its write end, or the read below would never see the end of the
  // output.
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    return false;
  }

  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  for (;;) {
    // The time left is worked out anew in each round, so a script that keeps printing cannot
    // stretch the bound. A poll that times out or is interrupted just comes back here.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  close(out[0]);
  // The end of the output comes just before the script's exit: give it the rest of the bound to be reaped.
  int status = 0;
  pid_t reaped;
  while ((reaped = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Still running at the deadline: the second waitpid blocks, which is short after SIGKILL, and
  // leaves no zombie. The status then tells of a signal, not an exit, so the function returns
  // false.
  if (reaped == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    text += "\n(killed: the script did not finish in time)";
  }
  if (output) *output = text;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Binds to port 0 so that the kernel picks a free port, reads the number back and releases it for
// the server to take. Returns 0 when a socket call fails.
int FreeLoopbackPort() {
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return 0;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof a;
  int port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &size) == 0)
    port = ntohs(a.sin_port);
  close(s);
  return port;
}

// The account file that the script writes: DB_KEY=VALUE lines.
PlatformAccount ReadAccount(const std::string& dir) {
  PlatformAccount account;
  std::ifstream in(dir + "/account");
  std::string line;
  while (std::getline(in, line)) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "DB_HOST") account.host = value;
    if (key == "DB_PORT") account.port = std::atoi(value.c_str());
    if (key == "DB_USER") account.user = value;
    if (key == "DB_PASSWORD") account.password = value;
    if (key == "DB_NAME") account.database = value;
    if (key == "DB_STATION_USER") account.stationUser = value;
    if (key == "DB_STATION_PASSWORD") account.stationPassword = value;
  }
  return account;
}

// Owns the folder and the running server. A failing constructor does not throw: it leaves the
// reason in error_, and the destructor cleans up as far as dir_ shows that something was made.
class Server {
 public:
  Server() {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
    char dir[] = "/tmp/kvdb-XXXXXX";
    if (!mkdtemp(dir)) {
      error_ = QStringLiteral("no temporary folder for the database server");
      return;
    }
    dir_ = dir;
    std::string output;
    // A port found free may be taken by another process before the server binds it: try another one.
    for (int attempt = 0; attempt < 3 && !started_; ++attempt)
      started_ = RunScript({"start", dir_, std::to_string(FreeLoopbackPort())}, &output);
    // The output holds only the last attempt's text, since each run of the script overwrites it.
    if (!started_) {
      error_ = QStringLiteral("the database server did not start: ") + QString::fromStdString(output);
      return;
    }
    account_ = ReadAccount(dir_);
    if (!Load(kFixture)) error_ = QStringLiteral("the platform fixture did not load: ") + error_;
  }

  ~Server() {
    if (dir_.empty()) return;
    RunScript({"stop", dir_}, nullptr);  // also after a start that failed half-way
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  const PlatformAccount* account() const { return started_ && error_.isEmpty() ? &account_ : nullptr; }
  QString error() const { return error_; }

  // A failure stores the script's output in error_, and nothing clears it again: from then on
  // account() returns null, and later tests see the server as unavailable.
  bool Load(const QString& file) {
    std::string output;
    if (RunScript({"load", dir_, file.toStdString()}, &output, {}, 60)) return true;
    error_ = QString::fromStdString(output);
    return false;
  }

  bool Sql(const QString& sql, QString* rows) {
    // The SQL reaches the client as standard input, by way of a file that each call overwrites.
    // The inner block closes the stream, so the text is complete on disk before the script opens
    // it.
    const std::string input = dir_ + "/input.sql";
    {
      std::ofstream f(input, std::ios::binary | std::ios::trunc);
      f << sql.toStdString() << '\n';
    }
    std::string output;
    const bool ok = RunScript({"sql", dir_}, &output, input, 60);
    if (rows) *rows = QString::fromStdString(output);
    return ok;
  }

 private:
  std::string dir_;
  bool started_ = false;
  QString error_;
  PlatformAccount account_;
};

Server& TheServer() {
  static Server server;  // started on first use, stopped when the binary ends
  return server;
}

}  // namespace

const PlatformAccount* PlatformDb() { return TheServer().account(); }

QString PlatformDbError() { return TheServer().error(); }

// An empty name stands for the fixture, which is how the default argument reloads it.
bool LoadPlatformSql(const QString& file) { return PlatformDb() && TheServer().Load(file.isEmpty() ? kFixture : file); }

bool RunPlatformSql(const QString& sql, QString* rows) { return PlatformDb() && TheServer().Sql(sql, rows); }

// The folder name is joined as it stands, so it must end with a slash, as ScratchFolder::path()
// does. The writes stop at the first that fails, with the earlier keys already in the file.
bool WritePlatformSettings(const QString& programFolder) {
  const PlatformAccount* db = PlatformDb();
  if (!db) return false;
  const QString ini = programFolder + QStringLiteral("Station.ini");
  const QString section = QStringLiteral("Platform");
  return platform::WritePrivateProfileString(section, "Host", QString::fromStdString(db->host), ini) &&
         platform::WritePrivateProfileString(section, "Port", QString::number(db->port), ini) &&
         platform::WritePrivateProfileString(section, "User", QString::fromStdString(db->stationUser), ini) &&
         platform::WritePrivateProfileString(section, "Password", QString::fromStdString(db->stationPassword), ini) &&
         platform::WritePrivateProfileString(section, "Database", QString::fromStdString(db->database), ini);
}

}  // namespace testsupport
