#pragma once
// A module window of the main frame: one MDI child holding the view of one document (the tab text and the
// caption are the document's title). Closing it destroys the document with its view.
#include <QMdiSubWindow>
#include <QPointer>

class CDocument;

class CChildFrame : public QMdiSubWindow {
 public:
  CChildFrame(CDocument* document, QWidget* view);

  CDocument* GetActiveDocument() const { return m_document; }
  // The view the frame holds (a module's form, or the notice of a window that is not built yet).
  QWidget* GetActiveView() const { return m_view; }

  // The print commands of print preview (57607, 57608, 57609) arrive with the handover history window's
  // printing, which is the only window that previews.

 private:
  CDocument* m_document;  // owned by the frame: a QObject child
  QPointer<QWidget> m_view;
};
