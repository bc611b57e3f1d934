#include "station/DlgSafeConnect.h"

#include <QPushButton>

#include "cloud/PlatformWebService.h"
#include "core/FolderDateHelpers.h"
#include "core/MainFrm.h"
#include "core/StationSettings.h"
#include "core/SuperLog.h"
#include "core/TovraneApp.h"
#include "devices/cardreader/cardreader.h"
#include "devices/led/ledscreens.h"
#include "platform/clock.h"
#include "station/CardReading.h"
#include "station/HandoverGreeting.h"
#include "station/HandoverRecord.h"

using namespace platform;

namespace {

constexpr int kChildNumberEdit = 1063;
constexpr int kChildNameEdit = 1064;
constexpr int kParentNameEdit = 1065;
constexpr int kParentTitleEdit = 1066;
constexpr int kChildPhotoFrame = 1067;
constexpr int kParentPhotoFrame = 1068;
constexpr int kStatusText = 1089;
constexpr char kHandoverCardType = '2';  // second character of a parent card's number ("02...")

// The active view of the main frame's active child, unless a test stands in for it.
platform::CWnd* MainFrameActiveView() {
  return theApp.m_pMainWnd ? theApp.m_pMainWnd->ActiveViewOf<platform::CWnd>() : nullptr;
}

CDlgSafeConnect::ActiveViewSource& ActiveView() {
  static CDlgSafeConnect::ActiveViewSource source = MainFrameActiveView;
  return source;
}

// A field's text without surrounding blanks; NULL gives the empty text.
QString Text(const AdoRecordsetPtr& rs, const char* column) {
  return rs->GetCollect(QString::fromLatin1(column)).toString().trimmed();
}

QByteArray Photo(const AdoRecordsetPtr& rs, const char* column) {
  const QString name = QString::fromLatin1(column);
  return rs->GetActualSize(name) > 0 ? rs->GetChunk(name) : QByteArray();
}

// The log line of a failed read step: its status text with a full stop ("防冲突失败!" -> " 防冲突失败.").
QString ReadStepLogLine(const QString& statusText) { return u' ' + statusText.chopped(1) + u'.'; }

}  // namespace

CDlgSafeConnect* CDlgSafeConnect::Open(QWidget* parent) {
  if (theApp.m_pDlgSafeConnect) {
    theApp.m_pDlgSafeConnect->ShowWindow(SW_SHOW);
    theApp.m_pDlgSafeConnect->BringWindowToTop();
    return theApp.m_pDlgSafeConnect;
  }
  auto* dlg = new CDlgSafeConnect(parent);
  if (!dlg->Create()) {
    delete dlg;
    return nullptr;
  }
  theApp.m_pDlgSafeConnect = dlg;
  dlg->ShowWindow(SW_SHOW);
  dlg->CenterWindow();
  dlg->SetTimer(kReadTimer, kReadIntervalMs);
  return dlg;
}

void CDlgSafeConnect::SetActiveViewSource(ActiveViewSource source) {
  ActiveView() = source ? std::move(source) : MainFrameActiveView;
}

CDlgSafeConnect::CDlgSafeConnect(QWidget* parent) : CDialog(kDialogId, parent) {
  MapMessage(WM_HANDOVER_DRAW_PHOTOS, [this](WPARAM, LPARAM) -> LRESULT {
    OnDrawPhotos();
    return 1;
  });
  MapMessage(WM_HANDOVER_CARD_READ, [this](WPARAM wParam, LPARAM) -> LRESULT {
    ProcessCard(*reinterpret_cast<const QString*>(wParam));
    return 0;
  });
  MapMessage(WM_HANDOVER_POLL_CARD, [this](WPARAM, LPARAM) -> LRESULT { return ReadCard(); });
  MapMessage(WM_HANDOVER_SHOW_LED, [this](WPARAM wParam, LPARAM lParam) -> LRESULT {
    ShowOnLed(*reinterpret_cast<const QString*>(wParam), *reinterpret_cast<const int*>(lParam));
    return 0;
  });
  MapMessage(WM_HANDOVER_NOTIFY_TERMINAL, [this](WPARAM wParam, LPARAM lParam) -> LRESULT {
    return SendToTerminal(*reinterpret_cast<const QByteArray*>(wParam), *reinterpret_cast<const QByteArray*>(lParam));
  });
  MapMessage(WM_HANDOVER_POLL_REMOTE, [this](WPARAM, LPARAM) -> LRESULT { return PollRemote(); });
}

