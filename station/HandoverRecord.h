#pragma once
// What a handover sends out besides speech: the child's and the parent's records with their photographs to the
// class terminal, and the LED text drawn as a small picture for the LED screens.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <functional>
#include <optional>

#include "cloud/NewUser.h"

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

// Where the send lines go: level and text. None means the program's log (SuperLog).
using HandoverLog = std::function<void(int level, const QString& text)>;

// Writes one handover to the terminal: the child's record, the child's photograph, a pause of one second, the
// parent's record and the parent's photograph. Every step is attempted whatever the earlier ones gave; each
// failed send (also with no terminal at all) is logged at level 1. Blocks for the sends and the pause.
void SendHandoverToTerminal(const TerminalHandle& terminal, const HandoverRecordValues& values,
                            const HandoverLog& log = {});

// The picture of the LED text for one screen: 64 x 16 pixels, black, the text in red from the top left corner,
// cut off by the edges.
inline constexpr int kLedFrameWidth = 64;
inline constexpr int kLedFrameHeight = 16;
QImage LedFrame(const QString& text);
