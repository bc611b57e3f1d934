#pragma once
// What the station dialogs share about cards: the read of the card on the reader, the lookup and registration
// of a card, and the daily running numbers. All of it runs on the user-interface thread.
#include <QString>
#include <QStringList>
#include <optional>
#include <span>

#include "core/Config.h"

class ADOConn;
class AdoConnection;

// The steps of the read that can fail, in their order (the field reset before them and the beep after them
// are not tested).
enum class CardReadStep { Request, Anticollision, Select, LoadKey, Authentication, Read };

struct CardReadResult {
  std::optional<CardReadStep> failedStep;  // none: the read succeeded
  QString statusText;                      // the failing step's text ("寻卡失败!" ...); empty after a good read
  QString identity;  // after a good read: the card's identity; empty for a blank block, which is no card
  bool ok() const { return !failedStep; }
};

// "寻卡失败!", "防冲突失败!", "选卡失败!", "装载密码失败!", "认证失败!", "读数据失败!".
QString CardReadStepText(CardReadStep step);

// Reads the card on the reader `readerHandle` (0: no reader, so the request fails): reset, request,
// anticollision, select, load key A of sector 6 from `keyHex` (12 hexadecimal digits; callers pass the setting
// CardKeyA of "Station.ini"), authenticate, read block 26, beep. The identity is the block's bytes up to the
// first zero byte, at most sixteen, as code page 936 text. A key text that is not 12 hexadecimal digits fails
// at the load step. The card is not halted: that is the caller's.
CardReadResult CardReadSequence(long readerHandle, const QString& keyHex);

// Card type codes and states of Tab_ElecLabelInfo.
inline constexpr char kStaffCardType[] = "01";
inline constexpr char kParentCardType[] = "02";
inline constexpr char kCardFree[] = "0";
inline constexpr char kCardInUse[] = "1";
inline constexpr char kCardStopped[] = "2";

struct CardLookup {
  // None when the lookup itself failed (`messages` says why): the caller ends its tick.
  std::optional<QString> number;
  // The boxes the caller shows, in their order, before it uses the number: the database's texts of a failed
  // step, then "ID卡数据添加失败." when the registration's insert failed (the number is used up and still given);
  // empty for none.
  QStringList messages;
};

// The card number of the card `identity` (not empty): the number of its registration row, whatever its type or
// state; a card not yet registered is registered with a new number of `typeCode` and the state "0".
CardLookup LookUpOrRegisterCard(ADOConn& db, const QString& identity, const QString& typeCode);

// What the running numbers are stored behind: nothing, or the card type code of the card (both types count on
// the one card counter, so the numbers behind either count).
inline constexpr const char* kNoPrefix[] = {""};
inline constexpr const char* kCardTypePrefixes[] = {kStaffCardType, kParentCardType};

// Where a running number's values go, so that none is handed out twice: the table and column, what the numbers
// are stored behind, and the column that tells apart two kinds of number kept in the one column (none: one kind).
struct NumberColumn {
  const char* table;
  const char* column;
  std::span<const char* const> prefixes = kNoPrefix;
  const char* kindColumn = nullptr;
};
inline constexpr NumberColumn kHistoryNumbers{"Tab_HistoryInfo", "HistoryNo", kNoPrefix, "IdCardType"};

// One running number of "Quorbel.ini": its counter key (with its zero-padded width), its day key, and where its
// numbers go.
struct DailyNumber {
  config::IntKey counter;
  config::IntKey day;
  NumberColumn storedIn;
};
// The numbers are 13, 14, 14, 15 (with the prefix) and 14 characters long.
inline constexpr DailyNumber kFamilyNumber{config::kFamiNo, config::kFamiDay, {"Tab_FamilyInfo", "FamilyNo"}};
inline constexpr DailyNumber kHandoverNumber{config::kConnHisNo, config::kConnHisDay, kHistoryNumbers};
inline constexpr DailyNumber kStaffCardNumber{config::kTeacherNo, config::kTCherDay, {"Tab_TCherCardInfo", "TCherNo"}};
inline constexpr DailyNumber kCardNumber{
    config::kElecLabelNo, config::kLabelDay, {"Tab_ElecLabelInfo", "ElecLabelNo", kCardTypePrefixes}};
inline constexpr DailyNumber kAttendanceNumber{config::kKQHisNo, config::kKQHisDay, kHistoryNumbers};

// Takes the next number: `prefix` + today's date "%04d%02d%02d" + the counter (zero-padded to the key's width,
// longer when it outgrows it). The counter restarts when the day of the month differs from the stored day, and
// only then. The counter and the day are written back before the number is given, so a number once taken stays
// used; a write that fails is logged by the profile layer and the number is still given.
QString DailyCounter(const DailyNumber& number, const QString& prefix = QString());
// The same, and the number is always above the day's numbers already in its table, read through `db` (for a
// table of two kinds, only those of the kind `kind`): a stored counter that is no number (a damaged or emptied
// file) or stands behind them is set right, with a level-2 line saying so. A failed read counts as no number
// (on the shared connection, its texts are added to `errors` for the caller to show).
QString DailyCounter(AdoConnection& db, const DailyNumber& number, const QString& prefix = QString(),
                     const QString& kind = QString());
QString DailyCounter(ADOConn& db, QStringList& errors, const DailyNumber& number, const QString& prefix = QString());
