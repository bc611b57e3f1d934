#include "station/CardReading.h"

#include <QByteArray>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>

#include "core/SuperLog.h"
#include "devices/cardreader/cardreader.h"
#include "platform/ado/adoconn.h"
#include "platform/clock.h"
#include "platform/codepage.h"

namespace {

constexpr uint8_t kKeyA = 0;
constexpr uint8_t kIdentitySector = 6;
// Blocks are numbered through the whole card, four to a sector here: 6 * 4 + 2 = 26.
// Authentication opens only kIdentitySector, so the two constants must change together.
constexpr uint8_t kIdentityBlock = 26;  // block 2 of sector 6
constexpr int kIdentityMaxBytes = 16;
constexpr int kKeyHexDigits = 12;

// Turns the key text into key A's six bytes; false when it is not 12 hexadecimal digits.
bool KeyBytes(const QString& keyHex, uint8_t (&key)[6]) {
  const QByteArray text = keyHex.toLatin1();
  // The length is tested before the conversion because twelve digits fill exactly the six bytes of
  // `key`; longer text would write past it.
  if (keyHex.size() != kKeyHexDigits || text.size() != kKeyHexDigits) return false;
  return a_hex(text.constData(), key, kKeyHexDigits) == 0;
}

CardReadResult Failed(CardReadStep step) { return {step, CardReadStepText(step), QString()}; }

// A counter or day as stored reads as one: a whole number, not negative; a missing key is the default.
bool IsCount(const std::optional<QString>& text) {
  bool ok = true;
  return !text || (text->toInt(&ok) >= 0 && ok);
}

}  // namespace

QString CardReadStepText(CardReadStep step) {
  switch (step) {
    case CardReadStep::Request:
      return QStringLiteral("寻卡失败!");
    case CardReadStep::Anticollision:
      return QStringLiteral("防冲突失败!");
    case CardReadStep::Select:
      return QStringLiteral("选卡失败!");
    case CardReadStep::LoadKey:
      return QStringLiteral("装载密码失败!");
    case CardReadStep::Authentication:
      return QStringLiteral("认证失败!");
    case CardReadStep::Read:
      return QStringLiteral("读数据失败!");
  }
  return QString();
}

// Each step needs the one before: select takes the serial from anticollision, and the read needs
// the sector authenticated with the key just loaded. The first failure ends the sequence.
CardReadResult CardReadSequence(long h, const QString& keyHex) {
  rf_reset(h, 5);
  uint16_t cardType = 0;
  if (rf_request(h, 1, &cardType) != 0) return Failed(CardReadStep::Request);
  uint32_t serial = 0;
  if (rf_anticoll(h, 0, &serial) != 0) return Failed(CardReadStep::Anticollision);
  uint8_t size = 0;
  if (rf_select(h, serial, &size) != 0) return Failed(CardReadStep::Select);
  uint8_t key[6] = {};
  // A malformed key text never reaches the reader, yet reports the same step as a key the reader
  // refuses.
  if (!KeyBytes(keyHex, key) || rf_load_key(h, kKeyA, kIdentitySector, key) != 0) return Failed(CardReadStep::LoadKey);
  if (rf_authentication(h, kKeyA, kIdentitySector) != 0) return Failed(CardReadStep::Authentication);
  char buffer[33] = {};
  if (rf_read(h, kIdentityBlock, reinterpret_cast<uint8_t*>(buffer)) != 0) return Failed(CardReadStep::Read);
  rf_beep(h, 10);
  // The length is capped at sixteen because a full block has no zero byte of its own. A block
  // starting with "A12" and a zero byte gives "A12"; one starting with zero gives an empty
  // identity.
  return {std::nullopt, QString(), platform::FromAnsi(std::string_view(buffer, strnlen(buffer, kIdentityMaxBytes)))};
}

CardLookup LookUpOrRegisterCard(ADOConn& db, const QString& identity, const QString& typeCode) {
  AdoRecordsetPtr rs = db.OpenQuery(QStringLiteral("select * from Tab_ElecLabelInfo where ElecLabel = ?"), {identity});
  if (!rs->IsOpen()) return {std::nullopt, rs->Errors()};
  QString number;
  for (; !rs->IsEOF(); rs->MoveNext()) {
    const AdoValue value = rs->GetCollect(QStringLiteral("ElecLabelNo"));
    if (!value.IsNull()) number = value.toString().trimmed();
  }
  if (!number.isEmpty()) return {number, {}};
  CardLookup card;
  card.number = DailyCounter(db, card.messages, kCardNumber, typeCode);
  const AdoResult registered =
      db.RunSql(QStringLiteral("insert into Tab_ElecLabelInfo (ElecLabel, ElecLabelNo, CardTypeCode, CardStatus) "
                               "values (?, ?, ?, ?)"),
                {identity, *card.number, typeCode, QString::fromLatin1(kCardFree)});
  card.messages << registered.errors;
  if (!registered) card.messages << QStringLiteral("ID卡数据添加失败.");
  return card;
}