CDlgSafeConnect::~CDlgSafeConnect() {
  if (theApp.m_pDlgSafeConnect == this) theApp.m_pDlgSafeConnect = nullptr;
}

bool CDlgSafeConnect::OnInitDialog() {
  SetWindowText(QStringLiteral("安全交接"));
  OpenOwnConnection();
  for (int edit : {kChildNumberEdit, kChildNameEdit, kParentNameEdit, kParentTitleEdit}) SetDlgItemReadOnly(edit);
  // A focused push button would take Enter as its click; only a real click ends the handover.
  if (auto* end = DlgItem<QPushButton>(IDCANCEL)) end->setAutoDefault(false);
  DlgItem<CStaticFrame>(kChildPhotoFrame)->SetPainter([this](QPainter& p, const QRect& r) {
    m_picChild.DrawInRect(&p, r);
  });
  DlgItem<CStaticFrame>(kParentPhotoFrame)->SetPainter([this](QPainter& p, const QRect& r) {
    m_picParent.DrawInRect(&p, r);
  });
  m_strCardKey = station_settings::Read(station_settings::kCardKeyA);
  return true;
}

void CDlgSafeConnect::OpenOwnConnection() {
  m_pConnection = std::make_unique<AdoConnection>();
  if (!m_pConnection->Open(ADOConn::ConnectionString())) MessageBox(this, QStringLiteral("打开数据库失败"));
}

void CDlgSafeConnect::OnTimer(UINT_PTR id) {
  if (id != kReadTimer || m_bInTick) return;
  m_bInTick = true;
  try {
    SendMessage(WM_HANDOVER_POLL_CARD);
    SendMessage(WM_HANDOVER_POLL_REMOTE);
  } catch (...) {
    // Nothing of a failed tick may leave the timer's handler; the next tick starts afresh.
  }
  m_bInTick = false;
  if (m_bEndAsked) OnEndHandover();
}

int CDlgSafeConnect::ReadCard() {
  const long reader = theApp.m_hReader;  // written by the device worker: read once
  const CardReadResult read = CardReadSequence(reader, m_strCardKey);
  if (read.failedStep == CardReadStep::Request) {
    SetDlgItemText(kStatusText, read.statusText);
    m_lastCard.reset();  // no card in the field: the next card placed is a new event
    return 0;
  }
  SuperLog::Write(1, QStringLiteral(" 开始接收设备数据."));
  if (!read.ok()) {
    SetDlgItemText(kStatusText, read.statusText);
    SuperLog::Write(1, ReadStepLogLine(read.statusText));
    return 0;
  }
  SetDlgItemText(kStatusText, QString());
  SuperLog::Write(1, QStringLiteral(" 读取设备数据成功."));
  m_strCardText = read.identity;
  if (m_strCardText.isEmpty()) {
    m_lastCard.reset();  // a blank card is no card
  } else if (m_lastCard != m_strCardText) {
    m_lastCard = m_strCardText;
    SendMessage(WM_HANDOVER_CARD_READ, reinterpret_cast<WPARAM>(&m_strCardText));
  }
  rf_halt(reader);
  SuperLog::Write(1, QStringLiteral(" 释放智能卡."));
  return 1;
}

void CDlgSafeConnect::DatabaseError(const QString& description) { MessageBox(this, description); }

