#pragma once
// The controls that templates name, created by kind through one table of factories. Other code registers
// its own control for a kind (the report list registers "listview"); a registration replaces the built-in one.
#include <QFrame>
#include <functional>
#include <optional>

#include "platform/ui/dlgtemplate.h"

class QPainter;

namespace platform {

// Makes the widget for one control line, as a child of `parent`. Geometry, id, "disabled" and "hidden" are
// applied by the caller afterwards; the factory applies the styles of its kind.
using ControlFactory = std::function<QWidget*(QWidget* parent, const ControlTemplate& control)>;
void RegisterControlFactory(const QString& kind, ControlFactory factory);

// Creates the control of `control` (nullptr for an unknown kind, reported to Diag).
QWidget* CreateControl(QWidget* parent, const ControlTemplate& control);

// The width the text of a label, push button, check box or radio button needs in the control's own font, and the
// width the control gives it, in pixels; nothing for another control or an empty text.
struct TextWidths {
  int needed;
  int given;
};
std::optional<TextWidths> MeasureText(QWidget* control);

// Widens each control of `window` (a label, push button, check box or radio button of its template) whose text
// its own font cannot show whole, into the free room beside it, so that what is placed stays where it is: a
// right-aligned label grows to the left, a centred label and a push button to both sides, any other to the right;
// where that side is taken, the other side gives the rest. The room ends at the next control of the same row,
// inside the group box around the control, and at the window's edges; a text that needs more stays cut.
void FitControlsToText(QWidget* window);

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
