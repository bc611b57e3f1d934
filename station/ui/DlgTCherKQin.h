#pragma once
// The staff attendance dialog (329, "教师考勤"): while it is open, its one-second timer reads the card reader; a
// staff card shows the staff member with the photograph, switches the relay channels off, greets "老师您好",
// records the attendance and tells the staff attendance history window to list the day's attendances. Each tick
// then asks the platform's web service for the attendances made there (`readkq`), recorded with "来自网络".
// Nothing goes to the class terminals or the LED screens.
//
// At most one exists, held in theApp.m_pDlgTCherKQin; it owns itself and is destroyed when the operator ends
// the attendance ("结束考勤", Escape or the close box; Enter does nothing).
#include <QByteArray>
#include <QString>

#include "core/ui/Picture.h"
#include "station/AttendanceRule.h"
#include "station/ui/StationDialog.h"

// Messages the dialog sends itself.
constexpr platform::UINT WM_ATTEND_CARD_READ = platform::WM_USER + 0x75;  // wParam: const QString*
constexpr platform::UINT WM_ATTEND_DRAW_PHOTO = platform::WM_USER + 0x76;
constexpr platform::UINT WM_ATTEND_POLL_CARD = platform::WM_USER + 0x7D;
constexpr platform::UINT WM_ATTEND_POLL_REMOTE = platform::WM_USER + 0xD0;
// Sent to the active view after each attendance: wParam the day "%d-%d-%d" and lParam the source word ("device"
// for a card, "weixin" for the platform), both const QString*; only the attendance history window acts on it.
constexpr platform::UINT WM_ATTENDVIEW_SHOW_LATEST = platform::WM_USER + 0x78;

class CDlgTCherKQin : public CStationDialog, private AttendanceView {
 public:
  static constexpr int kDialogId = 329;

  // The start of the attendance: creates, shows and starts the one dialog when none exists, else brings the
  // open one to the front. Returns the dialog (null when its template could not be built).
  static CDlgTCherKQin* Open(QWidget* parent);

  explicit CDlgTCherKQin(QWidget* parent = nullptr);
  ~CDlgTCherKQin() override;

  // One card event; true when the attendance was recorded.
  bool ProcessCard(QString cardText) override;
  // One platform attendance, the staff member's UserID; true when it was recorded.
  bool ProcessRemoteItem(const QString& userId) override;
  void OnEndAttendance() { End(); }

  const AttendanceEventValues& EventValues() const { return m_rule.Values(); }
  const CPicture& Photo() const { return m_picture; }

 protected:
  bool OnInitDialog() override;
  void Forget() override;

 private:
  // The view of the attendance rule.
  void ShowStaff(const AttendanceEventValues& values) override;
  void EmptyStaff() override;
  void ShowTime(const QString& time) override;
  void ShowDatabaseError(const QString& description) override { DatabaseError(description); }
  void ShowDatabaseTexts(const QStringList& texts) override { platform::ShowBoxes(texts); }
  void ShowMessage(const QString& text) override;
  void ShowLatest(const QString& source) override { CStationDialog::ShowLatest(source); }

  AttendanceRule m_rule;
  CPicture m_picture;
};
