#include "station/ui/DlgConnect.h"

#include <QComboBox>
#include <iterator>

#include "core/Config.h"
#include "core/TovraneApp.h"
#include "platform/msgbox.h"
#include "station/ThreadInfoProc.h"

using namespace platform;

namespace {

const QString kConnect = QStringLiteral("连接");
const QString kDisconnect = QStringLiteral("断开连接");

// A request of this dialog: its outcome is shown in boxes without an owner window.
void StartWithBoxes(unsigned message, const std::function<void(CThreadInfoProc&)>& fill) {
  StartDeviceWorker(message, kDeviceRequestWithBoxes, [&fill](CThreadInfoProc& worker) {
    fill(worker);
    worker.m_report = [](const QString& text) { MessageBox(nullptr, text); };
  });
}

}  // namespace

CDlgConnect::CDlgConnect(QWidget* parent) : CDialog(IDD, parent) {
  // Lists act on a choice from their entries only: typing into their edit fields changes nothing.
  MapControl(IDC_BAUD, CBN_SELCHANGE, [this] { OnBaudChanged(); });
  MapControl(IDC_CTRL_PORT, CBN_SELCHANGE, [this] { OnControllerPortChanged(); });
  MapControl(IDC_CTRL_ADDR, CBN_SELCHANGE, [this] { OnControllerAddressChanged(); });
  for (int id : kReaderPortIds) MapControl(id, BN_CLICKED, [this] { OnReaderPortClicked(); });
  MapControl(IDC_READER_CONNECT, BN_CLICKED, [this] { OnReaderConnect(); });
  MapControl(IDC_READER_DISCONNECT, BN_CLICKED, [this] { OnReaderDisconnect(); });
  MapControl(IDC_CTRL_CONNECT, BN_CLICKED, [this] { OnControllerConnect(); });
  MapControl(IDC_CTRL_DISCONNECT, BN_CLICKED, [this] { OnControllerDisconnect(); });
  MapControl(IDC_CLOSE, BN_CLICKED, [this] { OnClose(); });
}

int CDlgConnect::BaudFromIndex(int index) {
  return index >= 0 && index < int(std::size(config::kReaderSpeeds)) ? config::kReaderSpeeds[index].baud : 9600;
}

template <size_t N>
int CDlgConnect::FillList(int id, const char* const (&texts)[N], const QString& shown, const QString& saved) {
  auto* list = DlgItem<QComboBox>(id);
  for (const char* text : texts) AddString(id, QString::fromUtf8(text));
  list->setCurrentIndex(-1);
  list->setEditText(shown);
  const int position = list->findText(saved, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (position >= 0) list->setCurrentIndex(position);
  return position;
}

bool CDlgConnect::OnInitDialog() {
  m_strIniPath = config::MainIniPath();
  // Enter in an edit field never adds what was typed to its list; typing an entry's text and Enter chooses it.
  for (int id : {IDC_BAUD, IDC_CTRL_PORT, IDC_CTRL_ADDR}) DlgItem<QComboBox>(id)->setInsertPolicy(QComboBox::NoInsert);

  auto* speeds = DlgItem<QComboBox>(IDC_BAUD);
  for (const config::ReaderSpeed& speed : config::kReaderSpeeds) AddString(IDC_BAUD, QString::fromLatin1(speed.text));
  const QString savedSpeed = config::Read(config::kBound, m_strIniPath);
  const int speed = speeds->findText(savedSpeed, Qt::MatchExactly | Qt::MatchCaseSensitive);
  speeds->setCurrentIndex(speed);
  m_nBaud = BaudFromIndex(speed);

  // A saved index outside 0..3 checks none.
  const int port = config::Read(config::kReaderCom, m_strIniPath);
  for (int i = 0; i < int(std::size(kReaderPortIds)); ++i) CheckDlgButton(kReaderPortIds[i], i == port);

  const int ctrlPort = FillList(IDC_CTRL_PORT, config::kCtrlPortTexts, QStringLiteral("COM1"),
                                config::Read(config::kCtrlPort, m_strIniPath));
  if (ctrlPort >= 0) m_nCtrlPort = ctrlPort + 1;
  FillList(IDC_CTRL_ADDR, config::kCtrlAddrTexts, QString::fromUtf8("设备1"),
           config::Read(config::kCtrlBid, m_strIniPath));
  return true;
}

int CDlgConnect::CheckedReaderPort() const {
  for (int i = 0; i < int(std::size(kReaderPortIds)); ++i)
    if (IsDlgButtonChecked(kReaderPortIds[i])) return i;
  return -1;
}

void CDlgConnect::OnBaudChanged() {
  auto* speeds = DlgItem<QComboBox>(IDC_BAUD);
  const int position = speeds->currentIndex();
  m_nBaud = BaudFromIndex(position);
  config::Write(config::kBound, speeds->itemText(position), m_strIniPath);
}

void CDlgConnect::OnReaderPortClicked() { config::Write(config::kReaderCom, CheckedReaderPort(), m_strIniPath); }

void CDlgConnect::OnControllerPortChanged() {
  auto* ports = DlgItem<QComboBox>(IDC_CTRL_PORT);
  m_nCtrlPort = ports->currentIndex() + 1;
  config::Write(config::kCtrlPort, ports->currentText(), m_strIniPath);
}

void CDlgConnect::OnControllerAddressChanged() {
  // The relay switching of every window uses the new address from now on.
  auto* addresses = DlgItem<QComboBox>(IDC_CTRL_ADDR);
  theApp.m_nCtrlAddr = addresses->currentIndex() + 1;
  config::Write(config::kCtrlBid, addresses->currentText(), m_strIniPath);
}

void CDlgConnect::OnReaderConnect() {
  StartWithBoxes(WM_DEVTHREAD_READER, [this](CThreadInfoProc& worker) {
    worker.m_nReaderPort = CheckedReaderPort();
    worker.m_nReaderBaud = m_nBaud;
    worker.m_strReaderAction = kConnect;
  });
}

void CDlgConnect::OnReaderDisconnect() {
  StartWithBoxes(WM_DEVTHREAD_READER, [](CThreadInfoProc& worker) { worker.m_strReaderAction = kDisconnect; });
}

void CDlgConnect::OnControllerConnect() {
  StartWithBoxes(WM_DEVTHREAD_OPEN_CONTROLLER, [this](CThreadInfoProc& worker) {
    worker.m_nCtrlPort = m_nCtrlPort;
    worker.m_strCtrlAction = kConnect;
  });
}

void CDlgConnect::OnControllerDisconnect() {
  StartWithBoxes(WM_DEVTHREAD_CLOSE_CONTROLLER, [](CThreadInfoProc& worker) { worker.m_strCtrlAction = kDisconnect; });
}
