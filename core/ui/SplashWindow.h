#pragma once
// The splash window of start-up: bitmap 335 in a window without border, centred on the screen, shown while
// start-up connects the devices and sets up the voice, and closed before the main frame appears.
//
//   CSplashWindow splash;       // loads the bitmap
//   splash.Create();
//   splash.ShowSplash();        // centred, shown and painted at once
//   ... the rest of start-up ...
//   splash.CloseSplash();       // waits until it has been shown for 1.5 s, then closes it
#include <QElapsedTimer>
#include <QPixmap>
#include <QWidget>

class CSplashWindow : public QWidget {
 public:
  static constexpr int kMinimumShownMs = 1500;

  CSplashWindow();
  // A window without border or parent, at the screen origin, exactly as large as the bitmap (0 by 0 when the
  // bitmap is missing; start-up goes on).
  void Create();
  void ShowSplash();
  // Blocks for what remains of kMinimumShownMs since ShowSplash, then hides the window.
  void CloseSplash();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap m_bitmap;
  QElapsedTimer m_shown;
};
