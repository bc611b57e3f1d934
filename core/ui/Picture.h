#pragma once
// One photograph held in memory (students', parents' and staff photographs are JPEG files kept as bytes) and
// drawn stretched into a rectangle of a window from that window's paint handler.
#include <QImage>
#include <QString>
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

  // Builds the picture from `size` bytes of an image file; any picture held before is released first. FALSE
  // when no picture is held afterwards. It shows nothing: bytes that are no image (and zero bytes) are nothing to
  // tell, memory that could not be had for the bytes leaves its text in LoadError() for the caller's box.
  bool LoadFromMemory(const void* bytes, qint64 size);
  bool LoadFromMemory(const QByteArray& bytes) { return LoadFromMemory(bytes.constData(), bytes.size()); }
  // Draws the whole picture stretched into `rect` (the aspect ratio is not kept). FALSE without a painter
  // or a picture; never shows a message, since it runs inside painting.
  bool DrawInRect(QPainter* painter, const QRect& rect) const;
  // Sets m_nWidth and m_nHeight to the picture's size in pixels on the painter's device (96 dpi when printing).
  bool SizeOnDC(QPainter* painter);
  void ReleasePicture();

  bool HasPicture() const { return m_pPicture != nullptr; }
  // Why the last LoadFromMemory failed, when that is to be told ("Can not allocate enough memory\t"); empty
  // otherwise.
  const QString& LoadError() const { return m_strLoadError; }

  std::unique_ptr<QImage> m_pPicture;
  int m_nHeight = 0;
  int m_nWidth = 0;

 private:
  QString m_strLoadError;
};

// How a window fills its picture from bytes: LoadFromMemory, and the box of a LoadError (titled "CPicture Error",
// the stop icon, without an owner window) before it returns. The result is LoadFromMemory's.
bool LoadPicture(CPicture& picture, const QByteArray& bytes);

// "上传照片" of the record and card dialogs: the open-file dialog, then the chosen file read whole. A photograph
// is stored and sent to the class terminals with every handover, so the file is taken into `bytes` and `picture`
// only when CPicture decodes it and it is no larger than a photograph's download may be ([Platform]
// MaxPhotoBytes); otherwise a box says why ("照片文件过大.", "所选文件不是图片.") and both keep the photograph they
// held. A cancelled dialog shows "请选择图片的正确地址"; a file that cannot be read whole changes nothing and shows
// nothing. True when the file was taken.
bool ChoosePhotoFile(QWidget* owner, QByteArray& bytes, CPicture& picture);
