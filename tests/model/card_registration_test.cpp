/*
 * Checks that LookUpOrRegisterCard returns the stored number of a known card, and gives an unknown
 * one a new number from the daily counter together with a row in Tab_ElecLabelInfo. Each test has
 * its own database and a fixed clock, so the expected numbers can be written out in full. The
 * returned number and messages are compared with the table's rows and the counter in Quorbel.ini,
 * and the recorded message boxes must stay empty.
 */
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/profile.h"
#include "station/CardReading.h"
#include "tests/platform/ado_fixture.h"

namespace {

// A new local database in a scratch program folder, on 2026-03-05.
class RegistrationTest : public AdoTest {
 protected:
  void SetUp() override {
    MakeDatabase();
    db_ = std::make_unique<ADOConn>();
    // The date becomes part of every new number: 02, 20260305 and 00001 make 022026030500001.
    platform::SetClockForTests(QDateTime(QDate(2026, 3, 5), QTime(9, 0)));
  }
  // The registration rows of `identity`: number, type, state.
  QStringList Rows(const QString& identity) {
    QStringList rows;
    AdoRecordsetPtr rs = db_->OpenQuery("select * from Tab_ElecLabelInfo where ElecLabel = ?", {identity});
    for (; !rs->IsEOF(); rs->MoveNext())
      rows << rs->GetCollect("ElecLabelNo").toString() + " " + rs->GetCollect("CardTypeCode").toString() + " " +
                  rs->GetCollect("CardStatus").toString();
    return rows;
  }
  // Empty as long as the key was never written, which is how the tests see that no number was
  // taken.
  QString Counter() { return platform::GetPrivateProfileString("SETION4", "ElecLabelNo", "", dir.file("Quorbel.ini")); }

  std::unique_ptr<ADOConn> db_;
};

TEST_F(RegistrationTest, UnknownCardGetsANewNumberOfItsTypeAndIsFree) {
  EXPECT_EQ(LookUpOrRegisterCard(*db_, "ABC", kParentCardType).number, "022026030500001");
  EXPECT_EQ(LookUpOrRegisterCard(*db_, QStringLiteral("张三"), kStaffCardType).number, "012026030500002");
  EXPECT_EQ(Rows("ABC"), QStringList{"022026030500001 02 0"});
  EXPECT_EQ(Rows(QStringLiteral("张三")), QStringList{"012026030500002 01 0"});
  EXPECT_TRUE(boxes.texts().isEmpty());
  // The second look-up finds the row that the first one inserted.
  EXPECT_TRUE(LookUpOrRegisterCard(*db_, "ABC", kParentCardType).messages.isEmpty());
}

TEST_F(RegistrationTest, KnownCardKeepsItsNumberWhateverItsTypeOrState) {
  for (const char* state : {"0", "1", "2"}) {
    const QString identity = QStringLiteral("card-%1").arg(state);
    // The number is stored with a space on either side, and the look-up must return it trimmed.
    ASSERT_TRUE(
        db_->RunSql("insert into Tab_ElecLabelInfo (ElecLabel, ElecLabelNo, CardTypeCode, CardStatus) "
                    "values (?, ?, '02', ?)",
                    {identity, QStringLiteral(" 02202601010000%1 ").arg(state), state}));
    // The row has type 02, yet asking for it as a staff card neither changes the number nor adds a
    // row.
    for (const char* type : {kParentCardType, kStaffCardType})
      EXPECT_EQ(LookUpOrRegisterCard(*db_, identity, type).number, QStringLiteral("02202601010000%1").arg(state));
  }
  EXPECT_EQ(Counter(), "");  // no number was taken
  EXPECT_EQ(Rows("card-1").size(), 1);
}

TEST_F(RegistrationTest, FailedInsertUsesUpTheNumberAndSaysSo) {
  // The trigger lets the select through and refuses only the insert.
  ASSERT_TRUE(
      db_->RunSql("create trigger refuse before insert on Tab_ElecLabelInfo "
                  "begin select raise(abort, 'card table is full'); end"));
  const CardLookup card = LookUpOrRegisterCard(*db_, "ABC", kParentCardType);
  EXPECT_EQ(card.number, "022026030500001");
  const QStringList& texts = card.messages;  // the database's own text, then the card's
  ASSERT_EQ(texts.size(), 2);
  EXPECT_TRUE(texts[0].contains("card table is full")) << texts[0].toStdString();
  EXPECT_EQ(texts[1], QStringLiteral("ID卡数据添加失败."));
  EXPECT_TRUE(boxes.texts().isEmpty());  // the caller shows them
  EXPECT_TRUE(Rows("ABC").isEmpty());
  // The counter is not set back after the failed insert, so 00001 is skipped and 00002 follows.
  EXPECT_EQ(LookUpOrRegisterCard(*db_, "ABC", kParentCardType).number, "022026030500002");  // the next tick tries again
}

TEST_F(RegistrationTest, FailedLookupEndsWithoutANumber) {
  ASSERT_TRUE(db_->RunSql("drop table Tab_ElecLabelInfo"));
  const CardLookup card = LookUpOrRegisterCard(*db_, "ABC", kParentCardType);
  EXPECT_EQ(card.number, std::nullopt);
  EXPECT_EQ(card.messages.size(), 1);  // the database's own error
  EXPECT_TRUE(boxes.texts().isEmpty());
  // The failed select ends the call before the counter is touched.
  EXPECT_EQ(Counter(), "");
}

}  // namespace
