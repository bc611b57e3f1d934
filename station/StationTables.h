#pragma once
// The station's statements on its tables, in one place: card numbers, parents, children, staff, grade and class
// names, the nursery id and the history rows, as the handover and attendance rules and the card dialogs run
// them. Nothing here shows a window.
//
// The statements run on one connection, the shared one or a caller's own. The texts of a failed statement on
// the shared connection go to `sharedTexts`, which shows them as the shared connection's boxes; on a connection
// of one's own the database's description goes to `error`, and so does (on either) a missing row that a look-up
// expects (the text of reading a field of an empty result). A statement that failed gives nothing.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "platform/ado/adoconn.h"
#include "station/CardReading.h"

class StationTables {
 public:
  using Error = std::function<void(const QString& description)>;
  using Texts = std::function<void(const QStringList& texts)>;

  StationTables(ADOConn& shared, Error error, Texts sharedTexts)
      : m_shared(&shared), m_error(std::move(error)), m_sharedTexts(std::move(sharedTexts)) {}
  StationTables(AdoConnection& own, Error error) : m_own(&own), m_error(std::move(error)) {}

  // The card number registered for the card identity `cardText`: the last row's; empty without a row.
  std::optional<QString> CardNumber(const QString& cardText) const;
  // The parents (Tab_FamilyInfo) bound to a card number, or with a platform UserID.
  AdoRecordsetPtr ParentsOfCard(const QString& cardNumber) const;
  AdoRecordsetPtr ParentsOfUser(const QString& userId) const;
  // The children (Tab_StudentInfo) with a student number, or with a platform UserID.
  AdoRecordsetPtr ChildrenOfNumber(const QString& stuNo) const;
  AdoRecordsetPtr ChildrenOfUser(const QString& userId) const;
  // The staff member bound to a staff card's number, or with a platform UserID, with the names of the grade
  // and class: wkNo, UserID, wkName, GradeName, ClassName, wkAcaTitle, wkImage. A staff member whose grade or
  // class is missing gives no row.
  AdoRecordsetPtr StaffOfCard(const QString& cardNumber) const;
  AdoRecordsetPtr StaffOfUser(const QString& userId) const;
  // The names of a grade and of a class: the first row's.
  std::optional<QString> GradeName(const QString& gradeCode) const;
  std::optional<QString> ClassName(const QString& classCode) const;
  // The platform's id of the kindergarten whose login phone is `nuid`: the last row's; empty without a row.
  std::optional<QString> NurseryId(const QString& nuid) const;
  // On a connection of one's own: a new history row with the next daily number of `number` among the rows
  // of `idCardType`; false after the database's error. The counter is written back before the row is stored:
  // a row that fails to store still uses up its number.
  bool StoreHistoryRow(const DailyNumber& number, const QString& idCardType, const QString& cardLabel,
                       const QString& userId, const QString& timeText) const;

 private:
  // Null after the statement's failure has been given to `sharedTexts` or `error`.
  AdoRecordsetPtr Query(const QString& statement, const AdoValues& values) const;
  // The first row's `column` of a look-up that expects a row.
  std::optional<QString> ExpectedText(const QString& statement, const QString& code, const char* column) const;
  // The last row's `column`, empty without a row.
  std::optional<QString> LastText(const QString& statement, const QString& value, const char* column) const;

  ADOConn* m_shared = nullptr;
  AdoConnection* m_own = nullptr;
  Error m_error;
  Texts m_sharedTexts;
};

// A field's text without surrounding blanks; NULL gives the empty text.
QString FieldText(const AdoRecordsetPtr& rs, const char* column);
// A binary field's bytes; none when it is empty.
QByteArray FieldPhoto(const AdoRecordsetPtr& rs, const char* column);
