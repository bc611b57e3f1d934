#include "platform/ui/formview.h"

namespace platform {

CFormView::CFormView(int templateId, QWidget* parent)
    : QWidget(parent), CWnd(this), template_(LoadDialogTemplate(templateId)) {}

CFormView::CFormView(const DialogTemplate& t, QWidget* parent) : QWidget(parent), CWnd(this), template_(t) {}

bool CFormView::Create() {
  if (built_) return true;
  if (!template_) return false;
  built_ = true;
  BuildControls(*template_);
  setMinimumSize(size());
  OnInitialUpdate();
  return true;
}

}  // namespace platform
