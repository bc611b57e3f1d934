#pragma once
// A progress bar that paints itself: the filled part and the rest in two colours, with one text centred over the
// whole bar whose colours swap where it crosses from the filled part to the rest. It is bound (subclassed) to a
// dialog's progress control and keeps its own range and position; the bound widget's own value and painting are
// not used. It paints through CMemDC, so the bar reaches the window in one copy.
#include <QColor>
#include <QObject>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <atomic>
#include <string>

#include "platform/ui/window.h"

// An off-screen surface for one paint: drawing on it lands on the surface, and its end copies the drawn area to
// the target in one step. A printing target is drawn on directly.
class CMemDC {
 public:
  explicit CMemDC(QPainter* target);
  ~CMemDC();
  CMemDC(const CMemDC&) = delete;
  CMemDC& operator=(const CMemDC&) = delete;
  QPainter* operator->() { return m_bOffscreen ? &m_surfaceDC : m_pTargetDC; }

 private:
  QPixmap m_bmpSurface;
  QPainter m_surfaceDC;
  QPainter* m_pTargetDC;
  QRect m_rcArea;  // the target's clip box, in its logical coordinates
  bool m_bOffscreen;
};

class CTextProgressCtrl : public QObject {
 public:
  CTextProgressCtrl();  // the colours are read from the palette here, once
  ~CTextProgressCtrl() override;

  // Binds the control to its widget (the dialog's data exchange); the widget's text does not become the own text.
  void SubclassWindow(QWidget* window);
  QWidget* GetSafeWidget() const { return m_window; }

  void SetRange(int lower, int upper);  // no check, no repaint
  // Stores the position and returns the previous one; -1 (nothing stored) before the control is bound. Any thread
  // may call it: the bar is repainted by its own thread, and only when the filled width changes.
  int SetPos(int position);

  // WM_SETTEXT and WM_GETTEXT on the control's own text; other messages give 0.
  platform::LRESULT SendMessage(platform::UINT message, platform::WPARAM wParam = 0, platform::LPARAM lParam = 0);

  // The text the bar shows: the own text, else the percentage, "%d%%" of fraction * 100 cut toward zero.
  QString DisplayText() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  double Fraction() const;
  int FilledWidth() const;
  void OnPaint();
  platform::LRESULT OnSetText(const char* text);
  platform::LRESULT OnGetText(platform::WPARAM size, char* buffer) const;

  std::atomic<int> m_nPosition{0};
  int m_nUpper = 100;
  int m_nLower = 0;
  std::string m_strOwnText;             // code page 936; empty: the percentage is shown
  std::atomic<int> m_nFilledWidth{-1};  // when the position was last set; -1: none computed yet
  QColor m_crBar;
  QColor m_crBack;
  QColor m_crTextOnBack;
  QColor m_crTextOnBar;
  std::atomic<int> m_clientWidth{0};  // kept by the widget's thread for SetPos on others
  QPointer<QWidget> m_window;
};