namespace {

// A query on one of the connections: a dialog's own, or the application's shared one.
using NumberQuery = std::function<AdoRecordsetPtr(const QString& statement, const AdoValues& values)>;

// The highest counter of the day `dateText` among the numbers already stored in `where` (in a column of two
// kinds, those of `kind`); 0 for none, and when the query fails. The day's numbers behind one prefix are that
// prefix, the date and a counter: they sort between the prefix and date and the same followed by ':' (the
// character after the digits), a range that the column's index finds without reading the table.
int HighestCounterOn(const NumberQuery& query, const NumberColumn& where, const QString& dateText,
                     const QString& kind) {
  QString statement = QStringLiteral("select max(cast(substr(%1, ?) as integer)) from %2 where %1 > ? and %1 < ?")
                          .arg(QLatin1String(where.column), QLatin1String(where.table));
  if (where.kindColumn) statement += QStringLiteral(" and %1 = ?").arg(QLatin1String(where.kindColumn));
  int highest = 0;
  for (const char* prefix : where.prefixes) {
    const QString start = QLatin1String(prefix) + dateText;
    AdoValues values{int(start.size()) + 1, start, start + u':'};
    if (where.kindColumn) values << kind;
    AdoRecordsetPtr rs = query(statement, values);
    if (rs->IsOpen() && !rs->IsEOF()) highest = std::max(highest, int(rs->GetCollect(0).toInt()));
  }
  return highest;
}

QString TakeNumber(const DailyNumber& number, const QString& prefix, const NumberQuery& query, const QString& kind) {
  const QDateTime now = platform::Now();  // taken once
  const QDate date = now.isValid() ? now.date() : QDate();
  const int day = date.isValid() ? date.day() : 0;
  const QString dateText = date.isValid() ? date.toString(QStringLiteral("yyyyMMdd")) : QStringLiteral("00000000");
  const int used = query ? HighestCounterOn(query, number.storedIn, dateText, kind) : 0;
  // The number and its day are read and written as one step: a crash or another writer between them could
  // otherwise pair a new number with yesterday's day, and the next call would hand the day's numbers out again.
  int counter = 0;
  QString stored;  // the counter as it stood, when it had to be set right
  bool unreadable = false;
  config::Update(
      {number.counter, number.day},
      [&](std::vector<int>& values, const std::vector<std::optional<QString>>& texts) {
        if (values[1] != day) values[0] = 0;
        unreadable = !IsCount(texts[0]) || !IsCount(texts[1]);
        if (query && (unreadable || values[0] < used)) {
          stored = QStringLiteral("%1=%2 %3=%4")
                       .arg(QLatin1String(number.counter.key), texts[0].value_or(QString()),
                            QLatin1String(number.day.key), texts[1].value_or(QString()));
          values[0] = std::max(values[0], used);
        }
        counter = ++values[0];
        values[1] = day;
      },
      config::MainIniPath());
  const QString result =
      prefix + dateText + QStringLiteral("%1").arg(counter, number.counter.width, 10, QLatin1Char('0'));
  if (!stored.isEmpty())
    SuperLog::Write(
        2, QStringLiteral("“%1” [%2] %3 %4，已改正：下一个号为 %5。")
               .arg(QLatin1String(config::kMainIniName), QLatin1String(number.counter.section), stored,
                    unreadable ? QStringLiteral("无法读取") : QStringLiteral("落后于表中当天已用的号"), result));
  return result;
}

}  // namespace

QString DailyCounter(const DailyNumber& number, const QString& prefix) { return TakeNumber(number, prefix, {}, {}); }

QString DailyCounter(AdoConnection& db, const DailyNumber& number, const QString& prefix, const QString& kind) {
  return TakeNumber(
      number, prefix,
      [&db](const QString& statement, const AdoValues& values) { return db.OpenRecordset(statement, values); }, kind);
}

QString DailyCounter(ADOConn& db, QStringList& errors, const DailyNumber& number, const QString& prefix) {
  return TakeNumber(
      number, prefix,
      [&db, &errors](const QString& statement, const AdoValues& values) {
        AdoRecordsetPtr rs = db.OpenQuery(statement, values);
        errors << rs->Errors();
        return rs;
      },
      {});
}
