#include "station/ui/DlgSafeConnect.h"

#include "cloud/PlatformWebService.h"
#include "core/FolderDateHelpers.h"
#include "core/SuperLog.h"
#include "core/TovraneApp.h"
#include "devices/led/ledscreens.h"
#include "platform/clock.h"
#include "station/CardReading.h"
#include "station/HandoverGreeting.h"
#include "station/HandoverOutput.h"

using namespace platform;

namespace {

constexpr int kChildNumberEdit = 1063;
constexpr int kChildNameEdit = 1064;
constexpr int kParentNameEdit = 1065;
constexpr int kParentTitleEdit = 1066;
constexpr int kChildPhotoFrame = 1067;
constexpr int kParentPhotoFrame = 1068;

const CStationDialog::Kind kHandover{CDlgSafeConnect::kDialogId,
                                     u"安全交接",
                                     1089,
                                     {kChildNumberEdit, kChildNameEdit, kParentNameEdit, kParentTitleEdit},
                                     {kParentPhotoFrame, kChildPhotoFrame},
                                     WM_HANDOVER_CARD_READ,
                                     WM_HANDOVER_DRAW_PHOTOS,
                                     WM_HANDOVER_POLL_CARD,
                                     WM_HANDOVER_POLL_REMOTE,
                                     true,
                                     '2',  // a parent's card: "02..."
                                     &g_readxProxy,
                                     kHandoverNumber,
                                     u"2",
                                     FormatTimeUnpadded,
                                     WM_HANDOVERVIEW_SHOW_LATEST};

}  // namespace

CDlgSafeConnect* CDlgSafeConnect::Open(QWidget* parent) { return OpenOne(theApp.m_pDlgSafeConnect, parent); }

CDlgSafeConnect::CDlgSafeConnect(QWidget* parent) : CStationDialog(kHandover, parent) {
  MapMessage(WM_HANDOVER_SHOW_LED, [this](WPARAM wParam, LPARAM lParam) -> LRESULT {
    ShowOnLed(*reinterpret_cast<const QString*>(wParam), *reinterpret_cast<const int*>(lParam));
    return 0;
  });
  MapMessage(WM_HANDOVER_NOTIFY_TERMINAL, [this](WPARAM wParam, LPARAM lParam) -> LRESULT {
    return SendToTerminal(*reinterpret_cast<const QByteArray*>(wParam), *reinterpret_cast<const QByteArray*>(lParam));
  });
}

CDlgSafeConnect::~CDlgSafeConnect() { Forget(); }

void CDlgSafeConnect::Forget() {
  if (theApp.m_pDlgSafeConnect == this) theApp.m_pDlgSafeConnect = nullptr;
}

bool CDlgSafeConnect::OnInitDialog() {
  CStationDialog::OnInitDialog();
  DlgItem<CStaticFrame>(kChildPhotoFrame)->SetPainter([this](QPainter& p, const QRect& r) {
    m_picChild.DrawInRect(&p, r);
  });
  DlgItem<CStaticFrame>(kParentPhotoFrame)->SetPainter([this](QPainter& p, const QRect& r) {
    m_picParent.DrawInRect(&p, r);
  });
  return true;
}

bool CDlgSafeConnect::ProcessCard(QString cardText) {
  try {
    // 1.
    m_values = HandoverEventValues();
    // 2. Card number.
    AdoRecordsetPtr rs = theApp.m_adoConn->OpenQuery(
        QStringLiteral("select ElecLabelNo from Tab_ElecLabelInfo where ElecLabel = ?"), {cardText});
    if (!rs->IsOpen()) return false;  // the shared connection has shown the database's error
    for (; !rs->IsEOF(); rs->MoveNext()) m_values.cardNumber = FieldText(rs, "ElecLabelNo");
    if (m_values.cardNumber.isEmpty()) return false;
    // 3. Only a parent's card hands a child over.
    if (m_values.cardNumber.size() < 2 || m_values.cardNumber[1] != QLatin1Char(m_kind.cardType)) return false;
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
    ShowLatest(QStringLiteral("device"));
    return true;
  } catch (...) {
    return false;  // a framework failure ends the event silently
  }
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
    ShowLatest(QStringLiteral("weixin"));
    return true;
  } catch (...) {
    return false;  // a framework failure ends the item silently
  }
}

bool CDlgSafeConnect::ShowParent(const AdoRecordsetPtr& rs) {
  bool found = false;
  for (; !rs->IsEOF(); rs->MoveNext()) {
    found = true;
    m_values.parentName = FieldText(rs, "fName");
    m_values.parentUserId = FieldText(rs, "UserID");
    m_values.parentTitle = FieldText(rs, "fChengHu");
    m_values.parentPhoto = FieldPhoto(rs, "fImage");
    m_values.childNumber = FieldText(rs, "StuNo");
    SetDlgItemText(kParentNameEdit, m_values.parentName);
    SetDlgItemText(kParentTitleEdit, m_values.parentTitle);
    ShowPhoto(m_picParent, m_values.parentPhoto);
  }
  return found;
}

bool CDlgSafeConnect::ShowChild(const AdoRecordsetPtr& rs) {
  bool found = false;
  for (; !rs->IsEOF(); rs->MoveNext()) {
    found = true;
    m_values.childNumber = FieldText(rs, "StuNo");
    m_values.childName = FieldText(rs, "StuName");
    m_values.classCode = FieldText(rs, "ClassCode");
    m_values.childPhoto = FieldPhoto(rs, "StuImage");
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
  m_values.gradeName = FieldText(rs, "GradeName");
  rs = theApp.m_adoConn->OpenQuery(QStringLiteral("select ClassName from Class where Classcode = ?"),
                                   {m_values.classCode});
  if (!rs->IsOpen()) return false;
  if (rs->IsEOF()) {
    DatabaseError(NoCurrentRecordText());
    return false;
  }
  m_values.className = FieldText(rs, "ClassName");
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
  return StoreHistoryRow(cardLabel, m_values.parentUserId, HistoryTime());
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
