// Photographs held in memory and drawn stretched.
#include "core/ui/Picture.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

#include "tests/testmain/testsupport.h"

namespace {

// A photograph in four coloured quarters, as the bytes of a JPEG file.
QByteArray Jpeg(int width, int height) {
  QImage img(width, height, QImage::Format_RGB32);
  QPainter p(&img);
  p.fillRect(0, 0, width / 2, height / 2, Qt::red);
  // Taking the width minus its half leaves no gap for odd sizes: 41 splits into 20 and 21.
  p.fillRect(width / 2, 0, width - width / 2, height / 2, Qt::green);
  p.fillRect(0, height / 2, width / 2, height - height / 2, Qt::blue);
  p.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, Qt::yellow);
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // This can't be an ASSERT, which returns without a value and so does not compile in a function
  // that returns one.
  EXPECT_TRUE(img.save(&buffer, "JPG", 95));
  return bytes;
}

// A PNG of `side` x `side` one-bit pixels, all black: tens of kilobytes that would decode into gigabytes.
QByteArray PngBomb(quint32 side) {
  const auto crc32 = [](const QByteArray& bytes) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
      crc ^= quint8(c);
      // Shifts out one bit. 0u minus that bit is either all ones or zero, so the polynomial is
      // applied only when the bit was set.
      for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
  };
  const auto be32 = [](quint32 v) {
    const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(bytes, 4);
  };
  const auto chunk = [&](const char* type, const QByteArray& data) {
    const QByteArray body = QByteArray(type) + data;
    // A chunk is length, type, data and checksum. The length counts the data alone, while the
    // checksum covers type and data.
    return be32(quint32(data.size())) + body + be32(crc32(body));
  };
  const QByteArray header = be32(side) + be32(side) + QByteArray("\x01\x00\x00\x00\x00", 5);  // 1 bit grey
  // Each row takes one filter byte plus its pixels packed eight to a byte: a side of 20000 gives
  // 20000 rows of 2501 bytes, about 50 MB of zeros before compression.
  const QByteArray rows(qsizetype(side) * ((side + 7) / 8 + 1), '\0');
  // qCompress puts a four-byte length before the zlib stream; PNG wants the bare stream, so mid(4)
  // cuts the length off.
  return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", qCompress(rows, 9).mid(4)) +
         chunk("IEND", {});
}

// The tolerance is wide because JPEG compression and scaling shift colours: where 255 is expected,
// 216 passes and 215 does not.
bool Near(QRgb a, QColor b) {
  return std::abs(qRed(a) - b.red()) < 40 && std::abs(qGreen(a) - b.green()) < 40 && std::abs(qBlue(a) - b.blue()) < 40;
}

}  // namespace

