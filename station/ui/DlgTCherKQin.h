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
#include "station/ui/StationDialog.h"

// Messages the dialog sends itself.
constexpr platform::UINT WM_ATTEND_CARD_READ = platform::WM_USER + 0x75;  // wParam: const QString*
constexpr platform::UINT WM_ATTEND_DRAW_PHOTO = platform::WM_USER + 0x76;
constexpr platform::UINT WM_ATTEND_POLL_CARD = platform::WM_USER + 0x7D;
constexpr platform::UINT WM_ATTEND_POLL_REMOTE = platform::WM_USER + 0xD0;
// Sent to the active view after each attendance: wParam the day "%d-%d-%d" and lParam the source word ("device"
// for a card, "weixin" for the platform), both const QString*; only the attendance history window acts on it.
constexpr platform::UINT WM_ATTENDVIEW_SHOW_LATEST = platform::WM_USER + 0x78;

// The values of the attendance being processed; every event starts from empty ones.
struct AttendanceEventValues {
  QString cardNumber;
  QString userId;
  QString jobNumber;
  QString name;
  QString gradeName;
  QString className;
  QString title;
  QByteArray photo;
  QString time;
};

class CDlgTCherKQin : public CStationDialog {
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

  const AttendanceEventValues& EventValues() const { return m_values; }
  const CPicture& Photo() const { return m_picture; }

 protected:
  bool OnInitDialog() override;
  void Forget() override;

 private:
  // Shows the staff member of each row (the last one counts); false when there is none.
  bool ShowStaff(const AdoRecordsetPtr& rs);
  // Relay channels off and the greeting; false when the voice refused it.
  bool SwitchOffAndGreet();
  bool RecordAttendance(const QString& cardLabel);

  AttendanceEventValues m_values;
  CPicture m_picture;
};
