#include "station/ui/StationDialog.h"

#include <QPushButton>

#include "cloud/PlatformWebService.h"
#include "core/FolderDateHelpers.h"
#include "core/StationSettings.h"
#include "core/SuperLog.h"
#include "core/TovraneApp.h"
#include "core/ui/MainWnd.h"
#include "devices/cardreader/cardreader.h"
#include "platform/clock.h"

using namespace platform;

namespace {

// The active view of the main frame's active child, unless a test stands in for it.
platform::CWnd* MainFrameActiveView() {
  return theApp.m_pMainWnd ? theApp.m_pMainWnd->ActiveViewOf<platform::CWnd>() : nullptr;
}

CStationDialog::ActiveViewSource& ActiveView() {
  static CStationDialog::ActiveViewSource source = MainFrameActiveView;
  return source;
}

// The log line of a failed read step: its status text with a full stop ("防冲突失败!" -> " 防冲突失败.").
QString ReadStepLogLine(const QString& statusText) { return u' ' + statusText.chopped(1) + u'.'; }

// Marks the notice being handled for as long as it is.
class RemoteItemScope {
 public:
  RemoteItemScope(std::optional<QString>& slot, const QString& item) : m_slot(slot) { m_slot = item; }
  ~RemoteItemScope() { m_slot.reset(); }

 private:
  std::optional<QString>& m_slot;
};

}  // namespace

void CStationDialog::SetActiveViewSource(ActiveViewSource source) {
  ActiveView() = source ? std::move(source) : MainFrameActiveView;
}

CStationDialog::CStationDialog(const Kind& kind, QWidget* parent)
    : CDialog(kind.dialogId, parent), m_kind(kind), m_pConnection(std::make_unique<AdoConnection>()) {
  MapMessage(kind.drawPhotos, [this](WPARAM, LPARAM) -> LRESULT {
    // Drawn at once: the event goes on to block the window for its sends.
    for (int frame : m_kind.photoFrames) GetDlgItem(frame)->repaint();
    return 1;
  });
  MapMessage(kind.cardRead, [this](WPARAM wParam, LPARAM) -> LRESULT {
    ProcessCard(*reinterpret_cast<const QString*>(wParam));
    return 0;
  });
  MapMessage(kind.pollCard, [this](WPARAM, LPARAM) -> LRESULT { return ReadCard(); });
  MapMessage(kind.pollRemote, [this](WPARAM, LPARAM) -> LRESULT { return PollRemote(); });
}

CStationDialog::~CStationDialog() {
  if (PlatformProxy* proxy = *m_kind.proxy) proxy->Abandon();  // no later dialog handles what this one asked for
}

void CStationDialog::Raise() {
  ShowWindow(SW_SHOW);
  BringWindowToTop();
}

void CStationDialog::Start() {
  ShowWindow(SW_SHOW);
  CenterWindow();
  SetTimer(kReadTimer, kReadIntervalMs);
}

bool CStationDialog::OnInitDialog() {
  SetWindowText(QString::fromUtf16(m_kind.caption));
  OpenOwnConnection();
  for (int edit : m_kind.readOnlyEdits) SetDlgItemReadOnly(edit);
  // A focused push button would take Enter as its click; only a real click ends the dialog's work.
  if (auto* end = DlgItem<QPushButton>(IDCANCEL)) end->setAutoDefault(false);
  m_strCardKey = station_settings::Read(station_settings::kCardKeyA);
  return true;
}

void CStationDialog::OpenOwnConnection() {
  if (!m_pConnection->Open(ADOConn::ConnectionString())) MessageBox(this, QStringLiteral("打开数据库失败"));
}

void CStationDialog::OnTimer(UINT_PTR id) {
  if (id != kReadTimer || m_bInTick) return;
  m_bInTick = true;
  try {
    SendMessage(m_kind.pollCard);
    SendMessage(m_kind.pollRemote);
  } catch (...) {
    // Nothing of a failed tick may leave the timer's handler; the next tick starts afresh.
  }
  m_bInTick = false;
  if (m_bEndAsked) End();
}

