#pragma once
// The handover of one card event or one platform pick-up, apart from its dialog: the card, the parent and the
// child are looked up, the relay of the child's class is switched, the greeting is spoken, the records go to
// the class terminal and the LED text to the LED screens, and the handover is recorded. What is to be shown,
// sent to the screens or told to the history window goes to the view, which the dialog implements.
#include <QByteArray>
#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "cloud/NewUser.h"
#include "devices/relay/relay_driver.h"
#include "platform/ado/adoconn.h"
#include "platform/speech/voice.h"
#include "station/StationTables.h"

// The values of the handover being processed; every event starts from empty ones.
struct HandoverEventValues {
  QString cardNumber;
  QString parentUserId;
  QString parentName;
  QString parentTitle;
  QByteArray parentPhoto;
  QString childNumber;
  QString childName;
  QString classCode;
  QByteArray childPhoto;
  QString gradeName;  // looked up, neither shown nor sent
  QString className;
  TerminalHandle terminal;  // the terminal registered under the class code; none without one
  QString spokenText;
  QString greetedName;  // the child's name as the greeting left it, which the records carry
  QString ledText;
};

class HandoverView {
 public:
  enum class Person { Parent, Child };

  // The parent's name, title and photograph; the child's number, name and photograph.
  virtual void ShowParent(const HandoverEventValues& values) = 0;
  virtual void ShowChild(const HandoverEventValues& values) = 0;
  // Empties the person's fields and photograph, so that nothing of the previous event stands beside this one.
  virtual void EmptyPerson(Person person) = 0;
  // The database's description of a failed step.
  virtual void ShowDatabaseError(const QString& description) = 0;
  // The shared connection's texts of a failed step, one box each, whatever else the view does with errors.
  virtual void ShowDatabaseTexts(const QStringList& texts) = 0;
  // A box of the event ("语音播放失败.").
  virtual void ShowMessage(const QString& text) = 0;
  // The child's and the parent's records with their photographs to the terminal of the event's values.
  virtual void SendRecords(const HandoverEventValues& values) = 0;
  // The LED text to screens 1 to `screens`.
  virtual void ShowLed(const QString& text, int screens) = 0;
  // The handover history window is told of the new row: `source` is "device" or "weixin".
  virtual void ShowLatest(const QString& source) = 0;

 protected:
  ~HandoverView() = default;
};

// What the handover uses of the station, as the dialog hands it over; each is read when the event needs it.
struct HandoverStation {
  const std::unique_ptr<ADOConn>& shared;  // the shared connection, read at each event
  AdoConnection& own;  // the dialog's own connection
  std::function<TerminalHandle(const QString& classCode)> findTerminal;
  const std::atomic<SetMultCoilFn>& setMultCoil;        // none while the relay driver is not loaded
  const std::atomic<int32_t>& ctrlAddr;                 // the relay controller's address
  const std::array<QString, 16>& classNumbers;          // the class number of each relay channel
  const std::unique_ptr<platform::SpeechVoice>& voice;  // none: nothing is spoken
  std::optional<platform::VoiceToken>& speakToken;      // the voice current at the last announcement
  const int32_t& ledCount;
};

class HandoverRule {
 public:
  HandoverRule(const HandoverStation& station, HandoverView& view) : m_station(station), m_view(view) {}

  // One card event; true when the handover was recorded.
  bool ProcessCard(const QString& cardText);
  // One platform pick-up, "<parent UserID>:<child UserID>"; true when the handover was recorded.
  bool ProcessRemoteItem(const QString& item);

  const HandoverEventValues& Values() const { return m_values; }

 private:
  // The station's tables on either connection; their database errors go to the view.
  StationTables SharedTables() const;
  StationTables OwnTables() const;
  // Takes the parent or child of each row (the last one counts) and shows it; false when there is none.
  bool TakeParent(const AdoRecordsetPtr& rs);
  bool TakeChild(const AdoRecordsetPtr& rs);
  bool LookUpGradeAndClass();
  void SwitchClassRelays();
  // The greeting by the time of day, spoken; false when the voice refused it.
  bool Announce();
  // `cardLabel` is the card number, or "来自网络" for a platform pick-up.
  bool RecordHandover(const QString& cardLabel);

  HandoverStation m_station;
  HandoverView& m_view;
  HandoverEventValues m_values;
};
