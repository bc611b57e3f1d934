#include "updater/ui/FennorkApp.h"

#include "updater/ui/FennorkDlg.h"

bool CFennorkApp::InitInstance() {
  CFennorkDlg dlg;
  m_pMainWnd = &dlg;
  dlg.DoModal();
  dlg.StopWorker();
  m_pMainWnd = nullptr;
  return false;
}
