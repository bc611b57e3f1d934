// The children's import of 2,000 pending children with a 100 KB photograph each, from the test MariaDB server
// and a photo server as the demo starts it (python3's http.server over a folder), beside a plain libcurl loop
// fetching the same photographs from that server in the same run. Meanwhile a probe writes through the shared
// local connection every 50 ms, as the handover does, and reports its longest wait.
//
// Run by hand: build/tests/import_bench (counters: import_s, curl_s, ratio, probe_max_ms; download_s is the
// import's own download function alone over the same photographs).
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <unistd.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <thread>

#include "cloud/LogicProcess.h"
#include "core/HttpDownload.h"
#include "core/MySQLConn.h"
#include "core/TovraneApp.h"
#include "platform/ado/adoconn.h"
#include "platform/appfolder.h"
#include "platform/profile.h"
#include "platform/msgbox.h"
#include "tests/testmain/mariadb.h"
#include "tests/testmain/testsupport.h"

namespace {

// Counts the children, their parents and the photographs alike. Child ids start at 10000 and
// parent ids at 20000 in the same table, so more than 10,000 would make them collide.
constexpr int kChildren = 2000;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// A JPEG of about 100 KB: noise compresses badly, so a small picture at high quality is enough.
QByteArray MakePhoto() {
  QImage image(300, 300, QImage::Format_RGB32);
  // The fixed seed gives the same picture in each run, so the runs stay comparable.
  QRandomGenerator random(7);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, random.generate() | 0xff000000u);
  // Tries quality 95, 90 and so on down to 15 and returns the first result of at most 112,640
  // bytes; if none is that small, the photograph is empty.
  for (int quality = 95; quality > 10; quality -= 5) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", quality);
    if (bytes.size() <= 110 * 1024) return bytes;
  }
  return {};
}

// Builds the platform's rows for all children as five inserts in one text. For i = 5 these are
// child 10005 and parent 20005 in wp_user, the child in nursery 1, the link between the two, the
// picture "photos/p5.jpg" under the parent's id, and a pending entry for the child.
QString PlatformSql() {
  QStringList users, babies, families, images, pending;
  for (int i = 0; i < kChildren; ++i) {
    const int child = 10000 + i, parent = 20000 + i;
    users << QString("(%1, '孩子%1', '%2', '2020', '', ''), (%3, '家长%1', '1', '1990', '137%3', '妈妈')")
                 .arg(child)
                 .arg(i % 2)
                 .arg(parent);
    babies << QString("(%1, 1)").arg(child);
    families << QString("(%1, %2)").arg(parent).arg(child);
    images << QString("(%1, 1, 'photos/p%2.jpg')").arg(parent).arg(i);
    pending << QString("('wp_user', '1', %1, '600', 0)").arg(child);
  }
  return "INSERT INTO wp_user (id, fullname, sex, year, tel, relation) VALUES " + users.join(',') + ";" +
         "INSERT INTO wp_baby_nursery VALUES " + babies.join(',') + ";" + "INSERT INTO wp_family_baby VALUES " +
         families.join(',') + ";" + "INSERT INTO wp_imgurl (user_id, baby_id, imgurl) VALUES " + images.join(',') +
         ";" + "INSERT INTO wp_activedata (tabname, nuid, usrid, roleid, del) VALUES " + pending.join(',') + ";";
}

// libcurl takes any return value other than the number of bytes it handed over as a write error
// and aborts the transfer.
size_t Discard(char*, size_t size, size_t count, void* total) {
  *static_cast<size_t*>(total) += size * count;
  return size * count;
}

// The bare equivalent: one handle, every photograph fetched in turn.
double CurlLoop(const QString& host) {
  CURL* curl = curl_easy_init();
  size_t total = 0;
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &total);
  const auto start = Clock::now();
  for (int i = 0; i < kChildren; ++i) {
    // The server's root is the folder "www", so this path reaches the files the benchmark writes
    // to www/easy/photos.
    const QByteArray url = QString("http://%1/easy/photos/p%2.jpg").arg(host).arg(i).toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_perform(curl);
  }
  const double seconds = Seconds(Clock::now() - start);
  curl_easy_cleanup(curl);
  return seconds;
}

