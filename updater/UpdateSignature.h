#pragma once
// The integrity check of the updater's files: an Ed25519 signature, fetched from the file's address + ".sig"
// (its 64 raw bytes), over a message that names unambiguously the release version, the file's name as the answer
// lists it and the SHA-256 digest of the file's bytes. The answer's form and the plain HTTP channel stay as they
// are; a file is installed only when its signature checks against the installation's public key.
//
// The public key is [Update] PublicKey of "Station.ini": the base64 body of the key's PEM form (one line, since a
// profile value holds no line break). No key is built in: without a usable key nothing passes.
#include <openssl/evp.h>

#include <QByteArray>
#include <array>
#include <memory>
#include <string>
#include <string_view>

using Sha256Digest = std::array<unsigned char, 32>;
inline constexpr int kSignatureSize = 64;

// The signed message: a fixed context text, then version and name each behind its length (4 bytes, big-endian),
// then the 32 digest bytes.
QByteArray UpdateSignatureMessage(std::string_view version, std::string_view name, const Sha256Digest& digest);

struct EvpPkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using EvpKey = std::unique_ptr<EVP_PKEY, EvpPkeyFree>;

// An Ed25519 public key from the base64 body of its PEM form; null for anything else.
EvpKey PublicKeyFromBase64(std::string_view base64);
// The base64 body of a key's public PEM form, as [Update] PublicKey holds it.
std::string PublicKeyBase64(EVP_PKEY* key);

bool VerifyUpdateSignature(EVP_PKEY* publicKey, const QByteArray& signature, std::string_view version,
                           std::string_view name, const Sha256Digest& digest);
// The signature made with a private key (the signing tool's and the tests'); empty when signing fails.
QByteArray SignUpdateFile(EVP_PKEY* privateKey, std::string_view version, std::string_view name,
                          const Sha256Digest& digest);

// SHA-256 of bytes held in memory (the signing tool's and the tests').
Sha256Digest Sha256Of(const QByteArray& bytes);
