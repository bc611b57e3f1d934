#pragma once
// One photograph held in memory (students', parents' and staff photographs are JPEG files kept as bytes) and
// drawn stretched into a rectangle of a window from that window's paint handler.
#include <QImage>
#include <memory>

class QPainter;
class QRect;
class QWidget;

class CPicture {
 public:
  CPicture() = default;
  virtual ~CPicture();
  CPicture(const CPicture&) = delete;
  CPicture& operator=(const CPicture&) = delete;
  CPicture(CPicture&&) = default;
  CPicture& operator=(CPicture&&) = default;

  // Builds the picture from `size` bytes of an image file; any picture held before is released first. Bytes
  // that are no image (and zero bytes) leave no picture, show no message and give FALSE.
  bool LoadFromMemory(const void* bytes, qint64 size);
  bool LoadFromMemory(const QByteArray& bytes) { return LoadFromMemory(bytes.constData(), bytes.size()); }
  // Draws the whole picture stretched into `rect` (the aspect ratio is not kept). FALSE without a painter
  // or a picture; never shows a message, since it runs inside painting.
  bool DrawInRect(QPainter* painter, const QRect& rect) const;
  // Sets m_nWidth and m_nHeight to the picture's size in pixels on the painter's device (96 dpi when printing).
  bool SizeOnDC(QPainter* painter);
  void ReleasePicture();

  bool HasPicture() const { return m_pPicture != nullptr; }

  std::unique_ptr<QImage> m_pPicture;
  int m_nHeight = 0;
  int m_nWidth = 0;
};

// "上传照片" of the record and card dialogs: the open-file dialog, then the chosen file read whole. A photograph
// is stored and sent to the class terminals with every handover, so the file is taken into `bytes` and `picture`
// only when CPicture decodes it and it is no larger than a photograph's download may be ([Platform]
// MaxPhotoBytes); otherwise a box says why ("照片文件过大.", "所选文件不是图片.") and both keep the photograph they
// held. A cancelled dialog shows "请选择图片的正确地址"; a file that cannot be read whole changes nothing and shows
// nothing. True when the file was taken.
bool ChoosePhotoFile(QWidget* owner, QByteArray& bytes, CPicture& picture);
