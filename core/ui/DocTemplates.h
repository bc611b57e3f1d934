#pragma once
// The module windows of the main frame: a document template per module (its resource id names the windows'
// icon), which opens one document with its child frame and view; and the table of the ten templates in their
// order of registration, which is where a module's view is plugged in.
//
// Plugging in a view: give its template's row in kModuleTemplates (DocTemplates.cpp) the view's factory,
//   {360, &CTovraneApp::m_pTplHandoverRecords, &MakeView<CTovraneView>},
// where the view is a widget built with its parent (a CFormView is Create()d, which runs OnInitialUpdate).
// A row without a factory opens an empty window that says it is not built yet.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

#include "core/TovraneApp.h"

class CChildFrame;
class QMdiArea;

class CDocument : public QObject {
  Q_OBJECT

 public:
  explicit CDocument(CDocTemplate* docTemplate) : m_docTemplate(docTemplate) {}
  CDocTemplate* GetDocTemplate() const { return m_docTemplate; }
  QString GetTitle() const { return m_strTitle; }
  // The child frame's caption and tab text (and, for the active window, the main frame's caption) follow.
  void SetTitle(const QString& title);

 signals:
  void TitleChanged(const QString& title);

 private:
  CDocTemplate* m_docTemplate;
  QString m_strTitle;
};

// Makes a module's view as a child of `parent`; nullptr when it could not be built.
using ViewFactory = std::function<QWidget*(QWidget* parent)>;

template <class View>
QWidget* MakeView(QWidget* parent) {
  auto* view = new View(parent);
  if constexpr (requires { view->Create(); }) {
    if (!view->Create()) {
      delete view;
      return nullptr;
    }
  }
  return view;
}

class CDocTemplate {
 public:
  CDocTemplate(int resourceId, ViewFactory makeView) : m_nResourceId(resourceId), m_makeView(std::move(makeView)) {}

  int ResourceId() const { return m_nResourceId; }
  // A new untitled document with its child frame and view in `area`, made visible; nullptr when any of them
  // could not be made.
  CDocument* OpenDocumentFile(QMdiArea* area);
  // The first open document (nullptr when none is open: a closed window takes its document with it).
  CDocument* GetFirstDoc() const;

 private:
  int m_nResourceId;
  ViewFactory m_makeView;
  QList<QPointer<CDocument>> m_docs;
};

// One row per template, in the order of registration.
struct ModuleTemplate {
  int resourceId;
  CDocTemplate* CTovraneApp::*member;
  ViewFactory makeView;  // empty: the window is not built yet
};
extern const QList<ModuleTemplate> kModuleTemplates;

// The module commands: command, template member, title given to the window.
struct ModuleCommand {
  int commandId;
  CDocTemplate* CTovraneApp::*member;
  const char* title;
};
extern const QList<ModuleCommand> kModuleCommands;

// Creates the ten templates into their members of theApp (at start-up, before the main frame), releasing those
// of an earlier registration; false when one could not be made.
bool RegisterDocTemplates();
