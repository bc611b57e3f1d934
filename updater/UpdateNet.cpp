#include "updater/UpdateNet.h"

#include <errno.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <memory>
#include <mutex>
#include <utility>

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

// A temporary file beside the target, removed unless it is kept for installing.
class TempFile {
 public:
  explicit TempFile(const QString& target) {
    const QFileInfo info(target);
    name_ = QFile::encodeName(info.path() + "/." + info.fileName() + ".update-XXXXXX").toStdString();
    fd_ = mkstemp(name_.data());
    created_ = fd_ >= 0;
  }
  ~TempFile() {
    if (fd_ >= 0) close(fd_);
    if (created_ && !kept_) unlink(name_.c_str());
  }
  bool ok() const { return created_; }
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
  // Flushed to the disk before any rename, so that a power cut never leaves a torn program file, and a full disk
  // shows here rather than after files were installed.
  bool Finish(mode_t mode) {
    const bool flushed = fchmod(fd_, mode) == 0 && fsync(fd_) == 0;
    return close(std::exchange(fd_, -1)) == 0 && flushed;
  }
  std::string Keep() {
    kept_ = true;
    return name_;
  }

 private:
  std::string name_;
  int fd_ = -1;
  bool created_ = false;
  bool kept_ = false;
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

StagedFile::StagedFile(std::string temporary, const QString& target)
    : temporary_(std::move(temporary)), target_(QFile::encodeName(target).toStdString()) {}

StagedFile::~StagedFile() {
  if (!installed_) unlink(temporary_.c_str());
}

bool StagedFile::Install() {
  installed_ = rename(temporary_.c_str(), target_.c_str()) == 0;
  return installed_;
}

std::unique_ptr<StagedFile> DownloadFile(const std::string& url, const QString& path, const FileCheck& check,
                                         const std::function<bool()>& cancelled) {
  QByteArray signature;
  if (!FetchSmall(RequestOf(url + ".sig", cancelled), kMaxSignatureBytes, &signature) ||
      signature.size() != kSignatureSize)
    return nullptr;
  TempFile temp(path);
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> md(EVP_MD_CTX_new());
  if (!temp.ok() || !md || EVP_DigestInit_ex(md.get(), EVP_sha256(), nullptr) != 1) return nullptr;
  QByteArray head;  // the first bytes, which tell an executable
  const platform::HttpResult result =
      platform::HttpTransfer(RequestOf(url, cancelled), [&](const char* data, size_t size) {
        if (head.size() < 4) head.append(data, qsizetype(std::min<size_t>(size, 4 - size_t(head.size()))));
        return temp.Write(data, size) && EVP_DigestUpdate(md.get(), data, size) == 1;
      });
  Sha256Digest digest{};
  unsigned int digestSize = 0;
  if (!result.ok() || EVP_DigestFinal_ex(md.get(), digest.data(), &digestSize) != 1 ||
      !VerifyUpdateSignature(check.publicKey, signature, check.version, check.name, digest))
    return nullptr;
  struct stat installed {};
  const bool replacing = stat(QFile::encodeName(path).constData(), &installed) == 0;
  if (replacing && !S_ISREG(installed.st_mode)) return nullptr;  // a folder in the way would fail the rename
  const bool executable = head.startsWith("\177ELF") || head.startsWith("#!");
  const mode_t mode = replacing ? (installed.st_mode & 07777) : (executable ? 0755 : 0644);
  if (!temp.Finish(mode)) return nullptr;
  return std::make_unique<StagedFile>(temp.Keep(), path);
}