struct PhotoServer {
  QProcess process;
  QString host;
  bool Start(const QString& root) {
    // Its request log would fill a pipe nobody reads and stall the server.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    for (int port = 18000 + int(QCoreApplication::applicationPid() % 1000); port < 19000; port += 7) {
      process.start("python3",
                    {"-m", "http.server", "--bind", "127.0.0.1", "--directory", root, QString::number(port)});
      if (!process.waitForStarted(5000)) return false;
      for (int i = 0; i < 50; ++i) {
        if (testsupport::LoopbackAccepts(port)) {
          host = QString("127.0.0.1:%1").arg(port);
          return true;
        }
        if (process.state() != QProcess::Running) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      process.kill();
      process.waitForFinished();
    }
    return false;
  }
  ~PhotoServer() {
    process.kill();
    process.waitForFinished();
  }
};

void BM_ImportChildren2000(benchmark::State& state) {
  const testsupport::PlatformAccount* db = testsupport::PlatformDb();
  if (!db) return state.SkipWithError(testsupport::PlatformDbError().toStdString().c_str());
  QTemporaryDir dir;
  const QString folder = dir.path() + '/';
  platform::SetAppFolderForTests(folder);
  QDir().mkpath(folder + "pic");
  QDir().mkpath(folder + "www/easy/photos");
  const QByteArray photo = MakePhoto();
  for (int i = 0; i < kChildren; ++i) {
    QFile f(folder + QString("www/easy/photos/p%1.jpg").arg(i));
    f.open(QIODevice::WriteOnly);
    f.write(photo);
  }
  PhotoServer web;
  if (!web.Start(folder + "www")) return state.SkipWithError("the photo server did not start");

  QFile schema(KV_SOURCE_DIR "/core/schema.sql");
  schema.open(QIODevice::ReadOnly);
  QString error;
  platform::ado::CreateDatabaseFile(folder + "nersery.mdb", QString::fromUtf8(schema.readAll()), &error);
  testsupport::WritePlatformSettings(folder);
  platform::WritePrivateProfileString("Platform", "WebHost", web.host, folder + "Station.ini");
  theApp.Create();
  theApp.m_pMySql = std::make_unique<MySQLConn>();
  theApp.m_adoConn->RunSql("insert into wp_nursery values ('1', '13900000001', '彩虹幼儿园')");
  std::atomic<int> boxes{0};
  platform::InstallBoxAnswerer([&](const platform::BoxRequest&) {
    ++boxes;
    return platform::IDOK;
  });

  for (auto _ : state) {
    state.PauseTiming();
    theApp.m_adoConn->RunSql("delete from Tab_StudentInfo");
    testsupport::LoadPlatformSql();
    testsupport::RunPlatformSql(PlatformSql());
    const double curl = CurlLoop(web.host);
    // The import's own download alone, into one file as photographs of one second share their name.
    const auto downloads = Clock::now();
    for (int i = 0; i < kChildren; ++i)
      HttpDownloadToFile(QString("http://%1/easy/photos/p%2.jpg").arg(web.host).arg(i), folder + "pic/same.jpg");
    state.counters["download_s"] = Seconds(Clock::now() - downloads);

    // The probe: a handover-like write through the shared connection every 50 ms.
    std::atomic<bool> done{false};
    std::atomic<long long> longestUs{0};
    std::thread probe([&] {
      while (!done) {
        const auto start = Clock::now();
        theApp.m_adoConn->RunSql("insert into Tab_HistoryInfo (HistoryNo, UserID) values ('probe', '0')");
        const long long us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
        if (us > longestUs) longestUs = us;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    });
    state.ResumeTiming();
    const auto start = Clock::now();
    LogicProcess import([](const QString& text) { platform::MessageBox(nullptr, text); });
    import.ImportChildren("13900000001");
    const double seconds = Seconds(Clock::now() - start);
    state.PauseTiming();
    done = true;
    probe.join();
    state.counters["import_s"] = seconds;
    state.counters["curl_s"] = curl;
    state.counters["ratio"] = seconds / curl;
    state.counters["probe_max_ms"] = double(longestUs) / 1000.0;
    AdoConnection check;
    check.Open(ADOConn::ConnectionString());
    state.counters["rows"] = double(check.OpenRecordset("select iNo from Tab_StudentInfo")->GetRecordCount());
    state.counters["boxes"] = double(boxes.load());
    state.ResumeTiming();
  }
  platform::InstallBoxAnswerer({});
  theApp.Destroy();
  platform::SetAppFolderForTests(QString());
}
BENCHMARK(BM_ImportChildren2000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Done while the program still has a single thread, as libcurl's global set-up is not
  // thread-safe in all its builds.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
