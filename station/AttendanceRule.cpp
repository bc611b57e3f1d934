#include "station/AttendanceRule.h"

#include "core/SuperLog.h"
#include "platform/clock.h"
#include "station/CardReading.h"

namespace {

// The history rows of attendances.
const QString kAttendanceCardType = QStringLiteral("1");

// An attendance's time: with leading zeros.
QString AttendanceTime(const QDateTime& now) { return now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

}  // namespace

bool AttendanceRule::ProcessCard(const QString& cardText) {
  try {
    // A blank card is no event; every event starts from empty values.
    if (cardText.isEmpty()) return false;
    m_values = AttendanceEventValues();
    // The card's number; an unregistered card ends the event.
    const std::optional<QString> cardNumber = SharedTables().CardNumber(cardText);
    if (!cardNumber) return false;  // the database's error has been shown
    m_values.cardNumber = *cardNumber;
    // Only a staff card clocks in.
    if (m_values.cardNumber.size() < 2 || m_values.cardNumber[1] != QLatin1Char(kStaffCardType[1])) return false;
    // The staff member bound to the card, with grade and class.
    const AdoRecordsetPtr rs = OwnTables().StaffOfCard(m_values.cardNumber);
    if (!rs) return false;
    if (!TakeStaff(rs)) {
      m_view.ShowMessage(QStringLiteral("未进行配卡."));
      return false;
    }
    if (!SwitchOffAndGreet()) return false;
    if (!RecordAttendance(m_values.cardNumber)) return false;
    m_view.ShowLatest(QStringLiteral("device"));
    return true;
  } catch (...) {
    return false;  // a framework failure ends the event silently
  }
}

bool AttendanceRule::ProcessRemoteItem(const QString& userId) {
  try {
    // An empty item is no attendance; every event starts from empty values.
    if (userId.isEmpty()) return false;
    m_values = AttendanceEventValues();
    m_values.userId = userId;
    // Staff member: one not yet imported is still greeted and recorded.
    const AdoRecordsetPtr rs = OwnTables().StaffOfUser(userId);
    if (!rs) return false;
    if (!TakeStaff(rs)) m_view.EmptyStaff();
    m_values.userId = userId;
    if (!SwitchOffAndGreet()) return false;
    if (!RecordAttendance(QStringLiteral("来自网络"))) return false;
    m_view.ShowLatest(QStringLiteral("weixin"));
    return true;
  } catch (...) {
    return false;
  }
}

StationTables AttendanceRule::SharedTables() const {
  return StationTables(
      *m_station.shared, [this](const QString& description) { m_view.ShowDatabaseError(description); },
      [this](const QStringList& texts) { m_view.ShowDatabaseTexts(texts); });
}

StationTables AttendanceRule::OwnTables() const {
  return StationTables(m_station.own, [this](const QString& description) { m_view.ShowDatabaseError(description); });
}

bool AttendanceRule::TakeStaff(const AdoRecordsetPtr& rs) {
  bool found = false;
  for (; !rs->IsEOF(); rs->MoveNext()) {
    found = true;
    m_values.jobNumber = FieldText(rs, "wkNo");
    m_values.userId = FieldText(rs, "UserID");
    m_values.name = FieldText(rs, "wkName");
    m_values.gradeName = FieldText(rs, "GradeName");
    m_values.className = FieldText(rs, "ClassName");
    m_values.title = FieldText(rs, "wkAcaTitle");
    m_values.photo = FieldPhoto(rs, "wkImage");
    m_view.ShowStaff(m_values);
  }
  return found;
}

bool AttendanceRule::SwitchOffAndGreet() {
  // Every attendance switches all relay channels off, whatever the staff member's class.
  if (const SetMultCoilFn setMultCoil = m_station.setMultCoil.load())
    SuperLog::Write(1, setMultCoil(m_station.ctrlAddr, 0, 8, 0) == 0 ? QStringLiteral(" 教师打卡音箱继电器关闭成功.")
                                                                     : QStringLiteral(" 教师打卡音箱继电器关闭失败."));
  const std::unique_ptr<platform::SpeechVoice>& voice = m_station.voice;
  if (!voice) return true;
  m_station.speakToken = voice->GetVoice();
  if (!voice->Speak(QStringLiteral("老师您好"))) {
    m_view.ShowMessage(QStringLiteral("语音播放失败."));
    return false;
  }
  return true;
}

bool AttendanceRule::RecordAttendance(const QString& cardLabel) {
  m_values.time = AttendanceTime(platform::Now());
  m_view.ShowTime(m_values.time);
  return OwnTables().StoreHistoryRow(kAttendanceNumber, kAttendanceCardType, cardLabel, m_values.userId, m_values.time);
}
