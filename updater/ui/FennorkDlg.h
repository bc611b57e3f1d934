#pragma once
// The updater's dialog (template 102): hidden while it checks for an update, shown with its progress bar while
// files are fetched. Its worker (UpdateThreadProc) does all network, process and file work and ends the dialog
// with one synchronous WM_CLOSE; Esc, Enter and the close box end it at once, whatever the worker is doing.
#include <QIcon>
#include <atomic>
#include <string>
#include <thread>

#include "platform/ui/dialog.h"
#include "updater/ui/TextProgressCtrl.h"

// Shows or hides the dialog from the worker: wParam is the show command.
constexpr platform::UINT WM_UPDATERDLG_SHOW = platform::WM_USER + 1;

class CFennorkDlg : public platform::CDialog {
 public:
  explicit CFennorkDlg(QWidget* parent = nullptr);
  ~CFennorkDlg() override;

  // Once the dialog has ended: tells the worker to stop (a transfer is cut off and its temporary file removed)
  // and waits for it, serving the user-interface requests it may still be making meanwhile.
  void StopWorker();
  bool Ending() const { return m_bEnding; }

  std::string m_strUpdateUrl;  // empty when no update server is set: nothing is asked
  std::thread m_pWorker;
  QIcon m_hIcon;
  CTextProgressCtrl m_wndProgress;

 protected:
  bool OnInitDialog() override;

 private:
  void DoDataExchange();

  std::atomic_bool m_bEnding{false};
  std::atomic_bool m_bWorkerDone{false};
};
