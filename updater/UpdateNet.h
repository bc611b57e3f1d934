#pragma once
// The updater's two requests to the update server, on the shared HTTP transfer: every request has a connect
// time-out and a stall bound, sends "Accept: */*", "Pragma: no-cache" and the agent "Agent<ms since boot>", and
// counts only when its answer's status is a success.
#include <openssl/evp.h>

#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

inline constexpr char kHttpError[] = "Error";

// The bounds of every request: to reach the server, and with no data arriving.
struct UpdateNetLimits {
  std::chrono::milliseconds connect{10000};
  std::chrono::milliseconds stall{30000};
};
// Tests bound a silent server more tightly; the default limits come back with {}.
void SetUpdateNetLimitsForTests(const UpdateNetLimits& limits);

// The body of a GET of `url` as multi-byte text, or "Error" when it cannot be fetched whole with a success
// status (an error page is never taken for an answer).
std::string HttpGetText(const std::string& url, const std::function<bool()>& cancelled = {});

// What a fetched file must be signed as.
struct FileCheck {
  EVP_PKEY* publicKey = nullptr;
  std::string version;  // the answer's version
  std::string name;     // the file's name as the answer lists it
};

// A fetched file, whole and signed, waiting in a temporary file beside its target until `Install` renames it over
// the target; the temporary file is removed when the object ends uninstalled.
class StagedFile {
 public:
  StagedFile(std::string temporary, const QString& target);
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // Only a rename within one folder, so it cannot fail for want of space; false when the rename failed.
  bool Install();

 private:
  std::string temporary_;
  std::string target_;
  bool installed_ = false;
};

// Fetches `url` (http or https; a few redirects followed) into a temporary file beside `path`, digesting the bytes
// as they arrive, checks the signature at `url` + ".sig", gives the file its mode and flushes it to the disk, so
// that installing it is a rename alone. A file replacing one keeps that one's mode; a new one gets 0644, or 0755
// when its bytes begin as an executable ("\177ELF", "#!"). Null (and then no temporary file is left) when there is
// no answer, an error status, a short body, a failed write, a bad signature, something other than a file at
// `path`, or `cancelled`; `path` itself is never touched here.
std::unique_ptr<StagedFile> DownloadFile(const std::string& url, const QString& path, const FileCheck& check,
                                         const std::function<bool()>& cancelled = {});
