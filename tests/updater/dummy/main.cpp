// A stand-in for the main program in the updater's tests: it appends "start <pid>" to "starts.log" in its own
// folder, then waits until it is asked to end (SIGTERM) and appends "end <pid>". With the argument "stubborn" it
// ignores SIGTERM, so that only SIGKILL ends it.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string LogPath() {
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string path(exe, n > 0 ? size_t(n) : 0);
  return path.substr(0, path.rfind('/') + 1) + "starts.log";
}

void Append(const char* what) {
  if (FILE* f = std::fopen(LogPath().c_str(), "a")) {
    std::fprintf(f, "%s %d\n", what, int(getpid()));
    std::fclose(f);
  }
}

volatile sig_atomic_t g_end = 0;
void OnTerm(int) { g_end = 1; }

}  // namespace

int main(int argc, char** argv) {
  const bool stubborn = argc > 1 && std::strcmp(argv[1], "stubborn") == 0;
  signal(SIGTERM, stubborn ? SIG_IGN : OnTerm);
  Append("start");
  for (int i = 0; i < 600 && !g_end; ++i) usleep(100000);  // never outlives a test run by much
  Append("end");
  return 0;
}
