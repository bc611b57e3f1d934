#pragma once
// A signed release on the test HTTP server, as the signing tool lays one out: each file beside its ".sig".
#include <openssl/evp.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <string>

#include "tests/testmain/testsupport.h"
#include "tests/testmain/tinyhttp.h"
#include "updater/UpdateSignature.h"

namespace updatetest {

inline EvpKey MakeKey() { return EvpKey(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")); }

struct Release {
  testsupport::ScratchFolder files;  // served under /files/
  testsupport::TinyHttpServer server;
  EvpKey key = MakeKey();
  std::string version = "2.1.0.0";

  Release() { server.ServeFolder(files.path(), "/files/"); }
  std::string base() const { return "http://" + server.base().toStdString() + "/files/"; }
  std::string url(const std::string& name) const { return base() + name; }

  // The file and its signature, made with `signer` (the release's key by default) over `signedName`
  // and `signedVersion` (the file's own by default).
  void Add(const std::string& name, const QByteArray& bytes, EVP_PKEY* signer = nullptr, std::string signedName = {},
           std::string signedVersion = {}) const {
    const QString path = QString::fromStdString(name);
    QDir().mkpath(QFileInfo(files.file(path)).path());
    files.write(path, bytes);
    files.write(path + ".sig",
                SignUpdateFile(signer ? signer : key.get(), signedVersion.empty() ? version : signedVersion,
                               signedName.empty() ? name : signedName, Sha256Of(bytes)));
  }
  QByteArray PublicKeyLine() const { return QByteArray::fromStdString(PublicKeyBase64(key.get())); }
};

}  // namespace updatetest
