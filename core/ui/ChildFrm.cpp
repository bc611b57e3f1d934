#include "core/ui/ChildFrm.h"

#include <QPrintPreviewDialog>
#include <QTimer>

#include "core/ui/DocTemplates.h"
#include "platform/ui/formview.h"
#include "station/ui/TovraneView.h"

namespace {

// The preview's own commands.
constexpr int AFX_ID_PREVIEW_CLOSE = 58112;
constexpr int AFX_ID_PREVIEW_PRINT = 58116;

bool IsPrintCommand(int id) { return id == ID_FILE_PRINT || id == ID_FILE_PRINT_DIRECT || id == ID_FILE_PRINT_PREVIEW; }

}  // namespace

CChildFrame::CChildFrame(CDocument* document, QWidget* view) : m_document(document), m_view(view) {
  setAttribute(Qt::WA_DeleteOnClose);
  document->setParent(this);
  setWidget(platform::FormScroller(view));  // a window smaller than the view's form scrolls
  setWindowTitle(document->GetTitle());
  QObject::connect(document, &CDocument::TitleChanged, this, &QWidget::setWindowTitle);
}

QPrintPreviewDialog* CChildFrame::PrintPreview() const {
  // The view opens its preview as a window of its own; a closed one may still wait for its deletion.
  for (QPrintPreviewDialog* preview : findChildren<QPrintPreviewDialog*>())
    if (preview->isVisible()) return preview;
  return nullptr;
}

bool CChildFrame::IsCommandChecked(int id) const { return id == ID_FILE_PRINT_PREVIEW && PrintPreview(); }

bool CChildFrame::OnCmdMsg(int id) {
  if (IsPrintCommand(id) && PrintPreview()) {
    const int previewCommand = id == ID_FILE_PRINT_PREVIEW ? AFX_ID_PREVIEW_CLOSE : AFX_ID_PREVIEW_PRINT;
    QTimer::singleShot(0, this, [this, previewCommand] { OnPreviewCommand(previewCommand); });
    return true;
  }
  // Only the handover history window prints; the other module views serve no frame command.
  auto* view = dynamic_cast<CTovraneView*>(m_view.data());
  return view && view->OnCmdMsg(id);
}

void CChildFrame::OnPreviewCommand(int previewCommand) {
  QPrintPreviewDialog* preview = PrintPreview();
  if (!preview) return;  // closed meanwhile: a print asked for twice prints once
  preview->close();
  // Printing from the preview asks the print dialog, whichever of the two print commands was given.
  if (previewCommand == AFX_ID_PREVIEW_PRINT) OnCmdMsg(ID_FILE_PRINT);
}
