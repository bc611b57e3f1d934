// updatesign: makes an update key pair and signs a release for the updater.
//
//   updatesign keygen PRIVATE.pem            writes a new private key (mode 0600) and prints the line for
//                                            [Update] PublicKey of "Station.ini"
//   updatesign sign PRIVATE.pem FOLDER VERSION BASE
//                                            writes FOLDER/<file>.sig for every file below FOLDER and prints the
//                                            version answer that lists them, BASE being the address of FOLDER
//                                            (ending with "/")
// No key is kept anywhere but where it is written.
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <cstdio>

#include "platform/codepage.h"
#include "updater/UpdateSignature.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: updatesign keygen PRIVATE.pem\n"
               "       updatesign sign PRIVATE.pem FOLDER VERSION BASE\n");
  return 2;
}

int KeyGen(const QString& privatePath) {
  EvpKey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
  const QByteArray path = QFile::encodeName(privatePath);
  const mode_t old = umask(077);
  FILE* out = key ? std::fopen(path.constData(), "wx") : nullptr;
  umask(old);
  if (!out) {
    std::fprintf(stderr, "updatesign: cannot make a new key in %s\n", path.constData());
    return 1;
  }
  const bool written = PEM_write_PrivateKey(out, key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
  if (std::fclose(out) != 0 || !written) return 1;
  std::printf("%s\n", PublicKeyBase64(key.get()).c_str());
  return 0;
}

int Sign(const QString& privatePath, const QString& folder, const QByteArray& version, const QByteArray& base) {
  FILE* in = std::fopen(QFile::encodeName(privatePath).constData(), "r");
  EvpKey key(in ? PEM_read_PrivateKey(in, nullptr, nullptr, nullptr) : nullptr);
  if (in) std::fclose(in);
  if (!key) {
    std::fprintf(stderr, "updatesign: no private key in %s\n", QFile::encodeName(privatePath).constData());
    return 1;
  }
  QStringList names;
  for (QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
    const QString file = it.next();
    if (!file.endsWith(".sig")) names << QDir(folder).relativeFilePath(file);
  }
  names.sort();
  QByteArray answer = "update#" + version + '#' + QByteArray::number(names.size()) + '#' + base + '#';
  for (const QString& name : names) {
    QFile file(QDir(folder).filePath(name));
    QFile sig(file.fileName() + ".sig");
    const QByteArray ansiName = QByteArray::fromStdString(platform::ToAnsi(name));  // as the answer carries it
    const QByteArray signature =
        file.open(QIODevice::ReadOnly)
            ? SignUpdateFile(key.get(), version.toStdString(), ansiName.toStdString(), Sha256Of(file.readAll()))
            : QByteArray();
    if (signature.isEmpty() || !sig.open(QIODevice::WriteOnly) || sig.write(signature) != signature.size()) {
      std::fprintf(stderr, "updatesign: cannot sign %s\n", QFile::encodeName(name).constData());
      return 1;
    }
    answer += ansiName + '#';
  }
  std::printf("%s", answer.constData());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments().mid(1);
  if (args.size() == 2 && args[0] == "keygen") return KeyGen(args[1]);
  if (args.size() == 5 && args[0] == "sign") return Sign(args[1], args[2], args[3].toUtf8(), args[4].toUtf8());
  return Usage();
}
