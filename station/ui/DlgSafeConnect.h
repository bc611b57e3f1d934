#pragma once
// The handover dialog (326, "安全交接"): while it is open, its one-second timer reads the card reader; a parent's
// card hands the child over: both are shown with their photographs, the relay of the child's class is switched,
// the greeting is spoken, the records go to the class terminal and the LED text to the LED screens, the
// handover is recorded and the handover history window is told to list the day's handovers.
//
// At most one exists, held in theApp.m_pDlgSafeConnect; it owns itself and is destroyed when the operator ends
// the handover ("结束交接", Escape or the close box; Enter does nothing). Everything runs on the user-interface
// thread.
#include <QByteArray>
#include <QString>

#include "core/ui/Picture.h"
#include "station/HandoverRule.h"
#include "station/ui/StationDialog.h"

// Messages the dialog sends itself.
constexpr platform::UINT WM_HANDOVER_DRAW_PHOTOS = platform::WM_USER + 0x6F;
constexpr platform::UINT WM_HANDOVER_CARD_READ = platform::WM_USER + 0x70;  // wParam: const QString*
constexpr platform::UINT WM_HANDOVER_POLL_CARD = platform::WM_USER + 0x7C;
constexpr platform::UINT WM_HANDOVER_SHOW_LED = platform::WM_USER + 0x7E;  // wParam: const QString*, lParam: const int*
constexpr platform::UINT WM_HANDOVER_NOTIFY_TERMINAL = platform::WM_USER + 0xCD;  // wParam, lParam: const QByteArray*
constexpr platform::UINT WM_HANDOVER_POLL_REMOTE = platform::WM_USER + 0xCE;
// Sent to the active view after each handover: wParam the day "%d-%d-%d" and lParam the source word ("device"
// for a card, "weixin" for a platform pick-up), both const QString*; only the handover history window acts on it.
constexpr platform::UINT WM_HANDOVERVIEW_SHOW_LATEST = platform::WM_USER + 0x77;

class CDlgSafeConnect : public CStationDialog, private HandoverView {
 public:
  static constexpr int kDialogId = 326;

  // The start of a handover: creates, shows and starts the one dialog when none exists, else brings the open
  // one to the front. Returns the dialog (null when its template could not be built).
  static CDlgSafeConnect* Open(QWidget* parent);

  explicit CDlgSafeConnect(QWidget* parent = nullptr);
  ~CDlgSafeConnect() override;

  // One card event; true when the handover was recorded.
  bool ProcessCard(QString cardText) override;
  // One platform pick-up, "<parent UserID>:<child UserID>"; true when the handover was recorded.
  bool ProcessRemoteItem(const QString& item) override;
  // The child's and the parent's records with their photographs to the class terminal; returns 1.
  int SendToTerminal(const QByteArray& parentPhoto, const QByteArray& childPhoto);
  // The LED text to screens 1 to `screens`; returns 1.
  int ShowOnLed(const QString& text, int screens);
  void OnEndHandover() { End(); }

  const HandoverEventValues& EventValues() const { return m_rule.Values(); }
  const CPicture& ParentPicture() const { return m_picParent; }
  const CPicture& ChildPicture() const { return m_picChild; }

 protected:
  bool OnInitDialog() override;
  void Forget() override;

 private:
  // The view of the handover rule.
  void ShowParent(const HandoverEventValues& values) override;
  void ShowChild(const HandoverEventValues& values) override;
  void EmptyPerson(Person person) override;
  void ShowDatabaseError(const QString& description) override { DatabaseError(description); }
  void ShowDatabaseTexts(const QStringList& texts) override { platform::ShowBoxes(texts); }
  void ShowMessage(const QString& text) override;
  void SendRecords(const HandoverEventValues& values) override;
  void ShowLed(const QString& text, int screens) override;
  void ShowLatest(const QString& source) override { CStationDialog::ShowLatest(source); }

  HandoverRule m_rule;
  CPicture m_picParent;
  CPicture m_picChild;
  // Where the LED frame goes on each screen.
  const int m_nLedX = 0;
  const int m_nLedY = 2;
  const int m_nLedWidth = 64;
  const int m_nLedHeight = 16;
};
