// The updater's requests: the version query's headers and failures, and a file fetched beside its target and
// installable only when whole and signed, with its mode, never leaving a temporary file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QDir>
#include <QRegularExpression>
#include <atomic>
#include <thread>

#include "tests/updater/update_fixture.h"
#include "updater/UpdateNet.h"

namespace {

using testsupport::TinyHttpServer;
using updatetest::Release;
using namespace std::chrono_literals;

// Shortened request limits for as long as the object lives; the destructor hands over an empty
// value again. Each test declares it first, so it is destroyed last, after the server and the
// folders.
struct QuickLimits {
  QuickLimits() { SetUpdateNetLimitsForTests({2000ms, 1000ms}); }
  ~QuickLimits() { SetUpdateNetLimitsForTests({}); }
};

// The mask drops the file type that st_mode also holds, so a plain file compares as 0644. A failed
// stat gives 0.
mode_t ModeOf(const QString& path) {
  struct stat st {};
  return stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Hidden entries are asked for because a fetched file waits under a name that starts with a dot;
// without them a leftover would go unseen. Folders are left out, and the order by name puts a dot
// file first.
QStringList FilesIn(const QString& folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Fetched and at once installed: 0, or -1 when either fails.
int DownloadAndInstall(const std::string& url, const QString& path, const FileCheck& check) {
  // The staged file is destroyed on return, so any temporary has to be gone by the time the caller
  // lists the folder, after a failed Install too.
  const std::unique_ptr<StagedFile> file = DownloadFile(url, path, check);
  return file && file->Install() ? 0 : -1;
}

TEST(UpdateNet, VersionQuerySendsItsHeadersAndTakesOnlySuccess) {
  QuickLimits quick;
  TinyHttpServer server;
  const QByteArray path = "/update/update.php?action=auto&&val=free";
  server.SetAnswer(path, testsupport::HttpResponse(200, "x#2.1#1#http://h/#a"));
  const std::string base = "http://" + server.base().toStdString();
  EXPECT_EQ(HttpGetText(base + path.toStdString()), "x#2.1#1#http://h/#a");
  const auto request = server.requests().value(0);
  EXPECT_EQ(request.path, path);  // "&&" as it stands
  EXPECT_EQ(request.header("Accept"), "*/*");
  EXPECT_EQ(request.header("Pragma"), "no-cache");
  EXPECT_TRUE(QRegularExpression("^Agent\\d+$").match(QString::fromLatin1(request.header("User-Agent"))).hasMatch())
      << request.header("User-Agent").toStdString();

  // The error body holds the same "#" separators as a version answer, so only the status tells it
  // from one.
  server.SetAnswer("/err", testsupport::HttpResponse(500, "<body style=\"color:#f00\">a#b#1#c#d</body>"));
  server.SetFault("/silent", TinyHttpServer::Fault::Stall);
  EXPECT_EQ(HttpGetText(base + "/err"), kHttpError);
  EXPECT_EQ(HttpGetText(base + "/missing"), kHttpError);
  EXPECT_EQ(HttpGetText(base + "/silent"), kHttpError);
  EXPECT_EQ(HttpGetText("http://127.0.0.1:1/x"), kHttpError);
  EXPECT_EQ(HttpGetText("file:///etc/passwd"), kHttpError);
}

TEST(UpdateNet, InstallsOnlyWholeSignedFiles) {
  QuickLimits quick;
  Release r;
  testsupport::ScratchFolder target;
  const EvpKey stranger = updatetest::MakeKey();
  r.Add("plain.txt", "plain bytes");
  r.Add("tool", "\177ELF-ish program");
  r.Add("script", "#!/bin/sh\necho hi\n");
  r.Add("kept.txt", "new bytes");
  r.Add("stranger.txt", "bytes", stranger.get());
  r.Add("renamed.txt", "bytes", nullptr, "other.txt");
  r.Add("older.txt", "bytes", nullptr, {}, "2.0.0.0");
  r.Add("missing.txt", "bytes");
  r.Add("short.txt", QByteArray(4000, 's'));
  r.Add("page.txt", "bytes");
  r.Add("nosig.txt", "bytes");
  r.Add("sub/in.txt", "in a folder");
  r.Add("nofolder/x.txt", "bytes");
  r.Add("adir", "bytes");
  QFile::remove(r.files.file("nosig.txt.sig"));
  // A fault belongs to one exact path, so the ".sig" of each of these files is still served and
  // the file itself has to cause the refusal. For short.txt 2000 of the announced 4000 bytes
  // arrive.
  r.server.SetFault("/files/missing.txt", TinyHttpServer::Fault::NotFound);
  r.server.SetFault("/files/short.txt", TinyHttpServer::Fault::Short);
  r.server.SetFault("/files/page.txt", TinyHttpServer::Fault::HtmlPage);
  target.write("kept.txt", "old bytes");
  target.write("stranger.txt", "old bytes");
  QFile::setPermissions(target.file("kept.txt"), QFile::ReadOwner | QFile::WriteOwner);
  QDir().mkpath(target.file("sub"));
  QDir().mkpath(target.file("adir"));

  struct Case {
    std::string name;
    int result;
    QByteArray bytes;  // the target's bytes afterwards, empty: none
    mode_t mode;
  };
  const Case cases[] = {
      {"plain.txt", 0, "plain bytes", 0644},
      {"tool", 0, "\177ELF-ish program", 0755},
      {"script", 0, "#!/bin/sh\necho hi\n", 0755},
      {"kept.txt", 0, "new bytes", 0600},  // a replaced file keeps its mode
      {"stranger.txt", -1, "old bytes", 0644},
      {"renamed.txt", -1, "", 0},
      {"older.txt", -1, "", 0},
      {"missing.txt", -1, "", 0},
      {"short.txt", -1, "", 0},
      {"page.txt", -1, "", 0},
      {"nosig.txt", -1, "", 0},
      {"sub/in.txt", 0, "in a folder", 0644},
      {"nofolder/x.txt", -1, "", 0},  // its folder cannot take the file
      {"adir", -1, "", 0},            // a folder stands in the way
  };
  // Set outright, so that the mode expected for the untouched file does not depend on the umask of
  // the test run.
  QFile::setPermissions(target.file("stranger.txt"),
                        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
  for (const Case& c : cases) {
    const QString path = target.file(QString::fromStdString(c.name));
    EXPECT_EQ(DownloadAndInstall(r.url(c.name), path, {r.key.get(), r.version, c.name}), c.result) << c.name;
    EXPECT_EQ(target.read(QString::fromStdString(c.name)), c.bytes) << c.name;
    if (!c.bytes.isEmpty()) {
      EXPECT_EQ(ModeOf(path), c.mode) << c.name;
    }
  }
  EXPECT_EQ(FilesIn(target.path()), QStringList({"kept.txt", "plain.txt", "script", "stranger.txt", "tool"}));

  // A release may move: redirects are followed, to the web protocols only.
  const auto redirect = [](const std::string& to) {
    return "HTTP/1.1 302 Found\r\nLocation: " + QByteArray::fromStdString(to) +
           "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  };
  // The signature is redirected too, and the check names plain.txt: what counts is the name that
  // was signed, not the address asked for or the name of the target.
  r.server.SetAnswer("/files/moved.txt", redirect(r.url("plain.txt")));
  r.server.SetAnswer("/files/moved.txt.sig", redirect(r.url("plain.txt.sig")));
  r.server.SetAnswer("/files/local.txt", redirect("file://" + target.file("kept.txt").toStdString()));
  r.server.SetAnswer("/files/local.txt.sig", redirect(r.url("plain.txt.sig")));
  EXPECT_EQ(DownloadAndInstall(r.url("moved.txt"), target.file("moved.txt"), {r.key.get(), r.version, "plain.txt"}), 0);
  EXPECT_EQ(target.read("moved.txt"), "plain bytes");
  EXPECT_EQ(DownloadAndInstall(r.url("local.txt"), target.file("local.txt"), {r.key.get(), r.version, "plain.txt"}),
            -1);
  EXPECT_EQ(FilesIn(target.file("sub")), QStringList({"in.txt"}));
  // The same file passed with the release's key; with a null key it is refused, not taken
  // unchecked.
  EXPECT_EQ(DownloadAndInstall(r.url("plain.txt"), target.file("x"), {nullptr, r.version, "plain.txt"}), -1);
}

// Until it is installed a fetched file waits beside its target, which stays as it was; one never installed leaves
// nothing behind.
TEST(UpdateNet, AFetchedFileWaitsBesideItsTarget) {
  QuickLimits quick;
  Release r;
  testsupport::ScratchFolder target;
  r.Add("a.txt", "new");
  target.write("a.txt", "old");
  // The pass without an install comes first: it leaves "old" in place, which the second pass
  // expects to find before it installs.
  for (const bool install : {false, true}) {
    SCOPED_TRACE(install);
    std::unique_ptr<StagedFile> file =
        DownloadFile(r.url("a.txt"), target.file("a.txt"), {r.key.get(), r.version, "a.txt"});
    ASSERT_TRUE(file);
    EXPECT_EQ(target.read("a.txt"), "old");
    ASSERT_EQ(FilesIn(target.path()).size(), 2);
    EXPECT_TRUE(FilesIn(target.path())[0].startsWith(".a.txt.update-"));
    if (install) {
      EXPECT_TRUE(file->Install());
    }
    file.reset();
    EXPECT_EQ(target.read("a.txt"), install ? "new" : "old");
    EXPECT_EQ(FilesIn(target.path()), QStringList({"a.txt"}));
  }
}

// A full disk, as a file size limit makes it: the write fails, the fetch fails, nothing is left behind.
TEST(UpdateNet, AFailingWriteIsAFailedFetch) {
  QuickLimits quick;
  Release r;
  testsupport::ScratchFolder target;
  r.Add("big.bin", QByteArray(100000, 'b'));
  target.write("big.bin", "old");
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  const auto previous = signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
  // Only the soft limit is lowered. The hard one stays, so the process may raise the limit back
  // afterwards without privileges.
  rlimit small = old;
  small.rlim_cur = 10000;
  setrlimit(RLIMIT_FSIZE, &small);
  // The limit holds for the whole process, so the result is kept and checked after the limit and
  // the signal handling are restored; a report written meanwhile could hit it.
  const bool fetched =
      bool(DownloadFile(r.url("big.bin"), target.file("big.bin"), {r.key.get(), r.version, "big.bin"}));
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, previous);
  EXPECT_FALSE(fetched);
  EXPECT_EQ(target.read("big.bin"), "old");
  EXPECT_EQ(FilesIn(target.path()), QStringList({"big.bin"}));
}

TEST(UpdateNet, CancellingStopsTheTransferAndRemovesItsFile) {
  QuickLimits quick;
  Release r;
  testsupport::ScratchFolder target;
  r.Add("big.bin", QByteArray(200000, 'b'));
  std::atomic_bool cancel{false};
  // 200000 bytes in pieces of 1000 make 200 pauses of 50 ms, about 10 s in all, so ending within 3
  // s means that the transfer was broken off.
  r.server.SetTrickle(1000, 50ms);
  std::thread canceller([&] {
    // Waits up to 2 s for the second request, as a fetch asks for both the file and its ".sig",
    // then lets some pieces pass so that the cancelling falls into a running transfer.
    for (int i = 0; i < 200 && r.server.requests().size() < 2; ++i) std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(200ms);
    cancel = true;
  });
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(DownloadFile(r.url("big.bin"), target.file("big.bin"), {r.key.get(), r.version, "big.bin"},
                            [&] { return bool(cancel); }));
  canceller.join();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
  EXPECT_TRUE(FilesIn(target.path()).isEmpty());
}

}  // namespace
