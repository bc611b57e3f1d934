#include "station/HandoverRule.h"

#include "core/FolderDateHelpers.h"
#include "core/SuperLog.h"
#include "platform/clock.h"
#include "station/CardReading.h"
#include "station/HandoverGreeting.h"
#include "station/StationTables.h"

namespace {

// The history rows of handovers.
const QString kHandoverCardType = QStringLiteral("2");

}  // namespace

bool HandoverRule::ProcessCard(const QString& cardText) {
  try {
    // Every event starts from empty values.
    m_values = HandoverEventValues();
    const StationTables shared = SharedTables();
    const StationTables own = OwnTables();
    // The card's number; an unregistered card ends the event.
    const std::optional<QString> cardNumber = shared.CardNumber(cardText);
    if (!cardNumber) return false;
    m_values.cardNumber = *cardNumber;
    if (m_values.cardNumber.isEmpty()) return false;
    // Only a parent's card hands a child over.
    if (m_values.cardNumber.size() < 2 || m_values.cardNumber[1] != QLatin1Char(kParentCardType[1])) return false;
    // The parent bound to the card; none ends the event.
    AdoRecordsetPtr rs = own.ParentsOfCard(m_values.cardNumber);
    if (!rs || !TakeParent(rs)) return false;
    // The parent's child: when missing, the empty class code finds no grade below.
    rs = own.ChildrenOfNumber(m_values.childNumber);
    if (!rs) return false;
    TakeChild(rs);
    m_values.terminal = m_station.findTerminal(m_values.classCode);
    // Grade and class: a class code without either is a database error.
    if (!LookUpGradeAndClass()) return false;
    SwitchClassRelays();
    // The greeting, spoken while the rest of the event runs.
    if (!Announce()) return false;
    m_view.SendRecords(m_values);
    m_view.ShowLed(m_values.ledText, m_station.ledCount);
    if (!RecordHandover(m_values.cardNumber)) return false;
    m_view.ShowLatest(QStringLiteral("device"));
    return true;
  } catch (...) {
    return false;  // a framework failure ends the event silently
  }
}

bool HandoverRule::ProcessRemoteItem(const QString& item) {
  try {
    // "<parent>:<child>"; an item without a parent's part is no notice.
    const qsizetype colon = item.indexOf(u':');
    if (colon <= 0) return false;
    const QString parentId = item.left(colon);
    const QString childId = item.mid(colon + 1);
    // Every event starts from empty values.
    m_values = HandoverEventValues();
    const StationTables shared = SharedTables();
    // Parent: one not yet imported leaves the event without a parent's name and photograph.
    AdoRecordsetPtr rs = shared.ParentsOfUser(parentId);
    if (!rs) return false;
    if (!TakeParent(rs)) m_view.EmptyPerson(HandoverView::Person::Parent);
    m_values.parentUserId = parentId;  // the row stands for the parent of the notice
    // Child: without one there is nobody to announce, send or record.
    bool childFound = false;
    if (!childId.isEmpty()) {
      rs = shared.ChildrenOfUser(childId);
      if (!rs) return false;
      childFound = TakeChild(rs);
    }
    if (!childFound) {
      m_view.EmptyPerson(HandoverView::Person::Child);
      m_view.ShowDatabaseError(NoCurrentRecordText());
      return false;
    }
    // The greeting comes before the terminal and the names are looked up.
    if (!Announce()) return false;
    m_values.terminal = m_station.findTerminal(m_values.classCode);
    if (!LookUpGradeAndClass()) return false;
    // Records; no relay, no LED text.
    m_view.SendRecords(m_values);
    if (!RecordHandover(QStringLiteral("来自网络"))) return false;
    m_view.ShowLatest(QStringLiteral("weixin"));
    return true;
  } catch (...) {
    return false;  // a framework failure ends the item silently
  }
}

StationTables HandoverRule::SharedTables() const {
  return StationTables(
      *m_station.shared, [this](const QString& description) { m_view.ShowDatabaseError(description); },
      [this](const QStringList& texts) { m_view.ShowDatabaseTexts(texts); });
}

StationTables HandoverRule::OwnTables() const {
  return StationTables(m_station.own, [this](const QString& description) { m_view.ShowDatabaseError(description); });
}

bool HandoverRule::TakeParent(const AdoRecordsetPtr& rs) {
  bool found = false;
  for (; !rs->IsEOF(); rs->MoveNext()) {
    found = true;
    m_values.parentName = FieldText(rs, "fName");
    m_values.parentUserId = FieldText(rs, "UserID");
    m_values.parentTitle = FieldText(rs, "fChengHu");
    m_values.parentPhoto = FieldPhoto(rs, "fImage");
    m_values.childNumber = FieldText(rs, "StuNo");
    m_view.ShowParent(m_values);
  }
  return found;
}

bool HandoverRule::TakeChild(const AdoRecordsetPtr& rs) {
  bool found = false;
  for (; !rs->IsEOF(); rs->MoveNext()) {
    found = true;
    m_values.childNumber = FieldText(rs, "StuNo");
    m_values.childName = FieldText(rs, "StuName");
    m_values.classCode = FieldText(rs, "ClassCode");
    m_values.childPhoto = FieldPhoto(rs, "StuImage");
    m_view.ShowChild(m_values);
  }
  return found;
}

bool HandoverRule::LookUpGradeAndClass() {
  const StationTables shared = SharedTables();
  const std::optional<QString> grade = shared.GradeName(m_values.classCode.left(2));
  if (!grade) return false;
  m_values.gradeName = *grade;
  const std::optional<QString> cls = shared.ClassName(m_values.classCode);
  if (!cls) return false;
  m_values.className = *cls;
  return true;
}

void HandoverRule::SwitchClassRelays() {
  if (const SetMultCoilFn setMultCoil = m_station.setMultCoil.load()) {
    for (int mask : ClassRelayMask(m_values.classCode, m_station.classNumbers))
      SuperLog::Write(1, setMultCoil(m_station.ctrlAddr, 0, 8, mask) == 0 ? QStringLiteral("继电器关闭成功.")
                                                                          : QStringLiteral(" 继电器关闭失败."));
  }
}

bool HandoverRule::Announce() {
  const HandoverGreetingText greeting =
      HandoverGreeting(platform::Now().time(), m_values.childName, m_values.parentTitle);
  m_values.spokenText = greeting.spokenText;
  m_values.greetedName = greeting.studentName;
  m_values.ledText = greeting.ledText;
  const std::unique_ptr<platform::SpeechVoice>& voice = m_station.voice;
  if (m_values.spokenText.isEmpty() || m_values.greetedName.isEmpty() || !voice) return true;
  m_station.speakToken = voice->GetVoice();
  if (!voice->Speak(platform::CutSpokenText(m_values.spokenText))) {
    m_view.ShowMessage(QStringLiteral("语音播放失败."));
    return false;
  }
  SuperLog::Write(1, QStringLiteral(" 语音播放成功."));
  return true;
}

bool HandoverRule::RecordHandover(const QString& cardLabel) {
  return OwnTables().StoreHistoryRow(kHandoverNumber, kHandoverCardType, cardLabel, m_values.parentUserId,
                                     FormatTimeUnpadded(platform::Now()));
}
