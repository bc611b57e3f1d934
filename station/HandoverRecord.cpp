#include "station/HandoverRecord.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QtEndian>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "core/SuperLog.h"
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

void SendHandoverToTerminal(const TerminalHandle& terminal, const HandoverRecordValues& values,
                            const HandoverLog& sink) {
  const auto log = [&sink](int level, const QString& text) {
    if (sink)
      sink(level, text);
    else
      SuperLog::Write(level, text);
  };
  // No terminal under the class code fails every send, as a closed connection does.
  const auto send = [&terminal](const QByteArray& bytes) {
    return terminal ? terminal->Send(bytes.constData(), static_cast<size_t>(bytes.size())) : -1;
  };
  if (send(StudentHandoverRecord(values).Encode()) == -1) log(1, QStringLiteral(" 网络发送学生结构体失败."));
  if (send(values.childPhoto) == -1) log(1, QStringLiteral(" 网络发送学生照片失败."));
  // The terminal shows the child's record first; the parent's follows a second later.
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  if (send(ParentHandoverRecord(values).Encode()) == -1) log(1, QStringLiteral("网络发送学生结构体失败."));
  if (send(values.parentPhoto) == -1) log(1, QStringLiteral("网络发送家长照片失败."));
}

QImage LedFrame(const QString& text) {
  QImage frame(kLedFrameWidth, kLedFrameHeight, QImage::Format_RGB32);
  frame.fill(Qt::black);
  // The screens' own face; the font system stands in another one where it is missing. The height of 12 is the
  // whole character cell, so the size is scaled until the cell fits. LED pixels are on or off: no smoothing.
  QFont font(QStringLiteral("华文行楷"));
  font.setStyleStrategy(QFont::NoAntialias);
  font.setPixelSize(12);
  const int cellHeight = QFontMetrics(font).height();
  if (cellHeight > 12) font.setPixelSize(std::max(1, 12 * 12 / cellHeight));
  QPainter painter(&frame);
  painter.setFont(font);
  painter.setPen(QColor(255, 0, 0));
  painter.drawText(QRect(0, 0, kLedFrameWidth, kLedFrameHeight), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                   text);
  return frame;
}