TEST(Picture, AJpegFillsTheWholeFrameStretched) {
  testsupport::BoxRecorder boxes;
  CPicture picture;
  ASSERT_TRUE(picture.LoadFromMemory(Jpeg(480, 640)));
  QImage canvas(120, 120, QImage::Format_RGB32);
  canvas.fill(Qt::white);
  QPainter p(&canvas);
  ASSERT_TRUE(picture.SizeOnDC(&p));
  EXPECT_EQ(picture.m_nWidth, 480);
  EXPECT_EQ(picture.m_nHeight, 640);
  ASSERT_TRUE(picture.DrawInRect(&p, QRect(10, 10, 100, 100)));
  p.end();
  // The four quarters reach the four corners of the 100 x 100 frame: the aspect ratio is not kept.
  EXPECT_TRUE(Near(canvas.pixel(12, 12), Qt::red));
  EXPECT_TRUE(Near(canvas.pixel(107, 12), Qt::green));
  EXPECT_TRUE(Near(canvas.pixel(12, 107), Qt::blue));
  EXPECT_TRUE(Near(canvas.pixel(107, 107), Qt::yellow));
  // The frame covers 10 to 109 in both directions, so 5 and 114 lie outside it and must keep the
  // white of the canvas.
  EXPECT_EQ(canvas.pixel(5, 5), qRgb(255, 255, 255));
  EXPECT_EQ(canvas.pixel(114, 114), qRgb(255, 255, 255));
  EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST(Picture, BytesThatAreNoPictureLeaveNoneAndShowNoMessage) {
  const QByteArray text = "this is a text file, not a photograph\n";
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {{"text", text},
               {"zero bytes", QByteArray()},
               {"cut JPEG", Jpeg(40, 40).left(20)},
               {"20000 x 20000 PNG", PngBomb(20000)},
               {"a format photographs never come in", "P3\n1 1\n255\n0 0 0\n"}};
  for (const auto& c : cases) {
    testsupport::BoxRecorder boxes;
    CPicture picture;
    // A good picture goes in first, so each refusal also has to drop what was held. The P3 case is
    // a complete one-pixel image, refused for its format and not for damage.
    ASSERT_TRUE(picture.LoadFromMemory(Jpeg(8, 8)));
    EXPECT_FALSE(picture.LoadFromMemory(c.bytes)) << c.name;
    EXPECT_FALSE(picture.HasPicture()) << c.name;          // the previous picture was released, none is shown
    EXPECT_TRUE(picture.LoadError().isEmpty()) << c.name;  // bytes that are no picture are nothing to tell
    QImage canvas(20, 20, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter p(&canvas);
    EXPECT_FALSE(picture.DrawInRect(&p, canvas.rect())) << c.name;
    EXPECT_FALSE(picture.SizeOnDC(&p)) << c.name;
    p.end();
    EXPECT_EQ(canvas.pixel(10, 10), qRgb(255, 255, 255)) << c.name;
    EXPECT_EQ(picture.m_nWidth + picture.m_nHeight, 0) << c.name;
    EXPECT_TRUE(boxes.texts().isEmpty()) << c.name;
  }
  CPicture none;
  EXPECT_FALSE(none.LoadFromMemory(nullptr, 10));
  EXPECT_FALSE(none.DrawInRect(nullptr, QRect(0, 0, 1, 1)));
}

TEST(Picture, EveryFormatOfPhotographsIsRead) {
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  for (const char* format : {"JPG", "PNG", "BMP"}) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, format)) << format;
    CPicture picture;
    EXPECT_TRUE(picture.LoadFromMemory(bytes)) << format;
  }
  // Qt writes no GIF: the smallest one by hand (one black pixel).
  const QByteArray gif = QByteArray::fromBase64("R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7");
  CPicture picture;
  EXPECT_TRUE(picture.LoadFromMemory(gif));
  // The same builder loads with a side of 64, so the 20000 case is refused for its size.
  EXPECT_TRUE(PngBomb(64).size() > 0 && picture.LoadFromMemory(PngBomb(64)));  // the form itself is a PNG
}

TEST(Picture, ANewPictureReplacesTheOldAndReleaseEmptiesIt) {
  CPicture picture;
  QImage canvas(10, 10, QImage::Format_RGB32);
  QPainter p(&canvas);
  ASSERT_TRUE(picture.LoadFromMemory(Jpeg(30, 20)));
  ASSERT_TRUE(picture.LoadFromMemory(Jpeg(50, 70)));
  ASSERT_TRUE(picture.SizeOnDC(&p));
  EXPECT_EQ(QSize(picture.m_nWidth, picture.m_nHeight), QSize(50, 70));
  picture.ReleasePicture();
  EXPECT_FALSE(picture.HasPicture());
  EXPECT_EQ(QSize(picture.m_nWidth, picture.m_nHeight), QSize(0, 0));
}

TEST(Picture, SizeFollowsTheDeviceResolutionButPrintingCountsAsScreen) {
  CPicture picture;
  ASSERT_TRUE(picture.LoadFromMemory(Jpeg(48, 64)));
  QImage hiDpi(10, 10, QImage::Format_RGB32);
  hiDpi.setDotsPerMeterX(7559);  // 192 dpi
  hiDpi.setDotsPerMeterY(7559);
  QPainter p(&hiDpi);
  ASSERT_TRUE(picture.SizeOnDC(&p));
  // 7559 dots per metre times 0.0254 is 192 dpi, twice the 96 dpi at which a picture pixel counts
  // as one, so 48 x 64 becomes 96 x 128.
  EXPECT_EQ(QSize(picture.m_nWidth, picture.m_nHeight), QSize(96, 128));
  p.end();

  // Destruction runs in reverse, painter, printer, folder, so the folder outlives the printer that
  // writes into it.
  QTemporaryDir dir;
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.filePath("page.pdf"));
  QPainter onPaper(&printer);
  ASSERT_TRUE(picture.SizeOnDC(&onPaper));
  // The printer's own resolution must stay out of the result, or the size would come out many
  // times larger than 48 x 64.
  EXPECT_EQ(QSize(picture.m_nWidth, picture.m_nHeight), QSize(48, 64));
}
