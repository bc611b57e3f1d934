#pragma once
// The record of a handover as the class terminal receives it, in bytes: the station and the class terminal
// program share it (station/HandoverOutput.h sends it).
#include <QByteArray>
#include <QString>
#include <optional>

// One record as a class terminal receives it: 3088 bytes, integers little-endian, texts in code page 936, each
// text at most 1023 bytes (cut at a character boundary) followed by zero bytes to the end of its field.
struct HandoverRecord {
  static constexpr int kSize = 3088;
  static constexpr int kSpeechTextOffset = 0;
  static constexpr int kTextFieldSize = 1024;
  static constexpr int kRecordKindOffset = 1024;
  static constexpr int kRecordKindSize = 10;  // followed by 2 zero bytes of padding
  static constexpr int kPhotoLengthOffset = 1036;
  static constexpr int kParentTitleOffset = 1040;
  static constexpr int kStudentNameOffset = 2064;

  static constexpr char kStudentKind[] = "stu";
  static constexpr char kParentKind[] = "fami";

  QString speechText;  // the spoken text; empty in the parent's record
  QString recordKind;  // kStudentKind or kParentKind
  qint32 photoLength = 0;
  QString parentTitle;  // how the child calls the parent
  QString studentName;  // the child's name as the greeting left it

  QByteArray Encode() const;
  // The record that `bytes` holds; nothing unless it is exactly kSize bytes long.
  static std::optional<HandoverRecord> Decode(const QByteArray& bytes);
};

// What one handover sends to the terminal of the child's class.
struct HandoverRecordValues {
  QString speechText;
  QString parentTitle;
  QString studentName;
  QByteArray childPhoto;   // JPEG file bytes as stored; empty when the child has no photograph
  QByteArray parentPhoto;  // the same for the parent
};

HandoverRecord StudentHandoverRecord(const HandoverRecordValues& values);
HandoverRecord ParentHandoverRecord(const HandoverRecordValues& values);
