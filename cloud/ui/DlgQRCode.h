#pragma once
// The sign-up picture window (dialog 378): the QR code picture "QRCode/Kelvanu.jpg" that the installation puts in
// the program folder, drawn stretched into frame 1120. Modeless and owned by the login dialog, with which it
// closes; its own close box hides it. A missing file shows an empty frame without a message.
#include "core/ui/Picture.h"
#include "platform/ui/dialog.h"

class CDlgQRCode : public platform::CDialog {
 public:
  explicit CDlgQRCode(QWidget* parent);

  // Draws the picture, when one was loaded, into the frame's rectangle; runs in the frame's paint cycle.
  platform::LRESULT DrawQrCode(QPainter& painter, const QRect& rect);

  CPicture m_picture;
  QString m_strPicturePath;
  bool m_bPictureLoaded = false;

 protected:
  bool OnInitDialog() override;
};