bool CDlgSafeConnect::ProcessCard(QString cardText) {
  try {
    // 1.
    m_values = HandoverEventValues();
    // 2. Card number.
    AdoRecordsetPtr rs = theApp.m_adoConn->OpenQuery(
        QStringLiteral("select ElecLabelNo from Tab_ElecLabelInfo where ElecLabel = ?"), {cardText});
    if (!rs->IsOpen()) return false;  // the shared connection has shown the database's error
    for (; !rs->IsEOF(); rs->MoveNext()) m_values.cardNumber = Text(rs, "ElecLabelNo");
    if (m_values.cardNumber.isEmpty()) return false;
    // 3. Only a parent's card hands a child over.
    if (m_values.cardNumber.size() < 2 || m_values.cardNumber[1] != QLatin1Char(kHandoverCardType)) return false;
    // 4. Parent.
    m_pRecordset = m_pConnection->OpenRecordset(QStringLiteral("select * from Tab_FamilyInfo where ElecLabelNo = ?"),
                                                {m_values.cardNumber});
    if (!m_pRecordset->IsOpen()) {
      DatabaseError(m_pRecordset->ErrorText());
      return false;
    }
    if (!ShowParent(m_pRecordset)) return false;
    // 5. Child: when missing, the empty class code finds no grade below.
    m_pRecordset = m_pConnection->OpenRecordset(QStringLiteral("select * from Tab_StudentInfo where StuNo = ?"),
                                                {m_values.childNumber});
    if (!m_pRecordset->IsOpen()) {
      DatabaseError(m_pRecordset->ErrorText());
      return false;
    }
    ShowChild(m_pRecordset);
    // 6. Terminal.
    m_values.terminal = theApp.m_tcpServer.FindSocketByName(m_values.classCode);
    // 7. Grade and class: a class code without either is a database error.
    if (!LookUpGradeAndClass()) return false;
    // 8. Relay of the child's class.
    if (const SetMultCoilFn setMultCoil = theApp.m_pfnSetMultCoil.load()) {
      for (int mask : ClassRelayMask(m_values.classCode, theApp.m_strClassNo))
        SuperLog::Write(1, setMultCoil(theApp.m_nCtrlAddr, 0, 8, mask) == 0 ? QStringLiteral("继电器关闭成功.")
                                                                            : QStringLiteral(" 继电器关闭失败."));
    }
    // 9, 10. Greeting, spoken while the rest of the event runs.
    if (!Announce()) return false;
    // 11. Records and LED text.
    SendMessage(WM_HANDOVER_NOTIFY_TERMINAL, reinterpret_cast<WPARAM>(&m_values.parentPhoto),
                reinterpret_cast<LPARAM>(&m_values.childPhoto));
    const int screens = theApp.m_nLedCount;
    SendMessage(WM_HANDOVER_SHOW_LED, reinterpret_cast<WPARAM>(&m_values.ledText), reinterpret_cast<LPARAM>(&screens));
    // 12.
    if (!RecordHandover(m_values.cardNumber)) return false;
    // 13.
    ShowLatestHandovers(QStringLiteral("device"));
    return true;
  } catch (...) {
    return false;  // a framework failure ends the event silently
  }
}

int CDlgSafeConnect::PollRemote() {
  PlatformProxy* proxy = g_readxProxy;
  if (!proxy) return 1;
  if (m_strNurseryId.isEmpty()) {
    AdoRecordsetPtr rs =
        theApp.m_adoConn->OpenQuery(QStringLiteral("select id from wp_nursery where nuid = ?"), {theApp.m_strNuid});
    if (!rs->IsOpen()) return 1;  // the shared connection has shown the database's error
    for (; !rs->IsEOF(); rs->MoveNext()) m_strNurseryId = Text(rs, "id");
  }
  if (const std::optional<QString> answer = proxy->TakeAnswer())
    for (const QString& item : PlatformNoticeList(*answer)) ProcessRemoteItem(item);
  // Only now: while an item's box is open, no further request goes out.
  proxy->Start(m_strNurseryId);
  return 1;
}

