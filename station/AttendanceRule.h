#pragma once
// The staff attendance of one card event or one platform attendance, apart from its dialog: the card and the
// staff member are looked up, the relay channels are switched off, "老师您好" is spoken and the attendance is
// recorded. What is to be shown or told to the history window goes to the view, which the dialog implements.
#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include "devices/relay/relay_driver.h"
#include "platform/ado/adoconn.h"
#include "platform/speech/voice.h"
#include "station/StationTables.h"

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

class AttendanceView {
 public:
  // The staff member's job number, name, grade, class, title and photograph.
  virtual void ShowStaff(const AttendanceEventValues& values) = 0;
  // Empties them, so that nothing of the previous attendance stands beside this one.
  virtual void EmptyStaff() = 0;
  // The time of the attendance being recorded.
  virtual void ShowTime(const QString& time) = 0;
  // The database's description of a failed step.
  virtual void ShowDatabaseError(const QString& description) = 0;
  // The shared connection's texts of a failed step, one box each, whatever else the view does with errors.
  virtual void ShowDatabaseTexts(const QStringList& texts) = 0;
  // A box of the event ("未进行配卡.", "语音播放失败.").
  virtual void ShowMessage(const QString& text) = 0;
  // The staff attendance history window is told of the new row: `source` is "device" or "weixin".
  virtual void ShowLatest(const QString& source) = 0;

 protected:
  ~AttendanceView() = default;
};

// What the attendance uses of the station, as the dialog hands it over; each is read when the event needs it.
struct AttendanceStation {
  const std::unique_ptr<ADOConn>& shared;               // the shared connection, read at each event
  AdoConnection& own;                                   // the dialog's own connection
  const std::atomic<SetMultCoilFn>& setMultCoil;        // none while the relay driver is not loaded
  const std::atomic<int32_t>& ctrlAddr;                 // the relay controller's address
  const std::unique_ptr<platform::SpeechVoice>& voice;  // none: nothing is spoken
  std::optional<platform::VoiceToken>& speakToken;      // the voice current at the last announcement
};

class AttendanceRule {
 public:
  AttendanceRule(const AttendanceStation& station, AttendanceView& view) : m_station(station), m_view(view) {}

  // One card event; true when the attendance was recorded.
  bool ProcessCard(const QString& cardText);
  // One platform attendance, the staff member's UserID; true when it was recorded.
  bool ProcessRemoteItem(const QString& userId);

  const AttendanceEventValues& Values() const { return m_values; }

 private:
  // The station's tables on either connection; their database errors go to the view.
  StationTables SharedTables() const;
  StationTables OwnTables() const;
  // Takes the staff member of each row (the last one counts) and shows it; false when there is none.
  bool TakeStaff(const AdoRecordsetPtr& rs);
  // Relay channels off and the greeting; false when the voice refused it.
  bool SwitchOffAndGreet();
  // `cardLabel` is the card number, or "来自网络" for a platform attendance.
  bool RecordAttendance(const QString& cardLabel);

  AttendanceStation m_station;
  AttendanceView& m_view;
  AttendanceEventValues m_values;
};
