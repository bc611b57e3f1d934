#pragma once
// The controls that templates name, created by kind through one table of factories. Other code registers
// its own control for a kind (the report list registers "listview"); a registration replaces the built-in one.
#include <QFrame>
#include <functional>

#include "platform/ui/dlgtemplate.h"

class QPainter;

namespace platform {

// Makes the widget for one control line, as a child of `parent`. Geometry, id, "disabled" and "hidden" are
// applied by the caller afterwards; the factory applies the styles of its kind.
using ControlFactory = std::function<QWidget*(QWidget* parent, const ControlTemplate& control)>;
void RegisterControlFactory(const QString& kind, ControlFactory factory);

// Creates the control of `control` (nullptr for an unknown kind, reported to Diag).
QWidget* CreateControl(QWidget* parent, const ControlTemplate& control);

// Where a template's pictures live: bitmap N is ":/kv/bitmap/N.png", icon N is ":/kv/icon/N.png".
QString BitmapResource(int id);
QString IconResource(int id);

// The "frame" kind: a black frame that the owning window draws into (photographs). The painter is called
// from the frame's own paint event with the frame's rectangle; call update() on the frame to redraw.
class CStaticFrame : public QFrame {
  Q_OBJECT

 public:
  using Painter = std::function<void(QPainter& painter, const QRect& rect)>;
  explicit CStaticFrame(QWidget* parent);
  void SetPainter(Painter painter);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Painter painter_;
};

}  // namespace platform
