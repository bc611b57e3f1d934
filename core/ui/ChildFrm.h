#pragma once
// A module window of the main frame: one MDI child holding the view of one document (the tab text and the
// caption are the document's title). Closing it destroys the document with its view.
//
// The main frame hands the print commands (57607 print, 57608 quick print, 57609 print preview) to the active
// child frame. While the window shows its print preview, the frame serves them itself: print and quick print
// close the preview and print as the print command does, print preview closes the preview; both are posted, so
// they run after the command that asked returns. Otherwise the view serves them; a view without printing
// ignores them.
#include <QMdiSubWindow>
#include <QPointer>

class CDocument;
class QPrintPreviewDialog;

class CChildFrame : public QMdiSubWindow {
 public:
  CChildFrame(CDocument* document, QWidget* view);

  CDocument* GetActiveDocument() const { return m_document; }
  // The view the frame holds (a module's form, or the notice of a window that is not built yet).
  QWidget* GetActiveView() const { return m_view; }

  // A command from the main frame; true when this window serves it.
  bool OnCmdMsg(int id);
  // The check mark of a command: print preview is checked exactly while the preview is shown.
  bool IsCommandChecked(int id) const;
  // The window's print preview while it is shown, else nullptr.
  QPrintPreviewDialog* PrintPreview() const;

 private:
  void OnPreviewCommand(int previewCommand);

  CDocument* m_document;  // owned by the frame: a QObject child
  QPointer<QWidget> m_view;
};