bool CDlgSafeConnect::ProcessRemoteItem(const QString& item) {
  try {
    // 1.
    const qsizetype colon = item.indexOf(u':');
    if (colon <= 0) return false;
    const QString parentId = item.left(colon);
    const QString childId = item.mid(colon + 1);
    // 2.
    m_values = HandoverEventValues();
    // 3. Parent: one not yet imported leaves the event without a parent's name and photograph.
    AdoRecordsetPtr rs =
        theApp.m_adoConn->OpenQuery(QStringLiteral("select * from Tab_FamilyInfo where UserID = ?"), {parentId});
    if (!rs->IsOpen()) return false;
    if (!ShowParent(rs)) EmptyPerson({kParentNameEdit, kParentTitleEdit}, m_picParent);
    m_values.parentUserId = parentId;  // the row stands for the parent of the notice
    // 4. Child: without one there is nobody to announce, send or record.
    bool childFound = false;
    if (!childId.isEmpty()) {
      rs = theApp.m_adoConn->OpenQuery(QStringLiteral("select * from Tab_StudentInfo where UserID = ?"), {childId});
      if (!rs->IsOpen()) return false;
      childFound = ShowChild(rs);
    }
    if (!childFound) {
      EmptyPerson({kChildNumberEdit, kChildNameEdit}, m_picChild);
      DatabaseError(NoCurrentRecordText());
      return false;
    }
    // 5, 6.
    if (!Announce()) return false;
    // 7.
    m_values.terminal = theApp.m_tcpServer.FindSocketByName(m_values.classCode);
    // 8.
    if (!LookUpGradeAndClass()) return false;
    // 9. Records; no relay, no LED text.
    SendMessage(WM_HANDOVER_NOTIFY_TERMINAL, reinterpret_cast<WPARAM>(&m_values.parentPhoto),
                reinterpret_cast<LPARAM>(&m_values.childPhoto));
    // 10.
    if (!RecordHandover(QStringLiteral("来自网络"))) return false;
    // 11.
    ShowLatestHandovers(QStringLiteral("weixin"));
    return true;
  } catch (...) {
    return false;  // a framework failure ends the item silently
  }
}

bool CDlgSafeConnect::ShowParent(const AdoRecordsetPtr& rs) {
  bool found = false;
  for (; !rs->IsEOF(); rs->MoveNext()) {
    found = true;
    m_values.parentName = Text(rs, "fName");
    m_values.parentUserId = Text(rs, "UserID");
    m_values.parentTitle = Text(rs, "fChengHu");
    m_values.parentPhoto = Photo(rs, "fImage");
    m_values.childNumber = Text(rs, "StuNo");
    SetDlgItemText(kParentNameEdit, m_values.parentName);
    SetDlgItemText(kParentTitleEdit, m_values.parentTitle);
    ShowPhoto(m_picParent, m_values.parentPhoto);
  }
  return found;
}

void CDlgSafeConnect::EmptyPerson(std::initializer_list<int> edits, CPicture& picture) {
  for (int edit : edits) SetDlgItemText(edit, QString());
  ShowPhoto(picture, QByteArray());
}

bool CDlgSafeConnect::ShowChild(const AdoRecordsetPtr& rs) {
  bool found = false;
  for (; !rs->IsEOF(); rs->MoveNext()) {
    found = true;
    m_values.childNumber = Text(rs, "StuNo");
    m_values.childName = Text(rs, "StuName");
    m_values.classCode = Text(rs, "ClassCode");
    m_values.childPhoto = Photo(rs, "StuImage");
    SetDlgItemText(kChildNumberEdit, m_values.childNumber);
    SetDlgItemText(kChildNameEdit, m_values.childName);
    ShowPhoto(m_picChild, m_values.childPhoto);
  }
  return found;
}

bool CDlgSafeConnect::LookUpGradeAndClass() {
  AdoRecordsetPtr rs = theApp.m_adoConn->OpenQuery(QStringLiteral("select GradeName from Grade where Gradecode = ?"),
                                                   {m_values.classCode.left(2)});
  if (!rs->IsOpen()) return false;
  if (rs->IsEOF()) {
    DatabaseError(NoCurrentRecordText());
    return false;
  }
  m_values.gradeName = Text(rs, "GradeName");
  rs = theApp.m_adoConn->OpenQuery(QStringLiteral("select ClassName from Class where Classcode = ?"),
                                   {m_values.classCode});
  if (!rs->IsOpen()) return false;
  if (rs->IsEOF()) {
    DatabaseError(NoCurrentRecordText());
    return false;
  }
  m_values.className = Text(rs, "ClassName");
  return true;
}

