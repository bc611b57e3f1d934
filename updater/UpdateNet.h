#pragma once
// The updater's two requests to the update server, on the shared HTTP transfer: every request has a connect
// time-out and a stall bound, sends "Accept: */*", "Pragma: no-cache" and the agent "Agent<ms since boot>", and
// counts only when its answer's status is a success.
#include <openssl/evp.h>

#include <QString>
#include <chrono>
#include <functional>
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

// Fetches `url` (http or https; a few redirects followed) into a temporary file beside `path`, digesting the bytes
// as they arrive, checks the signature at `url` + ".sig", and only then renames the file over `path`. A replaced
// file keeps its mode; a new one gets 0644, or 0755 when its bytes begin as an executable ("\177ELF", "#!").
// 0 when installed; -1 otherwise (no answer, an error status, a short body, a failed write, a bad signature,
// `cancelled`), and then `path` is as it was and no temporary file is left.
int DownloadFile(const std::string& url, const QString& path, const FileCheck& check,
                 const std::function<bool()>& cancelled = {});