int CStationDialog::ReadCard() {
  const long reader = theApp.m_hReader;  // written by the device worker: read once
  const CardReadResult read = CardReadSequence(reader, m_strCardKey);
  if (read.failedStep == CardReadStep::Request) {
    SetDlgItemText(m_kind.statusText, read.statusText);
    m_lastCard.reset();  // no card in the field: the next card placed is a new event
    return 0;
  }
  if (m_kind.logReads) SuperLog::Write(1, QStringLiteral(" 开始接收设备数据."));
  if (!read.ok()) {
    SetDlgItemText(m_kind.statusText, read.statusText);
    if (m_kind.logReads) SuperLog::Write(1, ReadStepLogLine(read.statusText));
    return 0;
  }
  SetDlgItemText(m_kind.statusText, QString());
  if (m_kind.logReads) SuperLog::Write(1, QStringLiteral(" 读取设备数据成功."));
  m_strCardText = read.identity;
  if (m_strCardText.isEmpty()) {
    m_lastCard.reset();  // a blank card is no card
  } else if (m_lastCard != m_strCardText) {
    m_lastCard = m_strCardText;
    SendMessage(m_kind.cardRead, reinterpret_cast<WPARAM>(&m_strCardText));
  }
  rf_halt(reader);
  if (m_kind.logReads) SuperLog::Write(1, QStringLiteral(" 释放智能卡."));
  return 1;
}

int CStationDialog::PollRemote() {
  PlatformProxy* proxy = *m_kind.proxy;
  if (!proxy) return 1;
  if (m_strNurseryId.isEmpty()) {
    const std::optional<QString> id = SharedTables().NurseryId(theApp.m_strNuid);
    if (!id) return 1;  // the database's error has been shown
    m_strNurseryId = *id;
  }
  if (const std::optional<QString> answer = proxy->TakeAnswer())
    for (const QString& item : PlatformNoticeList(*answer)) {
      const RemoteItemScope scope(m_remoteItem, item);
      ProcessRemoteItem(item);
    }
  // Only now: while an item's box is open, no further request goes out.
  proxy->Start(m_strNurseryId);
  return 1;
}

void CStationDialog::DatabaseError(const QString& description) {
  if (m_remoteItem)
    SuperLog::Write(2, QStringLiteral("平台通知“%1”处理失败：%2").arg(PlatformLogText(*m_remoteItem), description));
  else
    MessageBox(this, description);
}

StationTables CStationDialog::SharedTables() {
  return StationTables(
      *theApp.m_adoConn, [this](const QString& description) { DatabaseError(description); }, platform::ShowBoxes);
}

void CStationDialog::ShowLatest(const QString& source) {
  CWnd* view = ActiveView()();
  if (!view) return;
  const QString day = FormatDayUnpadded(platform::Now().date());
  view->SendMessage(m_kind.showLatest, reinterpret_cast<WPARAM>(&day), reinterpret_cast<LPARAM>(&source));
}

void CStationDialog::ShowPhoto(CPicture& picture, const QByteArray& photo) {
  LoadPicture(picture, photo);  // no bytes leave no picture: no face of the previous person beside the new name
  SendMessage(m_kind.drawPhotos);
}

void CStationDialog::EmptyPerson(std::initializer_list<int> edits, CPicture& picture) {
  for (int edit : edits) SetDlgItemText(edit, QString());
  ShowPhoto(picture, QByteArray());
}

void CStationDialog::End() {
  if (m_bInTick) {
    m_bEndAsked = true;  // the running tick ends the dialog when it is done
    return;
  }
  const long reader = theApp.m_hReader;
  if (reader != 0) rf_halt(reader);
  KillTimer(kReadTimer);
  Forget();
  DestroyWindow();
}

void CStationDialog::PostNcDestroy() { deleteLater(); }