bool CDlgSafeConnect::Announce() {
  const HandoverGreetingText greeting =
      HandoverGreeting(platform::Now().time(), m_values.childName, m_values.parentTitle);
  m_values.spokenText = greeting.spokenText;
  m_values.greetedName = greeting.studentName;
  m_values.ledText = greeting.ledText;
  if (m_values.spokenText.isEmpty() || m_values.greetedName.isEmpty() || !theApp.m_pVoice) return true;
  theApp.m_pSpeakToken = theApp.m_pVoice->GetVoice();
  if (!theApp.m_pVoice->Speak(CutSpokenText(m_values.spokenText))) {
    MessageBox(this, QStringLiteral("语音播放失败."));
    return false;
  }
  SuperLog::Write(1, QStringLiteral(" 语音播放成功."));
  return true;
}

bool CDlgSafeConnect::RecordHandover(const QString& cardLabel) {
  m_pRecordset = m_pConnection->OpenRecordset(QStringLiteral("select * from Tab_HistoryInfo"));
  if (!m_pRecordset->IsOpen() || !m_pRecordset->AddNew()) {
    DatabaseError(m_pRecordset->ErrorText());
    return false;
  }
  const QDateTime now = platform::Now();
  m_pRecordset->PutCollect(QStringLiteral("ElecLabelNo"), cardLabel);
  m_pRecordset->PutCollect(QStringLiteral("UserID"), m_values.parentUserId);
  m_pRecordset->PutCollect(QStringLiteral("SwingCardTime"), FormatTimeUnpadded(now));
  m_pRecordset->PutCollect(QStringLiteral("IdCardType"), QStringLiteral("2"));
  // The counter is written back before the row is stored: a row that fails to store still uses up its number.
  m_pRecordset->PutCollect(QStringLiteral("HistoryNo"), DailyCounter(kHandoverNumber));
  if (!m_pRecordset->Update()) {
    DatabaseError(m_pRecordset->ErrorText());
    return false;
  }
  return true;
}

void CDlgSafeConnect::ShowLatestHandovers(const QString& source) {
  CWnd* view = ActiveView()();
  if (!view) return;
  const QString day = FormatDayUnpadded(platform::Now().date());
  view->SendMessage(WM_HANDOVERVIEW_SHOW_LATEST, reinterpret_cast<WPARAM>(&day), reinterpret_cast<LPARAM>(&source));
}

void CDlgSafeConnect::ShowPhoto(CPicture& picture, const QByteArray& photo) {
  if (photo.isEmpty())
    picture.ReleasePicture();  // no face of the previous person beside the new name
  else
    picture.LoadFromMemory(photo);
  SendMessage(WM_HANDOVER_DRAW_PHOTOS);
}

void CDlgSafeConnect::OnDrawPhotos() {
  // Drawn at once: the event goes on to block the window for the terminal sends.
  for (int frame : {kParentPhotoFrame, kChildPhotoFrame}) GetDlgItem(frame)->repaint();
}

int CDlgSafeConnect::SendToTerminal(const QByteArray& parentPhoto, const QByteArray& childPhoto) {
  SendHandoverToTerminal(m_values.terminal,
                         {m_values.spokenText, m_values.parentTitle, m_values.greetedName, childPhoto, parentPhoto});
  return 1;
}

int CDlgSafeConnect::ShowOnLed(const QString& text, int screens) {
  if (screens < 1) return 1;
  const QImage frame = LedFrame(text);  // every screen shows the same picture: drawn once
  for (int screen = 1; screen <= screens; ++screen)
    User_RealtimeSendData(screen, m_nLedX, m_nLedY, m_nLedWidth, m_nLedHeight, frame);
  return 1;
}

void CDlgSafeConnect::OnEndHandover() {
  if (m_bInTick) {
    m_bEndAsked = true;  // the running tick ends the handover when it is done
    return;
  }
  const long reader = theApp.m_hReader;
  if (reader != 0) rf_halt(reader);
  KillTimer(kReadTimer);
  if (theApp.m_pDlgSafeConnect == this) theApp.m_pDlgSafeConnect = nullptr;
  DestroyWindow();
}

void CDlgSafeConnect::PostNcDestroy() { deleteLater(); }
