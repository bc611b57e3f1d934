#include "station/ui/DlgSafeConnect.h"

#include "cloud/PlatformWebService.h"
#include "core/TovraneApp.h"
#include "devices/led/ledscreens.h"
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
                                     &g_readxProxy,
                                     WM_HANDOVERVIEW_SHOW_LATEST};

}  // namespace

CDlgSafeConnect* CDlgSafeConnect::Open(QWidget* parent) { return OpenOne(theApp.m_pDlgSafeConnect, parent); }

CDlgSafeConnect::CDlgSafeConnect(QWidget* parent)
    : CStationDialog(kHandover, parent),
      m_rule({theApp.m_adoConn, *m_pConnection,
              [](const QString& classCode) { return theApp.m_tcpServer.FindSocketByName(classCode); },
              theApp.m_pfnSetMultCoil, theApp.m_nCtrlAddr, theApp.m_strClassNo, theApp.m_pVoice, theApp.m_pSpeakToken,
              theApp.m_nLedCount},
             *this) {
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

bool CDlgSafeConnect::ProcessCard(QString cardText) { return m_rule.ProcessCard(cardText); }

bool CDlgSafeConnect::ProcessRemoteItem(const QString& item) { return m_rule.ProcessRemoteItem(item); }

void CDlgSafeConnect::ShowParent(const HandoverEventValues& values) {
  SetDlgItemText(kParentNameEdit, values.parentName);
  SetDlgItemText(kParentTitleEdit, values.parentTitle);
  ShowPhoto(m_picParent, values.parentPhoto);
}

void CDlgSafeConnect::ShowChild(const HandoverEventValues& values) {
  SetDlgItemText(kChildNumberEdit, values.childNumber);
  SetDlgItemText(kChildNameEdit, values.childName);
  ShowPhoto(m_picChild, values.childPhoto);
}

void CDlgSafeConnect::EmptyPerson(Person person) {
  if (person == Person::Parent)
    CStationDialog::EmptyPerson({kParentNameEdit, kParentTitleEdit}, m_picParent);
  else
    CStationDialog::EmptyPerson({kChildNumberEdit, kChildNameEdit}, m_picChild);
}

void CDlgSafeConnect::ShowMessage(const QString& text) { MessageBox(this, text); }

void CDlgSafeConnect::SendRecords(const HandoverEventValues& values) {
  SendMessage(WM_HANDOVER_NOTIFY_TERMINAL, reinterpret_cast<WPARAM>(&values.parentPhoto),
              reinterpret_cast<LPARAM>(&values.childPhoto));
}

void CDlgSafeConnect::ShowLed(const QString& text, int screens) {
  SendMessage(WM_HANDOVER_SHOW_LED, reinterpret_cast<WPARAM>(&text), reinterpret_cast<LPARAM>(&screens));
}

int CDlgSafeConnect::SendToTerminal(const QByteArray& parentPhoto, const QByteArray& childPhoto) {
  const HandoverEventValues& values = m_rule.Values();
  SendHandoverToTerminal(values.terminal,
                         {values.spokenText, values.parentTitle, values.greetedName, childPhoto, parentPhoto});
  return 1;
}

int CDlgSafeConnect::ShowOnLed(const QString& text, int screens) {
  if (screens < 1) return 1;
  const QImage frame = LedFrame(text);  // every screen shows the same picture: drawn once
  for (int screen = 1; screen <= screens; ++screen)
    User_RealtimeSendData(screen, m_nLedX, m_nLedY, m_nLedWidth, m_nLedHeight, frame);
  return 1;
}
