#include "core/MD5.h"

#include <gtest/gtest.h>

namespace {

struct DigestCase {
  const char* text;  // UTF-8
  const char* digest;
};

// RFC 1321's test suite, a 100-character password, and texts with Chinese characters, which are digested over
// their code page 936 bytes (the UTF-8 digest of "幼儿园2024" would be 361ee33d271e52ef4c7b94d74aaefaf4).
const DigestCase kCases[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
    {"1234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "49cb3608e2b33fad6b65df8cb8f49668"},
    {"幼儿园2024", "51c74ad0118ba87dfe71da1e6e57f684"},  // bytes d3d7 b6f9 d4b0 32303234
    {"乗王堃", "eda6b428a2c2d69181f88b501fe04fc3"},      // outside gb2312; 乗 ends in the byte 0x5c
};

TEST(MD5Test, DigestsTheCodePage936BytesAsLowercaseHex) {
  const CMD5 md5;
  for (const DigestCase& c : kCases)
    EXPECT_EQ(md5.MD5Hex(QString::fromUtf8(c.text)), QLatin1String(c.digest)) << c.text;
}

}  // namespace
