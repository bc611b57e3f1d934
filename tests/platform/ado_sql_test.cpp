// The Access SQL the program relies on, over the time texts it writes.
#include <gtest/gtest.h>

#include "platform/ado/adosql.h"
#include "tests/platform/ado_fixture.h"

namespace {

class AdoSql : public AdoTest {
 protected:
  // Google Test builds a new fixture object for each test, so every test runs on a database file
  // of its own. MakeDatabase comes before Open so that the connection finds a file with the schema
  // already in it.
  void SetUp() override {
    MakeDatabase();
    ASSERT_TRUE(conn.Open(ADOConn::ConnectionString())) << conn.ErrorText().toStdString();
  }
  QString Eval(const QString& expr, const AdoValues& values) {
    return One(conn.OpenRecordset("SELECT " + expr, values));
  }
  // Members of a derived class are destroyed before those of its base, so the connection goes away
  // before the scratch folder that holds its file.
  AdoConnection conn;
};

struct DiffCase {
  // The expected count is kept as text so that NULL and a number can go through the same
  // comparison.
  const char *from, *to, *days;  // days "NULL" when either is no time
};

// DateDiff with 'd' counts the midnights passed on the way from the first time to the second, not
// spans of 24 hours. One second over midnight is therefore 1, almost a whole day within one date
// is 0, and going backwards gives a negative count.
TEST_F(AdoSql, DateDiffCountsDayBoundaries) {
  const DiffCase cases[] = {
      {"2016-3-7 8:5:9", "2016-03-07 08:05:09", "0"},  // unpadded and padded: the same time
      {"2016-3-7 0:0:0", "2016-3-7 23:59:59", "0"},
      {"2016-3-6 23:59:59", "2016-3-7 0:0:0", "1"},  // one second, one midnight
      {"2016-3-7 0:0:0", "2016-3-6 23:59:59", "-1"},
      {"2016-3-31 12:0:0", "2016-4-1 0:0:1", "1"},     // month end
      {"2016-12-31 23:59:59", "2017-1-1 0:0:0", "1"},  // year end
      {"2016-2-28", "2016-3-1", "2"},                  // leap year
      {"2015-2-28", "2015-3-1", "1"},
      {"2016-3-7", "2016/3/9 1:02", "2"},
      {"2016-2-30 1:1:1", "2016-3-1", "NULL"},  // no such day
      {"2016-3-7 24:0:0", "2016-3-7", "NULL"},
      {"2016-3-7x", "2016-3-7", "NULL"},
      {"", "2016-3-7", "NULL"},
      {"abc", "2016-3-7", "NULL"},
  };
  for (const DiffCase& c : cases) {
    auto rs = conn.OpenRecordset("SELECT DateDiff('d', ?, ?) AS n", {c.from, c.to});
    ASSERT_TRUE(rs->IsOpen()) << rs->ErrorText().toStdString();
    // NULL is asked for explicitly before the value becomes text, so an unreadable time cannot
    // pass as an empty text or a zero.
    const AdoValue v = rs->GetCollect("n");
    EXPECT_EQ(v.IsNull() ? QString("NULL") : v.toString(), QString(c.days)) << c.from << " -> " << c.to;
  }
  // A failed statement still hands back a recordset, closed and at its end. A loop over it simply
  // runs zero times, so only IsOpen and ErrorText tell an error from an empty result.
  auto other = conn.OpenRecordset("SELECT DateDiff('m', '2016-3-7', '2016-4-7')");
  EXPECT_TRUE(other->IsEOF());  // another interval is an error, not a silent number
  EXPECT_FALSE(other->IsOpen());
  EXPECT_TRUE(other->ErrorText().contains("interval")) << other->ErrorText().toStdString();
}

TEST_F(AdoSql, DayAndRangeSelectSwipesOverUnpaddedTimes) {
  // The times sit on both sides of midnight and mix padded with unpadded forms. October stands
  // before September on purpose: results come back in the order of insertion, so the expected
  // lists below follow this array and not the calendar.
  const char* times[] = {"2016-3-6 23:59:59", "2016-3-7 0:0:0", "2016-03-07 08:05:09", "2016-3-7 23:59:59",
                         "2016-3-8 0:0:0",    "2016-3-8 0:0:1", "2016-3-31 23:59:59",  "2016-4-1 0:0:0",
                         "2016-10-1 8:0:0",   "2016-9-1 8:0:0", "not a time",          "2016-3-7x"};
  for (const char* t : times)
    ASSERT_TRUE(conn.Execute("INSERT INTO Tab_HistoryInfo (SwingCardTime, IdCardType) VALUES (?, '2')", {t}));
  // Gives the matching times in SerialNo order. It uses EXPECT because ASSERT returns without a
  // value, which a lambda that returns a list cannot do.
  auto list = [&](const QString& where, const AdoValues& values) {
    QStringList out;
    auto rs =
        conn.OpenRecordset("SELECT SwingCardTime FROM Tab_HistoryInfo WHERE " + where + " ORDER BY SerialNo", values);
    EXPECT_TRUE(rs->IsOpen()) << rs->ErrorText().toStdString();
    for (; !rs->IsEOF(); rs->MoveNext()) out << rs->GetCollect("SwingCardTime").toString();
    return out;
  };
  // One calendar day, the day given in each form the windows use.
  const QStringList day7 = {"2016-3-7 0:0:0", "2016-03-07 08:05:09", "2016-3-7 23:59:59"};
  for (const char* day : {"2016-3-7", "2016-03-07", "2016-3-7 12:00:00"}) {
    // This form compares the days computed from both times, while the next one compares the stored
    // SwingDay column. They must select the same rows, and a time of day in the parameter, as in
    // "2016-3-7 12:00:00", must make no difference.
    EXPECT_EQ(list("DateDiff('d', Tab_HistoryInfo.SwingCardTime, ?) = 0", {day}), day7) << day;
    EXPECT_EQ(list("Tab_HistoryInfo.SwingDay = kv_day(?)", {day}), day7) << day;  // the history window's form
  }
  // A range of days, both ends included, given as dates.
  EXPECT_EQ(list("Tab_HistoryInfo.SwingCardTime BETWEEN ? AND ?", {QDate(2016, 3, 7), QDate(2016, 3, 8)}),
            day7 + QStringList{"2016-3-8 0:0:0"});
  // A date as a bound means midnight at the start of that day. April 1 at 0:0:0 is therefore still
  // in the range, just as March 8 at 0:0:0 was above while 0:0:1 on that day was not.
  EXPECT_EQ(list("SwingCardTime BETWEEN ? AND ?", {QDate(2016, 3, 31), QDate(2016, 4, 1)}),
            (QStringList{"2016-3-31 23:59:59", "2016-4-1 0:0:0"}));
  EXPECT_EQ(list("SwingCardTime BETWEEN ? AND ?", {"2016-9-1", "2016-10-2"}),
            (QStringList{"2016-10-1 8:0:0", "2016-9-1 8:0:0"}));  // not '2016-10-1' < '2016-9-1' as texts
  // Every readable time lies in 2016, so none is outside the range, and the two texts that are no
  // time must not turn up either. The condition after the range checks that its AND is not taken
  // for part of BETWEEN.
  EXPECT_EQ(list("SwingCardTime NOT BETWEEN ? AND ? AND IdCardType = '2'", {"2016-1-1", "2016-12-31"}), QStringList());
}

// SQLite names the index it picks in the detail column of the query plan. Comparing the plain
// column with one computed value is what lets it search the index; a function around SwingDay
// would prevent that.
TEST_F(AdoSql, DayLookUpUsesTheDayIndex) {
  auto rs =
      conn.OpenRecordset("EXPLAIN QUERY PLAN SELECT * FROM Tab_HistoryInfo WHERE SwingDay = kv_day(?)", {"2016-3-7"});
  QString plan;
  for (; !rs->IsEOF(); rs->MoveNext()) plan += rs->GetCollect("detail").toString();
  EXPECT_TRUE(plan.contains("Tab_HistoryInfo_SwingDay")) << plan.toStdString();
}

// The day that SQLite's own functions compute is the day the program's kv_day gives, for every form of time
// text the writers use, and NULL where kv_day is.
TEST_F(AdoSql, TheGeneratedDayIsTheProgramsDay) {
  // No expected days are listed here: the two columns are only compared with each other, so a
  // change in what counts as a day must be made on both sides at once.
  const char* texts[] = {"2016-3-7 8:5:9",
                         "2016-03-07 08:05:09",
                         "2016/3/7 08:05",
                         " 2016-3-7 ",
                         "2016-12-31",
                         "2016-03-07T08:05",
                         "0999-1-1 0:0:0",
                         "abc",
                         "",
                         "2016-3",
                         "2016-13-1",
                         "2016-3-7x",
                         "2016-3-7x 8:0:0",
                         "12016-3-7",
                         "2016-003-7",
                         "2016-2-30"};
  for (const char* text : texts) {
    ASSERT_TRUE(conn.Execute("INSERT INTO Tab_HistoryInfo (SwingCardTime) VALUES (?)", {text}));
    // last_insert_rowid() belongs to the connection, so this must run on the one that did the
    // insert, before it inserts anything else.
    auto rs = conn.OpenRecordset(
        "SELECT SwingDay, kv_day(SwingCardTime) FROM Tab_HistoryInfo WHERE rowid = "
        "last_insert_rowid()");
    ASSERT_FALSE(rs->IsEOF()) << text;
    // NULL is compared apart from the text, since the texts alone might not tell NULL from an
    // empty day.
    EXPECT_EQ(rs->GetCollect(0).IsNull(), rs->GetCollect(1).IsNull()) << text;
    EXPECT_EQ(rs->GetCollect(0).toString(), rs->GetCollect(1).toString()) << text;
  }
}

TEST(AdoTranslate, RewritesTheAccessForms) {
  using platform::ado::TranslateStatement;
  // Only DateDiff compared with 0 becomes an equality of days; as a selected value it stays a
  // call. Words inside quotes are left alone, and a bound in parentheses keeps them, hence
  // kv_time((?)). BEGIN IMMEDIATE takes SQLite's write lock at the start of the transaction
  // instead of at its first write.
  const std::pair<const char*, const char*> cases[] = {
      {"select  distinct GradeCode into EduCode_tmp from EduCode ",
       "CREATE TABLE EduCode_tmp AS select  distinct GradeCode from EduCode"},
      {" drop table EduCode_tmp ", " drop table IF EXISTS EduCode_tmp "},
      {"DROP TABLE IF EXISTS t", "DROP TABLE IF EXISTS t"},
      {"begin transaction", "BEGIN IMMEDIATE"},
      {"select 'into x' from t", "select 'into x' from t"},
      {"select * from [wp_user] where tel = ?", "select * from [wp_user] where tel = ?"},
      {"select a from t where DateDiff('d', t.x, ?)=0", "select a from t where kv_day(t.x) = kv_day(?)"},
      {"select a from t where DATEDIFF(\"d\", x, '2016-3-7') = 0 and b = 1",
       "select a from t where kv_day(x) = kv_day('2016-3-7') and b = 1"},
      {"select DateDiff('d', x, y) from t", "select DateDiff('d', x, y) from t"},
      {"select a from t where x between ? and ? and y = 1",
       "select a from t where kv_time(x) BETWEEN kv_time(?) AND kv_time(?) and y = 1"},
      {"select a from t where t.x between '2016-3-7' and (?)",
       "select a from t where kv_time(t.x) BETWEEN kv_time('2016-3-7') AND kv_time((?))"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(TranslateStatement(in), QString(out)) << in;
}

}  // namespace
