#include "cloud/ui/DlgQRCode.h"

#include <QFile>

#include "platform/appfolder.h"

CDlgQRCode::CDlgQRCode(QWidget* parent) : CDialog(378, parent) {}

bool CDlgQRCode::OnInitDialog() {
  m_strPicturePath = platform::AppFolder() + QStringLiteral("QRCode/Kelvanu.jpg");
  // The frame draws the picture in its own paint cycle (WM_QRCODE_DRAW's work).
  DlgItem<platform::CStaticFrame>(1120)->SetPainter(
      [this](QPainter& painter, const QRect& rect) { DrawQrCode(painter, rect); });
  QFile file(m_strPicturePath);
  if (!file.open(QIODevice::ReadOnly)) return true;
  m_bPictureLoaded = LoadPicture(m_picture, file.readAll());  // a file that is no picture leaves the frame empty
  return true;
}

platform::LRESULT CDlgQRCode::DrawQrCode(QPainter& painter, const QRect& rect) {
  if (m_bPictureLoaded) m_picture.DrawInRect(&painter, rect);
  return 1;
}
