// Photographs held in memory and drawn stretched.
#include "core/Picture.h"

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
  p.fillRect(width / 2, 0, width - width / 2, height / 2, Qt::green);
  p.fillRect(0, height / 2, width / 2, height - height / 2, Qt::blue);
  p.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, Qt::yellow);
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(img.save(&buffer, "JPG", 95));
  return bytes;
}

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
  EXPECT_EQ(canvas.pixel(5, 5), qRgb(255, 255, 255));
  EXPECT_EQ(canvas.pixel(114, 114), qRgb(255, 255, 255));
  EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST(Picture, BytesThatAreNoPictureLeaveNoneAndShowNoMessage) {
  const QByteArray text = "this is a text file, not a photograph\n";
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {{"text", text}, {"zero bytes", QByteArray()}, {"cut JPEG", Jpeg(40, 40).left(20)}};
  for (const auto& c : cases) {
    testsupport::BoxRecorder boxes;
    CPicture picture;
    ASSERT_TRUE(picture.LoadFromMemory(Jpeg(8, 8)));
    EXPECT_FALSE(picture.LoadFromMemory(c.bytes)) << c.name;
    EXPECT_FALSE(picture.HasPicture()) << c.name;  // the previous picture was released, none is shown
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
  EXPECT_EQ(QSize(picture.m_nWidth, picture.m_nHeight), QSize(96, 128));
  p.end();

  QTemporaryDir dir;
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.filePath("page.pdf"));
  QPainter onPaper(&printer);
  ASSERT_TRUE(picture.SizeOnDC(&onPaper));
  EXPECT_EQ(QSize(picture.m_nWidth, picture.m_nHeight), QSize(48, 64));
}
