/*
 * Makes and checks Ed25519 signatures over a composed message rather than over the file itself.
 * SignUpdateFile and VerifyUpdateSignature both take their bytes from UpdateSignatureMessage, so a
 * change to that layout makes signatures issued earlier fail. PublicKeyFromBase64 and
 * PublicKeyBase64 convert a key between its stored text and OpenSSL's form.
 */
#include "updater/UpdateSignature.h"

#include <openssl/x509.h>

namespace {

constexpr char kContext[] = "Kelvanu update file signature v1";

// The length in front keeps neighbouring texts apart: without it "1" then "23" and "12" then "3"
// would give the same bytes. "2.1" becomes 00 00 00 03 and its three characters.
void AppendWithLength(QByteArray& out, std::string_view text) {
  const quint32 n = quint32(text.size());
  const char length[4] = {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
  out.append(length, 4).append(text.data(), qsizetype(text.size()));
}

struct MdCtxFree {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

}  // namespace

// For version "2.1" and name "a.so": 33 context bytes, 4 + 3, 4 + 4 and 32 digest bytes, 80 in
// all.
QByteArray UpdateSignatureMessage(std::string_view version, std::string_view name, const Sha256Digest& digest) {
  QByteArray message(kContext, sizeof kContext);  // the context's closing zero ends it unambiguously
  AppendWithLength(message, version);
  AppendWithLength(message, name);
  return message.append(reinterpret_cast<const char*>(digest.data()), qsizetype(digest.size()));
}

EvpKey PublicKeyFromBase64(std::string_view base64) {
  const auto decoded = QByteArray::fromBase64Encoding(QByteArray(base64.data(), qsizetype(base64.size())),
                                                      QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded || decoded.decoded.isEmpty()) return nullptr;
  const auto* at = reinterpret_cast<const unsigned char*>(decoded.decoded.constData());
  // d2i_PUBKEY moves `at` past what it read, so the check below can refuse bytes left over after
  // the key.
  EvpKey key(d2i_PUBKEY(nullptr, &at, long(decoded.decoded.size())));
  if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519 ||
      at != reinterpret_cast<const unsigned char*>(decoded.decoded.constData()) + decoded.decoded.size())
    return nullptr;
  return key;
}

std::string PublicKeyBase64(EVP_PKEY* key) {
  unsigned char* der = nullptr;
  // Given a null pointer, i2d_PUBKEY allocates the buffer itself, and it must go back through
  // OPENSSL_free.
  const int size = i2d_PUBKEY(key, &der);
  if (size <= 0) return {};
  const QByteArray text = QByteArray(reinterpret_cast<const char*>(der), size).toBase64();
  OPENSSL_free(der);
  return text.toStdString();
}

bool VerifyUpdateSignature(EVP_PKEY* publicKey, const QByteArray& signature, std::string_view version,
                           std::string_view name, const Sha256Digest& digest) {
  if (!publicKey || signature.size() != kSignatureSize) return false;
  const QByteArray message = UpdateSignatureMessage(version, name, digest);
  MdCtx ctx(EVP_MD_CTX_new());
  // No digest is named because Ed25519 does its own hashing and takes the message in one call, not
  // in updates. Only a result of 1 is success; 0 and negative values both count as failure.
  return ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, publicKey) == 1 &&
         EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                          size_t(signature.size()), reinterpret_cast<const unsigned char*>(message.constData()),
                          size_t(message.size())) == 1;
}

QByteArray SignUpdateFile(EVP_PKEY* privateKey, std::string_view version, std::string_view name,
                          const Sha256Digest& digest) {
  const QByteArray message = UpdateSignatureMessage(version, name, digest);
  MdCtx ctx(EVP_MD_CTX_new());
  QByteArray signature(kSignatureSize, '\0');
  // Goes in as the room available and comes back as the bytes written, which must again be 64.
  size_t size = size_t(signature.size());
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, privateKey) != 1 ||
      EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                     reinterpret_cast<const unsigned char*>(message.constData()), size_t(message.size())) != 1 ||
      size != size_t(kSignatureSize))
    return {};
  return signature;
}

Sha256Digest Sha256Of(const QByteArray& bytes) {
  Sha256Digest digest{};
  unsigned int size = 0;
  EVP_Digest(bytes.constData(), size_t(bytes.size()), digest.data(), &size, EVP_sha256(), nullptr);
  return digest;
}
