#include "core/ui/SplashWindow.h"

#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QThread>

#include "platform/ui/controls.h"

namespace {
constexpr int IDB_SPLASH = 335;
}

CSplashWindow::CSplashWindow() : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint) {
  m_bitmap.load(platform::BitmapResource(IDB_SPLASH));
}

void CSplashWindow::Create() {
  setWindowTitle("SplashWindow Sample");
  setCursor(Qt::UpArrowCursor);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setGeometry(QRect(QPoint(0, 0), m_bitmap.size()));
}

void CSplashWindow::ShowSplash() {
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect r = geometry();
    r.moveCenter(screen->geometry().center());
    move(r.topLeft());
  }
  show();
  repaint();
  // Let the window system map and expose the window now: start-up keeps the user-interface thread busy until
  // the splash closes.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  m_shown.start();
}

void CSplashWindow::CloseSplash() {
  if (m_shown.isValid()) {
    const qint64 remaining = kMinimumShownMs - m_shown.elapsed();
    if (remaining > 0) QThread::msleep(static_cast<unsigned long>(remaining));
  }
  hide();
}

void CSplashWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawPixmap(0, 0, m_bitmap);
}
