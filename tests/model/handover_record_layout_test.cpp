// The bytes of a handover record and the picture of the LED text.
#include <gtest/gtest.h>

#include <QImage>
#include <QtEndian>

#include "platform/codepage.h"
#include "station/HandoverOutput.h"

namespace {

QByteArray Gbk(const QString& text) { return QByteArray::fromStdString(platform::ToAnsi(text)); }

// The field at `offset`: `text`'s bytes followed by zero bytes up to `size`.
void ExpectField(const QByteArray& record, int offset, int size, const QByteArray& text) {
  ASSERT_LT(text.size(), size);
  EXPECT_EQ(record.mid(offset, text.size()), text) << "field at " << offset;
  EXPECT_EQ(record.mid(offset + text.size(), size - text.size()), QByteArray(size - text.size(), '\0'))
      << "field at " << offset;
}

const HandoverRecordValues kValues{QStringLiteral("张小明同学，妈妈来接你了"), QStringLiteral("妈妈"),
                                   QStringLiteral("张小明同学"), QByteArray(20000, 'c'), QByteArray(35000, 'p')};

TEST(HandoverRecordLayout, StudentRecordAtTheTableOffsets) {
  const QByteArray record = StudentHandoverRecord(kValues).Encode();
  ASSERT_EQ(record.size(), 3088);
  ExpectField(record, 0, 1024, Gbk(kValues.speechText));
  ExpectField(record, 1024, 10, "stu");
  EXPECT_EQ(record.mid(1034, 2), QByteArray(2, '\0'));
  EXPECT_EQ(record.mid(1036, 4), QByteArray("\x20\x4e\x00\x00", 4));  // 20000, little-endian
  ExpectField(record, 1040, 1024, Gbk(kValues.parentTitle));
  ExpectField(record, 2064, 1024, Gbk(kValues.studentName));
  EXPECT_EQ(Gbk(QStringLiteral("妈妈")), QByteArray("\xc2\xe8\xc2\xe8"));  // code page 936, not UTF-8
}

TEST(HandoverRecordLayout, ParentRecordHasNoSpeechAndTheSameNames) {
  const QByteArray student = StudentHandoverRecord(kValues).Encode();
  const QByteArray parent = ParentHandoverRecord(kValues).Encode();
  ASSERT_EQ(parent.size(), 3088);
  EXPECT_EQ(parent.left(1024), QByteArray(1024, '\0'));
  ExpectField(parent, 1024, 10, "fami");
  EXPECT_EQ(qFromLittleEndian<qint32>(parent.constData() + 1036), 35000);
  EXPECT_EQ(parent.mid(1040), student.mid(1040));
}

TEST(HandoverRecordLayout, LongTextsAreCutInsideTheirFieldAtACharacterBoundary) {
  struct Case {
    QString text;
    int expectedBytes;
  };
  for (const Case& c : {Case{QString(2000, QLatin1Char('a')), 1023},  // one byte a character
                        Case{QString(600, QChar(0x5F20)), 1022},      // two bytes: 1023 would split one
                        Case{QStringLiteral("a") + QString(600, QChar(0x5F20)), 1023}}) {
    HandoverRecordValues values = kValues;
    values.speechText = values.parentTitle = values.studentName = c.text;
    const QByteArray record = StudentHandoverRecord(values).Encode();
    const QByteArray full = Gbk(c.text);
    for (int offset : {0, 1040, 2064}) {
      ExpectField(record, offset, 1024, full.left(c.expectedBytes));
    }
    ExpectField(record, 1024, 10, "stu");  // the next field is untouched
    EXPECT_EQ(HandoverRecord::Decode(record)->speechText, platform::FromAnsi(full.left(c.expectedBytes).toStdString()));
  }
}

TEST(HandoverRecordLayout, DecodesWhatItEncodes) {
  const HandoverRecord record = StudentHandoverRecord(kValues);
  const std::optional<HandoverRecord> decoded = HandoverRecord::Decode(record.Encode());
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->speechText, kValues.speechText);
  EXPECT_EQ(decoded->recordKind, QStringLiteral("stu"));
  EXPECT_EQ(decoded->photoLength, 20000);
  EXPECT_EQ(decoded->parentTitle, kValues.parentTitle);
  EXPECT_EQ(decoded->studentName, kValues.studentName);
  EXPECT_FALSE(HandoverRecord::Decode(QByteArray(3087, '\0')));
}

// LED pixels are red or black: the frame is what the screen shows.
int RedPixels(const QImage& frame) {
  int red = 0;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x) {
      const QRgb pixel = frame.pixel(x, y);
      EXPECT_TRUE(pixel == qRgb(0, 0, 0) || pixel == qRgb(255, 0, 0)) << x << "," << y;
      red += pixel == qRgb(255, 0, 0);
    }
  return red;
}

TEST(LedFrameText, IsRedOnBlackIn64By16) {
  const QImage frame = LedFrame(QStringLiteral("张小明同学"));
  ASSERT_EQ(frame.size(), QSize(64, 16));
  EXPECT_GT(RedPixels(frame), 0);
  const QImage empty = LedFrame(QString());
  ASSERT_EQ(empty.size(), QSize(64, 16));
  EXPECT_EQ(RedPixels(empty), 0);
}

TEST(LedFrameText, ALongTextIsCutByTheEdge) {
  const QImage frame = LedFrame(QStringLiteral("下午好，欢迎来到幼儿园，祝小朋友们天天开心"));
  ASSERT_EQ(frame.size(), QSize(64, 16));
  // The text reaches the right edge; what lies beyond it is simply not in the frame.
  int redInLastColumns = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 56; x < 64; ++x) redInLastColumns += frame.pixel(x, y) == qRgb(255, 0, 0);
  EXPECT_GT(redInLastColumns, 0);
  EXPECT_GT(RedPixels(frame), 0);
}

}  // namespace
