#include "core/ChildFrm.h"

#include "core/DocTemplates.h"

CChildFrame::CChildFrame(CDocument* document, QWidget* view) : m_document(document), m_view(view) {
  setAttribute(Qt::WA_DeleteOnClose);
  document->setParent(this);
  setWidget(view);
  setWindowTitle(document->GetTitle());
  QObject::connect(document, &CDocument::TitleChanged, this, &QWidget::setWindowTitle);
}
