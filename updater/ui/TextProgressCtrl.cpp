#include "updater/ui/TextProgressCtrl.h"

#include <QApplication>
#include <QEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QThread>
#include <QWidget>
#include <cstring>

#include "platform/codepage.h"

CMemDC::CMemDC(QPainter* target)
    : m_pTargetDC(target), m_bOffscreen(target->device()->devType() != QInternal::Printer) {
  if (!m_bOffscreen) return;
  const QRegion clip = target->paintEngine() ? target->paintEngine()->systemClip() : QRegion();
  m_rcArea = clip.isEmpty() ? QRect(0, 0, target->device()->width(), target->device()->height()) : clip.boundingRect();
  const qreal ratio = target->device()->devicePixelRatioF();
  m_bmpSurface = QPixmap(m_rcArea.size() * ratio);
  m_bmpSurface.setDevicePixelRatio(ratio);
  m_surfaceDC.begin(&m_bmpSurface);
  m_surfaceDC.setFont(target->font());
  m_surfaceDC.translate(-m_rcArea.topLeft());  // drawing in the target's coordinates lands on the surface
}

CMemDC::~CMemDC() {
  if (!m_bOffscreen) return;
  m_surfaceDC.end();
  m_pTargetDC->drawPixmap(m_rcArea.topLeft(), m_bmpSurface);
}

CTextProgressCtrl::CTextProgressCtrl() {
  const QPalette palette = QApplication::palette();
  m_crBar = palette.color(QPalette::Highlight);
  m_crBack = palette.color(QPalette::Base);
  m_crTextOnBack = palette.color(QPalette::Highlight);
  m_crTextOnBar = palette.color(QPalette::Base);
}

CTextProgressCtrl::~CTextProgressCtrl() {
  if (m_window) m_window->removeEventFilter(this);
}

void CTextProgressCtrl::SubclassWindow(QWidget* window) {
  m_window = window;
  if (!window) return;
  window->setAttribute(Qt::WA_OpaquePaintEvent);  // nothing is erased: the paint covers the whole control
  m_clientWidth = window->width();
  window->installEventFilter(this);
}

void CTextProgressCtrl::SetRange(int lower, int upper) {
  m_nLower = lower;
  m_nUpper = upper;
}

// Equal ends give no fraction: nothing is filled then (and the paint draws nothing at all).
double CTextProgressCtrl::Fraction() const {
  return m_nUpper == m_nLower ? 0.0 : double(m_nPosition - m_nLower) / double(m_nUpper - m_nLower);
}

int CTextProgressCtrl::FilledWidth() const { return int(m_clientWidth * Fraction()); }

int CTextProgressCtrl::SetPos(int position) {
  QPointer<QWidget> window = m_window;
  if (!window) return -1;
  const int previous = m_nPosition.exchange(position);
  const int width = FilledWidth();
  if (m_nFilledWidth.exchange(width) == width) return previous;
  if (QThread::currentThread() == window->thread())
    window->repaint();
  else
    QMetaObject::invokeMethod(window, [window] { window->repaint(); });
  return previous;
}

QString CTextProgressCtrl::DisplayText() const {
  if (!m_strOwnText.empty()) return platform::FromAnsi(m_strOwnText);
  return QString::asprintf("%d%%", int(Fraction() * 100.0));
}

platform::LRESULT CTextProgressCtrl::SendMessage(platform::UINT message, platform::WPARAM wParam,
                                                 platform::LPARAM lParam) {
  switch (message) {
    case platform::WM_SETTEXT:
      return OnSetText(reinterpret_cast<const char*>(lParam));
    case platform::WM_GETTEXT:
      return OnGetText(wParam, reinterpret_cast<char*>(lParam));
    default:
      return 0;
  }
}

platform::LRESULT CTextProgressCtrl::OnSetText(const char* text) {
  const std::string value = text ? text : "";
  if (m_window) m_window->setWindowTitle(platform::FromAnsi(value));  // the window's own text, as stored by default
  if (value != m_strOwnText) {
    m_strOwnText = value;
    if (m_window) m_window->update();
  }
  return 1;
}

platform::LRESULT CTextProgressCtrl::OnGetText(platform::WPARAM size, char* buffer) const {
  if (size == 0 || !buffer) return 0;
  const size_t n = std::min<size_t>(size - 1, m_strOwnText.size());
  std::memcpy(buffer, m_strOwnText.data(), n);
  buffer[n] = '\0';
  return platform::LRESULT(n);
}

bool CTextProgressCtrl::eventFilter(QObject* watched, QEvent* event) {
  if (watched != m_window) return false;
  switch (event->type()) {
    case QEvent::Paint:
      OnPaint();
      return true;
    case QEvent::Resize:
      m_clientWidth = m_window->width();
      m_nFilledWidth = -1;  // the next SetPos repaints
      return false;
    default:
      return false;
  }
}

void CTextProgressCtrl::OnPaint() {
  if (m_nLower >= m_nUpper) return;
  QPainter paint(m_window);
  const QRect client = m_window->rect();
  const int filled = FilledWidth();
  CMemDC dc(&paint);
  const QRect bar(client.left(), client.top(), std::max(0, filled), client.height());
  const QRect rest(client.left() + filled, client.top(), client.width() - filled, client.height());
  if (!bar.isEmpty()) dc->fillRect(bar, m_crBar);
  if (!rest.isEmpty()) dc->fillRect(rest, m_crBack);
  const QString text = DisplayText();
  const int flags = Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine;
  dc->setBackgroundMode(Qt::TransparentMode);
  dc->setClipRect(bar);
  dc->setPen(m_crTextOnBar);
  dc->drawText(client, flags, text);
  dc->setClipRect(rest);
  dc->setPen(m_crTextOnBack);
  dc->drawText(client, flags, text);
  dc->setClipping(false);
}
