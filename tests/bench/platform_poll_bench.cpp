// One platform poll on loopback against the demo's web host (the generated service), beside a plain curl POST
// of the same request to the same server, and the resident memory over 100,000 polls: a poll must stay far
// below the one-second tick, and hours of polling must not grow the process.
//
// Run by hand: build/tests/platform_poll_bench
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "cloud/PlatformWebService.h"
#include "tools/platformweb/PlatformWeb.h"

namespace {

constexpr int kMemoryPolls = 100000;

const char kRequest[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope "
    "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:ns1=\"urn:vostrel\"><SOAP-ENV:Body "
    "SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><ns1:readx><nuid>55</nuid></ns1:readx>"
    "</SOAP-ENV:Body></SOAP-ENV:Envelope>";

struct Server {
  QTemporaryDir root;
  platformweb::WebHost host{root.path(), [](const QString&) {}};
  Server() { host.Listen(0); }
  QString base() const { return QStringLiteral("127.0.0.1:%1").arg(host.Port()); }
};

Server& TheServer() {
  static Server server;
  return server;
}

double g_pollUs = 0, g_curlUs = 0;

long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

void BM_Poll(benchmark::State& state) {
  PlatformProxy proxy(PlatformOperation::Readx, TheServer().base());
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(proxy.Call(QStringLiteral("55")));
  g_pollUs = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
             double(state.iterations());
}
BENCHMARK(BM_Poll)->Unit(benchmark::kMicrosecond);

size_t Discard(char*, size_t size, size_t n, void*) { return size * n; }

void BM_CurlPost(benchmark::State& state) {
  const std::string url = "http://" + TheServer().base().toStdString() + PlatformProxy::kServicePath;
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: text/xml; charset=utf-8");
  headers = curl_slist_append(headers, "SOAPAction: \"urn:vostrel#soapHandle#readx\"");
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    CURL* curl = curl_easy_init();  // a new connection each time, as the poll makes
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, kRequest);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
    curl_easy_perform(curl);
    curl_easy_cleanup(curl);
  }
  g_curlUs = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
             double(state.iterations());
  curl_slist_free_all(headers);
}
BENCHMARK(BM_CurlPost)->Unit(benchmark::kMicrosecond);

// Polls through the poll's own thread, as the dialog does; the resident set before and after.
void BM_MemoryOver100kPolls(benchmark::State& state) {
  PlatformProxy proxy(PlatformOperation::Readx, TheServer().base());
  for (int i = 0; i < 1000; ++i) proxy.Call(QStringLiteral("55"));  // warm-up: allocator pools settle
  const long before = ResidentKiB();
  for (auto _ : state) {
    for (int64_t i = 0; i < state.range(0); ++i) {
      proxy.Start(QStringLiteral("55"));
      while (proxy.Busy()) std::this_thread::sleep_for(std::chrono::microseconds(50));
      benchmark::DoNotOptimize(proxy.TakeAnswer());
    }
  }
  const long after = ResidentKiB();
  state.counters["rss_before_KiB"] = double(before);
  state.counters["rss_after_KiB"] = double(after);
  state.counters["rss_growth_KiB"] = double(after - before);
}
BENCHMARK(BM_MemoryOver100kPolls)->Arg(1000)->Arg(kMemoryPolls)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  curl_global_init(CURL_GLOBAL_DEFAULT);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  if (g_pollUs > 0 && g_curlUs > 0)
    std::printf("poll %.1f us, plain curl POST %.1f us: ratio %.2f\n", g_pollUs, g_curlUs, g_pollUs / g_curlUs);
  curl_global_cleanup();
  return 0;
}
