/*
 * Fetches short texts and signed files over HTTP. Both public fetches build their requests with
 * RequestOf, and FetchSmall adds size and time caps for bodies held in memory. DownloadFile takes
 * the signature first, streams the file through a digest into a TempFile, verifies, and only then
 * renames; leaving early lets the TempFile destructor clean up.
 */
#include "updater/UpdateNet.h"

#include <errno.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <memory>
#include <mutex>

#include "platform/http.h"
#include "updater/UpdateSignature.h"

namespace {

using namespace std::chrono_literals;

constexpr qint64 kMaxAnswerBytes = 1 << 20;  // a version answer; anything longer is no answer
constexpr qint64 kMaxSignatureBytes = 1024;
constexpr int kMaxRedirects = 3;

std::mutex g_limitsMutex;
UpdateNetLimits g_limits;

// Hands out a copy, so a request under way keeps the limits it began with.
UpdateNetLimits Limits() {
  std::lock_guard lock(g_limitsMutex);
  return g_limits;
}

platform::HttpRequest RequestOf(const std::string& url, const std::function<bool()>& cancelled) {
  timespec boot{};
  clock_gettime(CLOCK_BOOTTIME, &boot);
  platform::HttpRequest r;
  r.url = QByteArray::fromStdString(url);
  r.headers = {"Accept: */*", "Pragma: no-cache"};
  // Whole milliseconds: 12 s and 345000000 ns give "Agent12345".
  r.agent = "Agent" + QByteArray::number(qint64(boot.tv_sec) * 1000 + boot.tv_nsec / 1000000);
  r.maxRedirects = kMaxRedirects;
  const UpdateNetLimits limits = Limits();
  r.connect = limits.connect;
  r.stall = limits.stall;
  r.total = 0ms;  // a large file on a slow line may take long; the stall bound ends a silent one
  r.cancelled = cancelled;
  return r;
}

bool FetchSmall(platform::HttpRequest request, qint64 limit, QByteArray* body) {
  request.maxBytes = limit;
  // Replaces RequestOf's unlimited total: a small body that trickles in just within the stall
  // bound still comes to an end.
  request.total = 60s;
  return platform::HttpTransfer(request,
                                [body](const char* data, size_t size) {
                                  body->append(data, qsizetype(size));
                                  return true;
                                })
      .ok();
}

struct MdCtxFree {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

// A temporary file beside the target, removed unless it was renamed over the target.
class TempFile {
 public:
  explicit TempFile(const QString& target) {
    const QFileInfo info(target);
    // The same folder keeps both names on one file system, which rename needs to replace the
    // target in one step. For "/opt/a/tool" the pattern is "/opt/a/.tool.update-XXXXXX".
    name_ = QFile::encodeName(info.path() + "/." + info.fileName() + ".update-XXXXXX").toStdString();
    // mkstemp writes the characters it chose into name_, so the later rename and unlink use the
    // real name.
    fd_ = mkstemp(name_.data());
  }
  ~TempFile() {
    if (fd_ >= 0) close(fd_);
    if (!renamed_ && fd_ >= 0) unlink(name_.c_str());
  }
  bool ok() const { return fd_ >= 0; }
  bool Write(const char* data, size_t size) {
    while (size > 0) {
      const ssize_t n = write(fd_, data, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      data += n;
      size -= size_t(n);
    }
    return true;
  }
  // Flushed to the disk before the rename, so that a power cut never leaves a torn program file.
  bool Install(const QString& target, mode_t mode) {
    // The mode is set before the rename, so the target never appears with the private mode mkstemp
    // gives.
    if (fchmod(fd_, mode) != 0 || fsync(fd_) != 0) return false;
    renamed_ = rename(name_.c_str(), QFile::encodeName(target).constData()) == 0;
    return renamed_;
  }

 private:
  std::string name_;
  int fd_ = -1;
  bool renamed_ = false;
};

}  // namespace

void SetUpdateNetLimitsForTests(const UpdateNetLimits& limits) {
  std::lock_guard lock(g_limitsMutex);
  g_limits = limits;
}

std::string HttpGetText(const std::string& url, const std::function<bool()>& cancelled) {
  QByteArray body;
  if (!FetchSmall(RequestOf(url, cancelled), kMaxAnswerBytes, &body)) return kHttpError;
  return body.toStdString();
}

int DownloadFile(const std::string& url, const QString& path, const FileCheck& check,
                 const std::function<bool()>& cancelled) {
  QByteArray signature;
  // Fetched first, so a missing or wrongly sized signature costs no download of the file itself.
  if (!FetchSmall(RequestOf(url + ".sig", cancelled), kMaxSignatureBytes, &signature) ||
      signature.size() != kSignatureSize)
    return -1;
  TempFile temp(path);
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> md(EVP_MD_CTX_new());
  if (!temp.ok() || !md || EVP_DigestInit_ex(md.get(), EVP_sha256(), nullptr) != 1) return -1;
  QByteArray head;  // the first bytes, which tell an executable
  const platform::HttpResult result =
      platform::HttpTransfer(RequestOf(url, cancelled), [&](const char* data, size_t size) {
        // Gathers 4 bytes across chunks: after a first chunk of 1 byte, the next gives up to 3.
        if (head.size() < 4) head.append(data, qsizetype(std::min<size_t>(size, 4 - size_t(head.size()))));
        return temp.Write(data, size) && EVP_DigestUpdate(md.get(), data, size) == 1;
      });
  Sha256Digest digest{};
  unsigned int digestSize = 0;
  // The digest covers the same bytes that were written, while version and name come from check, so
  // a signature made for another release or another name fails here.
  if (!result.ok() || EVP_DigestFinal_ex(md.get(), digest.data(), &digestSize) != 1 ||
      !VerifyUpdateSignature(check.publicKey, signature, check.version, check.name, digest))
    return -1;
  struct stat installed {};
  const bool replacing = stat(QFile::encodeName(path).constData(), &installed) == 0;
  const bool executable = head.startsWith("\177ELF") || head.startsWith("#!");
  // The mask keeps the permission, set-ID and sticky bits and drops the file type that st_mode
  // also holds.
  const mode_t mode = replacing ? (installed.st_mode & 07777) : (executable ? 0755 : 0644);
  return temp.Install(path, mode) ? 0 : -1;
}
