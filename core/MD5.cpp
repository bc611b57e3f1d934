/*
 * Hashes the ANSI bytes of a text in one OpenSSL call and spells the digest in hex.
 */
#include "core/MD5.h"

#include <openssl/evp.h>

#include <string>

#include "platform/codepage.h"

QString CMD5::MD5Hex(const QString& text) const {
  const std::string bytes = platform::ToAnsi(text);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  // If OpenSSL fails, the caller gets a null string.
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_md5(), nullptr) != 1) return QString();
  static const char kHex[] = "0123456789abcdef";
  QString hex;
  hex.reserve(static_cast<qsizetype>(size) * 2);
  for (unsigned int i = 0; i < size; ++i) {
    // High nibble first: 0x3a becomes "3", then "a".
    hex += QLatin1Char(kHex[digest[i] >> 4]);
    hex += QLatin1Char(kHex[digest[i] & 0x0f]);
  }
  return hex;
}
