#include "updater/ui/FennorkDlg.h"

#include <QCoreApplication>
#include <QThread>

#include "core/StationSettings.h"
#include "platform/appfolder.h"
#include "platform/profile.h"
#include "platform/ui/controls.h"
#include "updater/UpdateThread.h"

using namespace platform;

namespace {
constexpr int kIconId = 128;
constexpr int IDC_PROGRESS = 1003;
constexpr char kQueryPath[] = "/update/update.php?action=auto&&val=free";  // "&&" as the server expects it
}  // namespace

CFennorkDlg::CFennorkDlg(QWidget* parent) : CDialog(102, parent), m_hIcon(IconResource(kIconId)) {
  MapMessage(WM_CLOSE, [this](WPARAM, LPARAM) -> LRESULT {
    OnClose();
    return 0;
  });
  MapMessage(WM_UPDATERDLG_SHOW, [this](WPARAM command, LPARAM) -> LRESULT {
    ShowWindow(int(command));
    return 0;
  });
}

CFennorkDlg::~CFennorkDlg() { StopWorker(); }

void CFennorkDlg::DoDataExchange() { m_wndProgress.SubclassWindow(GetDlgItem(IDC_PROGRESS)); }

bool CFennorkDlg::OnInitDialog() {
  DoDataExchange();
  setWindowIcon(m_hIcon);
  SetWindowText(QStringLiteral("自动升级程序"));
  ShowWindow(SW_HIDE);
  m_wndProgress.SetRange(0, 100);
  m_wndProgress.SetPos(0);
  const QString server =
      GetPrivateProfileString(station_settings::kUpdateServer.section, station_settings::kUpdateServer.key,
                              station_settings::kUpdateServer.defaultValue, AppFolder() + station_settings::kFileName);
  if (!server.isEmpty()) m_strUpdateUrl = "http://" + server.toStdString() + kQueryPath;
  m_pWorker = std::thread([this] {
    UpdateThreadProc(this);
    m_bWorkerDone = true;
  });
  return true;
}

void CFennorkDlg::StopWorker() {
  m_bEnding = true;
  if (!m_pWorker.joinable()) return;
  while (!m_bWorkerDone) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  m_pWorker.join();
}
