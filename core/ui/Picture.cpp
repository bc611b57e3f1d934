#include "core/ui/Picture.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPaintDevice>
#include <QPainter>
#include <QSet>
#include <QWidget>
#include <new>

#include "core/HttpDownload.h"
#include "platform/msgbox.h"
#include "platform/ui/filedlg.h"

namespace {

// A picture's size in HIMETRIC (0.01 mm), as image files without their own resolution are measured: 96 dpi.
constexpr int kHimetricPerInch = 2540;
constexpr int kScreenDpi = 96;

// A 6000 x 5000 photograph decodes into about 115 MB.
constexpr int kMaxDecodedMegabytes = 128;
const QSet<QByteArray> kPhotoFormats = {"jpeg", "png", "bmp", "gif"};

int MulDiv(qint64 a, qint64 b, qint64 c) { return static_cast<int>((a * b + c / 2) / c); }

}  // namespace

CPicture::~CPicture() { ReleasePicture(); }

bool CPicture::LoadFromMemory(const void* bytes, qint64 size) {
  ReleasePicture();
  m_strLoadError.clear();
  if (!bytes || size <= 0) return false;
  QByteArray copy;
  try {
    copy = QByteArray(static_cast<const char*>(bytes), size);
  } catch (const std::bad_alloc&) {
    m_strLoadError = QStringLiteral("Can not allocate enough memory\t");
    return false;
  }
  // Only the formats photographs come in are decoded, and never into more memory than a large photograph takes:
  // the bytes come from the platform, and a few kilobytes can announce an image of billions of pixels.
  QImageReader::setAllocationLimit(kMaxDecodedMegabytes);
  QBuffer buffer(&copy);
  QImageReader reader(&buffer);
  reader.setDecideFormatFromContent(true);
  if (!kPhotoFormats.contains(reader.format())) return false;
  auto image = std::make_unique<QImage>();
  if (!reader.read(image.get()) || image->isNull()) return false;
  m_pPicture = std::move(image);
  return true;
}

bool CPicture::DrawInRect(QPainter* painter, const QRect& rect) const {
  if (!painter || !m_pPicture) return false;
  painter->drawImage(rect, *m_pPicture);
  return true;
}

bool CPicture::SizeOnDC(QPainter* painter) {
  QPaintDevice* device = painter ? painter->device() : nullptr;
  if (!device || !m_pPicture) {
    m_nHeight = m_nWidth = 0;
    return false;
  }
  const bool printing = device->devType() == QInternal::Printer;
  const int dpiX = printing ? kScreenDpi : device->logicalDpiX();
  const int dpiY = printing ? kScreenDpi : device->logicalDpiY();
  const int himetricWidth = MulDiv(m_pPicture->width(), kHimetricPerInch, kScreenDpi);
  const int himetricHeight = MulDiv(m_pPicture->height(), kHimetricPerInch, kScreenDpi);
  m_nHeight = MulDiv(himetricHeight, dpiY, kHimetricPerInch);
  m_nWidth = MulDiv(himetricWidth, dpiX, kHimetricPerInch);
  return true;
}

void CPicture::ReleasePicture() {
  m_pPicture.reset();
  m_nHeight = 0;
  m_nWidth = 0;
}

bool LoadPicture(CPicture& picture, const QByteArray& bytes) {
  const bool loaded = picture.LoadFromMemory(bytes);
  if (!picture.LoadError().isEmpty())
    platform::MessageBox(nullptr, picture.LoadError(), QStringLiteral("CPicture Error"),
                         platform::MB_OK | platform::MB_ICONERROR);
  return loaded;
}

bool ChoosePhotoFile(QWidget* owner, QByteArray& bytes, CPicture& picture) {
  const QString path =
      platform::GetOpenFileName(owner, QStringLiteral("JPG Files (*.jpg)|*.jpg|All Files (*.*)|*.*||"));
  if (path.isEmpty()) {
    platform::MessageBox(owner, QStringLiteral("请选择图片的正确地址"));
    return false;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const qint64 size = file.size();
  const qint64 bound = PhotoDownloadLimits().maxBytes;  // 0: no bound, as for the downloads
  if (bound > 0 && size > bound) {
    platform::MessageBox(owner, QStringLiteral("照片文件过大."));
    return false;
  }
  const QByteArray read = file.read(size);
  if (read.size() != size) return false;  // a file read short is as unreadable as one that cannot be opened
  CPicture chosen;
  if (!LoadPicture(chosen, read)) {
    platform::MessageBox(owner, QStringLiteral("所选文件不是图片."));
    return false;
  }
  bytes = read;
  picture = std::move(chosen);
  return true;
}
