// The updater's download of a 100 MB file (fetched, digested, signature checked, installed) beside a plain libcurl
// download of the same file to disk, both from python3's http.server on loopback as the demo update server runs.
// The figure that counts is the ratio printed at the end (goal: at most 1.3).
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <thread>

#include "updater/UpdateNet.h"
#include "updater/UpdateSignature.h"
#include "tests/testmain/testsupport.h"

namespace {

// Both benchmarks report throughput from this size. It has to stay a multiple of 4 because the
// payload is filled in 32-bit words: 104,857,600 / 4 = 26,214,400 words leave no byte unset.
constexpr qsizetype kFileBytes = 100 * 1024 * 1024;
// Signing and DownloadFile() both take this version and the name "big.bin"; if the two sides
// differed, the signature would not match.
const std::string kVersion = "bench";

struct Server {
  QTemporaryDir served, target;
  EvpKey key{EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")};
  QProcess python;
  int port = 0;
  std::string url;

  Server() {
    QByteArray bytes(kFileBytes, Qt::Uninitialized);
    // The fixed seed makes the payload the same in each run, so results of different runs stay
    // comparable.
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    Write("big.bin", bytes);
    Write("big.bin.sig", SignUpdateFile(key.get(), kVersion, "big.bin", Sha256Of(bytes)));
    // Derives the port from the process id, so that two runs at once rarely collide: process 41234
    // gives 20000 + 1234 = 21234.
    port = 20000 + int(QCoreApplication::applicationPid() % 20000);
    python.start("python3",
                 {"-m", "http.server", "--bind", "127.0.0.1", "--directory", served.path(), QString::number(port)});
    // Waits at most 100 * 50 ms = 5 s for python to accept, which keeps its start out of the first
    // timed download.
    for (int i = 0; i < 100 && !Listening(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    url = "http://127.0.0.1:" + std::to_string(port) + "/big.bin";
  }
  ~Server() {
    // The process has to be gone before the members are destroyed, since it serves from the
    // temporary folder that goes with them.
    python.kill();
    python.waitForFinished();
  }
  bool Listening() const { return testsupport::LoopbackAccepts(port); }
  void Write(const QString& name, const QByteArray& bytes) {
    QFile f(served.filePath(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) std::abort();
  }
};

// Benchmark functions receive nothing but their State, so main() hands them the server through
// this pointer.
Server* g_server = nullptr;

void BM_DownloadFile(benchmark::State& state) {
  const QString path = g_server->target.filePath("big.bin");
  for (auto _ : state) {
    const auto file = DownloadFile(g_server->url, path, {g_server->key.get(), kVersion, "big.bin"});
    if (!file || !file->Install()) state.SkipWithError("the download failed");
  }
  state.SetBytesProcessed(state.iterations() * kFileBytes);
}
// Wall time is what counts, as much of a download is waiting. UseRealTime() also adds "/real_time"
// to the name under which main() looks the result up.
BENCHMARK(BM_DownloadFile)->Unit(benchmark::kMillisecond)->UseRealTime();

size_t WriteToFile(char* data, size_t size, size_t count, void* file) {
  // libcurl expects the number of bytes taken and ends the transfer on any other value, hence
  // items times size.
  return std::fwrite(data, size, count, static_cast<FILE*>(file)) * size;
}

void BM_PlainCurl(benchmark::State& state) {
  const QByteArray path = QFile::encodeName(g_server->target.filePath("plain.bin"));
  for (auto _ : state) {
    FILE* file = std::fopen(path.constData(), "wb");
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, g_server->url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteToFile);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, file);
    if (curl_easy_perform(curl) != CURLE_OK) state.SkipWithError("the download failed");
    curl_easy_cleanup(curl);
    // Closing inside the loop puts the flush of the stdio buffer into the measured time.
    std::fclose(file);
  }
  state.SetBytesProcessed(state.iterations() * kFileBytes);
}
BENCHMARK(BM_PlainCurl)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps each benchmark's time per iteration for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> seconds;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && r.iterations > 0)
        seconds[r.benchmark_name()] = r.real_accumulated_time / double(r.iterations);
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  curl_global_init(CURL_GLOBAL_DEFAULT);
  benchmark::Initialize(&argc, argv);
  Server server;
  g_server = &server;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // operator[] yields 0 for a benchmark that a filter left out, and then no ratio is printed.
  const double updater = reporter.seconds["BM_DownloadFile/real_time"];
  const double plain = reporter.seconds["BM_PlainCurl/real_time"];
  if (updater > 0 && plain > 0)
    std::printf("DownloadFile %.0f ms, plain libcurl %.0f ms: ratio %.2f (goal at most 1.30)\n", updater * 1e3,
                plain * 1e3, updater / plain);
  g_server = nullptr;
  return 0;
}
