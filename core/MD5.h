#pragma once
#include <QString>

// The form in which operator and platform account passwords are stored and compared: the MD5 digest of the
// text's code page 936 bytes (no terminating zero), as 32 lowercase hexadecimal digits. The working state lives
// in each call, so one object serves any number of calls.
class CMD5 {
 public:
  QString MD5Hex(const QString& text) const;
};
