/*
 * Builds a template's controls into an embedded widget once, and wraps such a widget in a scroll
 * area.
 */
#include "platform/ui/formview.h"

#include <QScrollArea>

namespace platform {

CFormView::CFormView(int templateId, QWidget* parent)
    : QWidget(parent), CWnd(this), template_(LoadDialogTemplate(templateId)) {}

CFormView::CFormView(const DialogTemplate& t, QWidget* parent) : QWidget(parent), CWnd(this), template_(t) {}

bool CFormView::Create() {
  if (built_) return true;
  if (!template_) return false;
  // Set before OnInitialUpdate, so a Create called from there returns at once.
  built_ = true;
  BuildControls(*template_);
  setMinimumSize(size());
  OnInitialUpdate();
  return true;
}

QWidget* FormScroller(QWidget* view) {
  // Made without a parent: the caller must place or delete it.
  auto* area = new QScrollArea;
  area->setFrameShape(QFrame::NoFrame);
  area->setWidgetResizable(true);  // the view follows the area's size, down to its minimum size
  area->setWidget(view);
  return area;
}

}  // namespace platform
