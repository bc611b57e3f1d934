#include "station/HandoverRecord.h"

#include <QtEndian>
#include <cstring>
#include <string>

#include "platform/codepage.h"

namespace {

// The longest prefix of `bytes` (code page 936) of at most `limit` bytes that ends between two characters.
size_t CutAtCharacter(const std::string& bytes, size_t limit) {
  size_t end = 0;
  while (end < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[end]);
    const size_t width = lead >= 0x81 && lead <= 0xFE ? 2 : 1;
    if (end + width > limit) break;
    end += width;
  }
  return std::min(end, bytes.size());
}

void WriteText(QByteArray& record, int offset, int fieldSize, const QString& text) {
  const std::string bytes = platform::ToAnsi(text);
  std::memcpy(record.data() + offset, bytes.data(), CutAtCharacter(bytes, fieldSize - 1));
}

QString ReadText(const QByteArray& record, int offset, int fieldSize) {
  const char* field = record.constData() + offset;
  return platform::FromAnsi(std::string_view(field, strnlen(field, fieldSize)));
}

}  // namespace

QByteArray HandoverRecord::Encode() const {
  QByteArray record(kSize, '\0');
  WriteText(record, kSpeechTextOffset, kTextFieldSize, speechText);
  WriteText(record, kRecordKindOffset, kRecordKindSize, recordKind);
  qToLittleEndian<qint32>(photoLength, record.data() + kPhotoLengthOffset);
  WriteText(record, kParentTitleOffset, kTextFieldSize, parentTitle);
  WriteText(record, kStudentNameOffset, kTextFieldSize, studentName);
  return record;
}

std::optional<HandoverRecord> HandoverRecord::Decode(const QByteArray& bytes) {
  if (bytes.size() != kSize) return std::nullopt;
  HandoverRecord record;
  record.speechText = ReadText(bytes, kSpeechTextOffset, kTextFieldSize);
  record.recordKind = ReadText(bytes, kRecordKindOffset, kRecordKindSize);
  record.photoLength = qFromLittleEndian<qint32>(bytes.constData() + kPhotoLengthOffset);
  record.parentTitle = ReadText(bytes, kParentTitleOffset, kTextFieldSize);
  record.studentName = ReadText(bytes, kStudentNameOffset, kTextFieldSize);
  return record;
}

HandoverRecord StudentHandoverRecord(const HandoverRecordValues& values) {
  return {values.speechText, QString::fromLatin1(HandoverRecord::kStudentKind),
          static_cast<qint32>(values.childPhoto.size()), values.parentTitle, values.studentName};
}

HandoverRecord ParentHandoverRecord(const HandoverRecordValues& values) {
  return {QString(), QString::fromLatin1(HandoverRecord::kParentKind), static_cast<qint32>(values.parentPhoto.size()),
          values.parentTitle, values.studentName};
}
