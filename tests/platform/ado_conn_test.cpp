// The shared connection and the recordsets, against a real database file in a scratch program folder.
#include <gtest/gtest.h>

#include <QProcess>
#include <future>
#include <thread>

#include "tests/platform/ado_fixture.h"

namespace {

// The database is deliberately not made here, so the constructor's open fails. Its text is kept,
// and the later query and statement both return it as their only error.
TEST_F(AdoTest, MissingDatabaseIsReportedAtStartAndAtEachUseAndTheProgramGoesOn) {
  ADOConn conn;
  const QString why = conn.OpenError();
  EXPECT_TRUE(why.contains("nersery.mdb")) << why.toStdString();
  // A failed query still hands back a recordset object that can be asked for its state; it is
  // closed and already at its end, so a loop over its rows does nothing.
  auto rs = conn.OpenQuery("select * from Grade");
  EXPECT_FALSE(rs->IsOpen());
  EXPECT_TRUE(rs->IsEOF());
  EXPECT_EQ(rs->Errors(), QStringList{why});
  const AdoResult deleted = conn.RunSql("delete from Grade");
  EXPECT_FALSE(deleted);
  EXPECT_EQ(deleted.errors, QStringList{why});
  EXPECT_TRUE(boxes.texts().isEmpty());  // its callers show them
  EXPECT_FALSE(QFile::exists(dir.file("nersery.mdb")));  // a connection never makes an empty database
}

TEST_F(AdoTest, ConnectionStringNamesTheFileInTheProgramFolder) {
  // Folder and file name are joined with nothing between them, so the folder's path must end in a
  // separator.
  EXPECT_EQ(ADOConn::ConnectionString(),
            "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir.path() + "nersery.mdb;Persist Security Info=False");
}

// Adds a filled schema and the shared connection to the fixture for the tests that need a working
// database.
class AdoConnTest : public AdoTest {
 protected:
  void SetUp() override {
    // The file must exist before the connection is built, because the constructor opens it and
    // does not create one.
    MakeDatabase();
    conn = std::make_unique<ADOConn>();
    ASSERT_TRUE(boxes.texts().isEmpty());
  }
  // Declared in the derived class, so it is destroyed before the fixture's scratch folder and box
  // recorder.
  std::unique_ptr<ADOConn> conn;
};

TEST_F(AdoConnTest, FailingQueryGivesARecordsetThatIsNotOpenWithItsText) {
  auto rs = conn->OpenQuery("select * from NoSuchTable where a = ?", {"x"});
  EXPECT_FALSE(rs->IsOpen());
  EXPECT_TRUE(rs->IsEOF());
  // Reading a field of a recordset that is not open gives NULL rather than failing.
  EXPECT_TRUE(rs->GetCollect("a").IsNull());
  ASSERT_EQ(rs->Errors().size(), 1);
  EXPECT_TRUE(rs->Errors()[0].contains("no such table")) << rs->Errors()[0].toStdString();
  EXPECT_EQ(rs->ErrorText(), rs->Errors()[0]);
  // Errors belong to the recordset that met them: the next query on the same connection starts
  // with an empty list.
  EXPECT_TRUE(conn->OpenQuery("select * from Grade")->Errors().isEmpty());
  EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(AdoConnTest, FailingStatementIsFalseWithItsTextAndChangedRowsAreCounted) {
  // Starting from -1 shows that the count is written even when the statement fails, where it must
  // become 0.
  long changed = -1;
  const AdoResult inserted = conn->RunSql("insert into NoSuchTable (a) values (?)", {"x"}, &changed);
  EXPECT_FALSE(inserted);
  EXPECT_EQ(changed, 0);
  ASSERT_EQ(inserted.errors.size(), 1);
  EXPECT_TRUE(inserted.errors[0].contains("no such table")) << inserted.errors[0].toStdString();
  EXPECT_EQ(conn->RunSql("select * from Grade; delete from Grade").errors.size(), 1);        // one at a time
  EXPECT_EQ(conn->RunSql("insert into Grade (gradecode) values (?)", {}).errors.size(), 1);  // a mark, no value
  const AdoResult stored = conn->RunSql("insert into Grade (gradecode, GradeName) values (?, ?)", {"01", "小班"}, &changed);
  EXPECT_TRUE(stored);
  EXPECT_TRUE(stored.errors.isEmpty());
  EXPECT_EQ(changed, 1);
  // A statement that matches no row counts as a success here; callers that need a changed row must
  // look at the count.
  EXPECT_TRUE(conn->RunSql("delete from Grade where gradecode = ?", {"09"}, &changed));
  EXPECT_EQ(changed, 0);  // ran, touched nothing
  EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(AdoConnTest, FirstRecordsetStaysReadableAfterTheNextQuery) {
  for (const char* code : {"01", "02", "03"})
    ASSERT_TRUE(conn->RunSql("insert into Grade (gradecode) values (?)", {code}));
  // The rows have to be held by the recordset from the moment it opens, since the table is queried
  // again and emptied before the first of them is read.
  auto first = conn->OpenQuery("select gradecode from Grade order by gradecode");
  auto second = conn->OpenQuery("select count(*) as n from Grade");
  conn->RunSql("delete from Grade");
  QStringList codes;
  // Field names are matched without regard to case: the query says gradecode and the lookup
  // GRADECODE.
  for (; !first->IsEOF(); first->MoveNext()) codes << first->GetCollect("GRADECODE").toString();
  EXPECT_EQ(codes, (QStringList{"01", "02", "03"}));
  // This count was taken before the delete, so it stays 3.
  EXPECT_EQ(second->GetCollect("n").toString(), "3");  // integers as decimal text
}

TEST_F(AdoConnTest, QuotesAndSqlInValuesMatchNothingAndChangeNothing) {
  ASSERT_TRUE(conn->RunSql("insert into Operator (OpName, OpPwd) values ('admin', 'x')"));
  // Values are passed beside the statement and compared as plain text, so none of these equals
  // "admin". Pasted into the SQL, the first would turn the condition into one that is true for the
  // stored row.
  const char* hostile[] = {"' or '1'='1", "admin' --", "x'; delete from Operator; --", "%", "admin\"", "[admin]"};
  for (const char* v : hostile) {
    EXPECT_TRUE(conn->OpenQuery("select * from Operator where OpName = ?", {v})->IsEOF()) << v;
    EXPECT_TRUE(conn->RunSql("delete from Operator where OpName = ?", {v})) << v;
    EXPECT_TRUE(conn->RunSql("update Operator set OpPwd = 'y' where OpName = ?", {v})) << v;
  }
  EXPECT_EQ(One(conn->OpenQuery("select OpPwd from Operator")), "x");
  // LIKE takes the text as the whole pattern: only typed wildcards act as such.
  EXPECT_TRUE(conn->OpenQuery("select * from Operator where OpName like ?", {"adm"})->IsEOF());
  EXPECT_FALSE(conn->OpenQuery("select * from Operator where OpName like ?", {"adm%"})->IsEOF());
  EXPECT_TRUE(boxes.texts().isEmpty());
}

// Rows are written through a private connection and read back through the shared one, so the
// stored values are checked and not the writer's own copies.
TEST_F(AdoConnTest, NullAndEmptyTextStayApartAndBytesRoundTrip) {
  // The length is given because the bytes contain zeros, at which a plain C string would end. With
  // the filling and the two closing bytes the picture has 6 + 100000 + 2 = 100008 bytes.
  QByteArray photo("\xFF\xD8\x00\x00\x01\x00", 6);
  photo += QByteArray(100000, '\0') + "\xFF\xD9";
  AdoConnection own;
  ASSERT_TRUE(own.Open(ADOConn::ConnectionString()));
  auto rs = own.OpenRecordset("select * from Tab_FamilyInfo");
  ASSERT_TRUE(rs->AddNew());
  rs->PutCollect("FamilyNo", "2016030700001");
  rs->PutCollect("fName", QString());  // an unset text is empty text, not NULL
  // A default value object stands for NULL, in contrast to the unset text above it.
  rs->PutCollect("fSex", AdoValue());
  rs->PutCollect("fIdCard", 5);
  ASSERT_TRUE(rs->AppendChunk("fImage", photo));
  ASSERT_TRUE(rs->Update()) << rs->ErrorText().toStdString();
  ASSERT_TRUE(rs->AddNew());
  rs->PutCollect("FamilyNo", "2016030700002");
  // Appending no bytes still stores a byte value of length 0, so the field reads as bytes and not
  // as NULL.
  rs->AppendChunk("fImage", QByteArray());
  ASSERT_TRUE(rs->Update());

  auto back = conn->OpenQuery("select * from Tab_FamilyInfo where FamilyNo = ?", {"2016030700001"});
  ASSERT_FALSE(back->IsEOF());
  EXPECT_FALSE(back->GetCollect("fName").IsNull());
  EXPECT_EQ(back->GetCollect("fName").toString(), "");
  // A field may also be asked for with its table's name in front.
  EXPECT_EQ(back->GetCollect("Tab_FamilyInfo.FamilyNo").toString(), "2016030700001");
  // An unknown column reads just like a stored NULL, so a misspelt name is not noticed here;
  // GetFieldIndex tells the two apart by giving -1.
  EXPECT_TRUE(back->GetCollect("NoSuchColumn").IsNull());
  EXPECT_TRUE(back->GetCollect("fSex").IsNull());
  EXPECT_TRUE(back->GetCollect("Remark").IsNull());  // never written
  EXPECT_EQ(back->GetCollect("fIdCard").toString(), "5");
  EXPECT_TRUE(back->GetCollect("fIdCard").IsText());  // text column: the number is kept as its text
  // The test puts no SerialNo, so the 1 was supplied by the database.
  EXPECT_EQ(back->GetCollect("SerialNo").toString(), "1");
  EXPECT_EQ(back->GetActualSize("fimage"), photo.size());
  EXPECT_EQ(back->GetChunk("FIMAGE"), photo);
  auto empty = conn->OpenQuery("select fImage, fTel from Tab_FamilyInfo where FamilyNo = ?", {"2016030700002"});
  EXPECT_TRUE(empty->GetCollect("fImage").IsBytes());
  EXPECT_EQ(empty->GetActualSize("fImage"), 0);
  EXPECT_TRUE(empty->GetCollect("fTel").IsNull());
}

// Every field of a result comes back as it was stored, in its place among NULLs, numbers and bytes; the texts
// read as QString::fromUtf8 reads the stored bytes (also bytes that are not UTF-8, as old GB2312 texts are), stay
// as they were after the recordset is gone or its row is written, and changing one changes no other.
TEST_F(AdoConnTest, TextsReadAsStoredAndOutliveTheirRecordset) {
  // Some literals are written in two pieces because a hex escape takes in all hex digits that
  // follow: the "b" after \xBF would otherwise become part of the escape. The text with a zero
  // byte needs its length, 3, for the same reason as any bytes holding zeros.
  const QByteArray texts[] = {"",
                              "小明",
                              QByteArray("a\0b", 3),
                              "\xEF\xBB\xBF"
                              "bom",
                              "a\xEF\xBB\xBF"
                              "b",
                              "ascii then 混合 and \xF0\x9F\x98\x80",
                              QByteArray(7000, 'x') + QString("名").repeated(5000).toUtf8(),  // longer than a block
                              "\xC4\xE3\xBA\xC3 gb2312",
                              "cut \xE5\xB0"};
  AdoConnection own;
  ASSERT_TRUE(own.Open(ADOConn::ConnectionString()));
  // The columns t, x and b have no declared type, so text, number and bytes keep their own kinds.
  // The key n numbers the rows in insertion order, which lets the reading loop below walk the
  // array alongside them.
  ASSERT_TRUE(own.Execute("create table Mixed (n INTEGER PRIMARY KEY, t, x, b)"));
  for (const QByteArray& text : texts)  // stored as text with exactly these bytes
    ASSERT_TRUE(own.Execute("insert into Mixed (t, x, b) values (cast(? as text), ?, ?)",
                            {text, text.size() % 2 ? AdoValue(2.5) : AdoValue(), QByteArray("\xFF\0", 2)}));
  auto rs = own.OpenRecordset("select * from Mixed order by n");
  QStringList kept;
  for (const QByteArray& text : texts) {
    ASSERT_FALSE(rs->IsEOF());
    EXPECT_TRUE(rs->GetCollect("t").IsText());
    EXPECT_EQ(rs->GetCollect("t").toString(), QString::fromUtf8(text)) << text.toHex().toStdString();
    // Texts with an odd number of bytes were stored with 2.5 beside them, the others with NULL:
    // the 3 bytes with the zero in the middle get 2.5, the 6 bytes of the second text get NULL.
    // This varies what comes before and after a text.
    EXPECT_EQ(rs->GetCollect("x").IsNull(), text.size() % 2 == 0);
    EXPECT_EQ(rs->GetCollect("x").toString(), text.size() % 2 ? "2.5" : "");
    EXPECT_EQ(rs->GetChunk("b"), QByteArray("\xFF\0", 2));
    kept << rs->GetCollect("t").toString();
    rs->MoveNext();
  }
  // The loop has run to the end, so the recordset must return to a row before a field can be
  // written. That row's earlier text, the empty one, is already in the kept list and must stay
  // empty.
  rs->MoveFirst();
  ASSERT_TRUE(rs->PutCollect("t", "写过"));
  ASSERT_TRUE(rs->Update());
  EXPECT_EQ(rs->GetCollect("t").toString(), "写过");
  // From here the kept texts have to stand on their own, without the recordset they were read
  // from.
  rs.reset();
  // Two of the kept texts are changed, one by growing and one in place; a shared buffer would show
  // as a change in one of the others.
  kept[1] += "改";
  kept.last().replace(0, 3, "CUT");
  for (int i = 0; i < kept.size(); ++i) {
    const QString stored = QString::fromUtf8(texts[i]);
    // Only index 1 and the last index expect a change; for the last, "cut" becomes "CUT" and the
    // remainder from place 3 on is as stored.
    EXPECT_EQ(kept[i], i == 1 ? stored + "改" : i == kept.size() - 1 ? "CUT" + stored.mid(3) : stored) << i;
  }
}

// Several statements as one transaction: all stored, or none when one fails, refuses or changes no row it must
// change; the failure gives one text, as the database describes it.
TEST_F(AdoConnTest, StatementsRunTogetherAreStoredTogetherOrNotAtAll) {
  ASSERT_TRUE(conn->RunSql("insert into Tab_ElecLabelInfo (ElecLabelNo, CardStatus) values ('c1', '0')"));
  // The trigger makes the database itself refuse a row, so one case fails while the statement
  // runs, though its text is valid.
  ASSERT_TRUE(conn->RunSql("create trigger refuse before insert on Tab_StopCardInfo when new.Person = 'refused' "
                           "begin select raise(abort, 'refused by trigger'); end"));
  auto status = [&] { return One(conn->OpenQuery("select CardStatus from Tab_ElecLabelInfo where ElecLabelNo = 'c1'")); };
  auto stops = [&] { return One(conn->OpenQuery("select count(*) from Tab_StopCardInfo")); };
  // The last member asks that the statement change at least one row; without a match the whole
  // group fails. This statement does match, so in each failing case there is a change to take
  // back.
  const AdoStatement setInUse{"update Tab_ElecLabelInfo set CardStatus = '1' where ElecLabelNo = ?", {"c1"}, true};
  struct Case {
    const char* name;
    AdoStatement second;
    const char* box;  // null: stored
  } cases[] = {
      {"refused", {"insert into Tab_StopCardInfo (Person) values (?)", {"refused"}}, "数据不符合约束：refused by trigger"},
      {"bad statement", {"insert into NoSuchTable values (1)", {}}, "数据库操作出错：no such table: NoSuchTable"},
      {"no row changed", {"update Tab_ElecLabelInfo set CardStatus = '2' where ElecLabelNo = ?", {"gone"}, true},
       nullptr},
  };
  for (const Case& c : cases) {
    // The good statement goes first, and the second one fails. A status of "0" afterwards
    // therefore shows that the first was undone, not that it was skipped.
    const AdoResult result = conn->RunSqlTogether({setInUse, c.second});
    EXPECT_FALSE(result) << c.name;
    EXPECT_EQ(status(), "0") << c.name;
    EXPECT_EQ(stops(), "0") << c.name;
    // Where box is null the expected text is the one for a missing current record, since the
    // database reports no error for an update that matches nothing.
    EXPECT_EQ(result.errors, QStringList{c.box ? QString(c.box) : NoCurrentRecordText()}) << c.name;
  }
  // The same first statement with an acceptable second one: now both effects appear, status "1"
  // and one stop row.
  EXPECT_TRUE(conn->RunSqlTogether({setInUse, {"insert into Tab_StopCardInfo (Person) values (?)", {"王"}}}));
  EXPECT_EQ(status(), "1");
  EXPECT_EQ(stops(), "1");
  EXPECT_TRUE(boxes.texts().isEmpty());
  EXPECT_TRUE(conn->RunSql("update Tab_ElecLabelInfo set CardStatus = '0'"));  // no transaction was left open
}

TEST_F(AdoConnTest, RowsOfAKeyAreUpdatedFieldByField) {
  AdoConnection own;
  ASSERT_TRUE(own.Open(ADOConn::ConnectionString()));
  for (const char* no : {"1001", "1002"})
    ASSERT_TRUE(own.Execute("insert into Tab_StudentInfo (StuNo, StuName, Classcode) values (?, 'x', '0101')", {no}));
  // The condition picks one of two rows, and the other row is checked later to show that Update
  // writes only the row it stands on.
  auto rs = own.OpenRecordset("select * from Tab_StudentInfo where StuNo = ?", {"1002"});
  ASSERT_EQ(rs->GetRecordCount(), 1);
  ASSERT_TRUE(rs->PutCollect("StuName", "小明"));
  ASSERT_TRUE(rs->PutCollect("stuyear", 4));
  // Chunks put in before one Update are joined in order: "ab" and the two bytes "\0c" give four
  // bytes, with the zero kept.
  ASSERT_TRUE(rs->AppendChunk("StuImage", "ab"));
  ASSERT_TRUE(rs->AppendChunk("StuImage", QByteArray("\0c", 2)));
  ASSERT_TRUE(rs->Update()) << rs->ErrorText().toStdString();
  // After Update the recordset's own row shows the new value without being opened again.
  EXPECT_EQ(rs->GetCollect("StuName").toString(), "小明");
  auto all = conn->OpenQuery("select StuNo, StuName, StuYear, Classcode, StuImage from Tab_StudentInfo order by StuNo");
  ASSERT_EQ(all->GetRecordCount(), 2);
  EXPECT_EQ(all->GetCollect("StuName").toString(), "x");
  all->MoveNext();
  EXPECT_EQ(all->GetCollect("StuName").toString(), "小明");
  EXPECT_EQ(all->GetCollect("StuYear").toString(), "4");
  // Classcode was not put, so the update leaves its stored value alone.
  EXPECT_EQ(all->GetCollect("Classcode").toString(), "0101");
  EXPECT_EQ(all->GetChunk("StuImage"), QByteArray("ab\0c", 4));
  // Rows are written only through a recordset on one table; a bad column fails the update and stores nothing.
  EXPECT_FALSE(own.OpenRecordset("select * from Tab_StudentInfo, Class")->AddNew());
  // Putting a value into an unknown column is not checked at that call; the error, naming the
  // column, is looked for after Update.
  auto bad = own.OpenRecordset("select * from Tab_StudentInfo");
  ASSERT_TRUE(bad->AddNew());
  bad->PutCollect("NoSuchColumn", "1");
  EXPECT_FALSE(bad->Update());
  EXPECT_TRUE(bad->ErrorText().contains("NoSuchColumn")) << bad->ErrorText().toStdString();
  // Still the two rows from the start, so the failed new row left nothing behind.
  EXPECT_EQ(One(conn->OpenQuery("select count(*) from Tab_StudentInfo")), "2");
}

// One text serves as a statement and as a recordset that writes rows (the connection keeps what the text runs
// as); a field looked up once is read by its index on every row.
TEST_F(AdoConnTest, OneTextServesStatementAndRecordsetAndFieldsAreFoundOnce) {
  AdoConnection own;
  ASSERT_TRUE(own.Open(ADOConn::ConnectionString()));
  const QString all = "select * from Tab_StudentInfo";
  for (const char* no : {"1001", "1002", "1003"}) {
    // Running the text as a statement first, in each of three rounds, makes both uses alternate on
    // the same kept text; neither may spoil the other.
    ASSERT_TRUE(own.Execute(all));
    auto rs = own.OpenRecordset(all);
    ASSERT_TRUE(rs->AddNew());
    rs->PutCollect("StuNo", no);
    // The fourth character picks 1002 as the row with a NULL name. The other names carry a blank
    // at each end, which must come back untrimmed.
    rs->PutCollect("StuName", no[3] == '2' ? AdoValue() : AdoValue(QString(" 名%1 ").arg(no)));
    ASSERT_TRUE(rs->Update()) << rs->ErrorText().toStdString();
  }
  auto rs = own.OpenRecordset(all + " order by StuNo");
  // The lookup takes a name with its table and in another case, while GetFieldName returns the
  // column's own spelling.
  const int name = rs->GetFieldIndex("Tab_StudentInfo.stuname");
  ASSERT_GE(name, 0);
  EXPECT_EQ(rs->GetFieldName(name), "StuName");
  EXPECT_EQ(rs->GetFieldIndex("NoSuchColumn"), -1);
  QStringList names;
  for (; !rs->IsEOF(); rs->MoveNext()) {
    // Index -1, the result of a failed lookup, may be used for reading and gives NULL.
    EXPECT_TRUE(rs->GetCollect(-1).IsNull());
    names << (rs->GetCollect(name).IsNull() ? "NULL" : rs->GetCollect(name).toString());
  }
  EXPECT_EQ(names, QStringList({" 名1001 ", "NULL", " 名1003 "}));
}

TEST_F(AdoConnTest, ScratchTablesUnionSubqueriesAndBracketedNames) {
  ASSERT_TRUE(conn->RunSql("insert into EduCode values ('01', '0101'), ('01', '0102'), ('02', '0201')"));
  // The second round has to find and drop the table left by the first, as making it again would
  // otherwise fail. The blanks around and inside the texts must not keep these two forms of
  // statement from being recognised.
  for (int round = 0; round < 2; ++round) {  // the first drop finds no table: no error, no box
    EXPECT_TRUE(conn->RunSql(" drop table EduCode_tmp "));
    EXPECT_TRUE(conn->RunSql("select  distinct GradeCode into EduCode_tmp from EduCode "));
  }
  // Three rows with the codes 01, 01 and 02 leave two distinct ones.
  EXPECT_EQ(One(conn->OpenQuery("select count(*) from EduCode_tmp")), "2");
  ASSERT_TRUE(conn->RunSql("insert into [wp_user] (id, tel) values ('7', ?)", {"13800000000"}));
  EXPECT_EQ(One(conn->OpenQuery("select id from [wp_user] where tel = ?", {"13800000000"})), "7");
  ASSERT_TRUE(conn->RunSql("insert into Grade (gradecode, GradeName) values ('01', '小班'), ('02', '中班')"));
  ASSERT_TRUE(conn->RunSql(
      "insert into Class (Classcode, ClassName, Gradecode) values ('0101', 'A', '01'), ('0201', 'A', '02')"));
  // Both classes are called A, but only 0201 belongs to grade 02, whose name is asked for.
  EXPECT_EQ(
      One(conn->OpenQuery(
          "select count(*) from class where Gradecode in (select gradecode from Grade where GradeName = ?)", {"中班"})),
      "1");
  auto u = conn->OpenQuery("select GradeCode as c from EduCode union select ClassName from Class");
  EXPECT_EQ(u->GetRecordCount(), 3);  // "01", "02", "A"
  auto g =
      conn->OpenQuery("select GradeCode, count(ClassCode) as n from EduCode group by GradeCode order by GradeCode");
  // The first group is 01, which has the class codes 0101 and 0102.
  EXPECT_EQ(g->GetCollect("n").toString(), "2");
  EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join("; ").toStdString();
}

TEST_F(AdoConnTest, UiThreadAndWorkerWriteOnSharedAndPrivateConnectionsWithoutLoss) {
  constexpr int kRows = 150;
  // Both threads run this same body, sharing conn but each with a connection of its own. It
  // returns the problem as text, empty for success, because the framework's fatal checks cannot be
  // used in a function that returns a value.
  auto work = [&](const QString& who) {
    AdoConnection own;
    if (!own.Open(ADOConn::ConnectionString())) return QString("open: ") + own.ErrorText();
    for (int i = 0; i < kRows; ++i) {
      if (!conn->RunSql("insert into Tab_HistoryInfo (UserID, IdCardType) values (?, '2')", {who + "-shared"}))
        return QString("shared write failed");
      // The whole table is opened on each pass, so reading rows overlaps with the other thread's
      // writing.
      auto rs = own.OpenRecordset("select * from Tab_HistoryInfo");
      rs->AddNew();
      rs->PutCollect("UserID", who + "-own");
      rs->PutCollect("IdCardType", "1");
      if (!rs->Update()) return "own write: " + rs->ErrorText();
      // The condition names this thread's own rows, so the update touches all that it has added so
      // far and none of the other's; it changes no row count.
      if (!own.Execute("update Tab_HistoryInfo set HistoryNo = ? where UserID = ?", {QString::number(i), who + "-own"}))
        return "own update: " + own.ErrorText();
      if (conn->OpenQuery("select count(*) from Tab_HistoryInfo where UserID = ?", {who + "-shared"})->IsEOF())
        return QString("shared read failed");
    }
    return QString();
  };
  // The async policy forces a second thread. A deferred task would run only at get(), after the
  // other work had finished, and the two would not compete.
  auto worker = std::async(std::launch::async, work, QString("worker"));
  const QString ui = work("ui");
  EXPECT_EQ(ui, QString());
  // Waiting here for the worker's result also ensures that it has finished writing before the rows
  // are counted.
  EXPECT_EQ(worker.get(), QString());
  // Each of the four writers must have exactly 150 rows: fewer means a lost write, more a write
  // that was repeated.
  for (const char* who : {"worker-shared", "worker-own", "ui-shared", "ui-own"})
    EXPECT_EQ(One(conn->OpenQuery("select count(*) from Tab_HistoryInfo where UserID = ?", {who})),
              QString::number(kRows))
        << who;
  EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join("; ").toStdString();
}

TEST_F(AdoTest, SchemaMakesEveryTableWithItsCodeRowsAndIsNeverWrittenOverAnExistingFile) {
  MakeDatabase();
  AdoConnection db;
  ASSERT_TRUE(db.Open(ADOConn::ConnectionString()));
  const char* tables[] = {"Grade",
                          "Class",
                          "EduCode",
                          "Tab_StudentInfo",
                          "Tab_FamilyInfo",
                          "Tab_TeacherInfo",
                          "Tab_ElecLabelInfo",
                          "Tab_TCherCardInfo",
                          "Tab_StopCardInfo",
                          "Tab_CardTypeInfo",
                          "Tab_CardStatusInfo",
                          "Tab_HistoryInfo",
                          "Operator",
                          "wp_user",
                          "wp_nursery"};
  // Opening a recordset on a table that is absent fails, so an open one is enough to show that the
  // schema made the table.
  for (const char* t : tables) EXPECT_TRUE(db.OpenRecordset(QString("select * from %1").arg(t))->IsOpen()) << t;
  // Sorting by the first column sorts the joined texts, which fixes the order of the rows for the
  // comparison; the card types come first in the list, then the states.
  auto types = db.OpenRecordset("select CardTypeCode || '=' || CardTypeName from Tab_CardTypeInfo order by 1");
  QStringList rows;
  for (; !types->IsEOF(); types->MoveNext()) rows << types->GetCollect(0).toString();
  auto states = db.OpenRecordset("select CardStatus || '=' || StatusName from Tab_CardStatusInfo order by 1");
  for (; !states->IsEOF(); states->MoveNext()) rows << states->GetCollect(0).toString();
  EXPECT_EQ(rows, (QStringList{"01=教师卡", "02=家长卡", "0=未使用", "1=使用中", "2=停用"}));
  // Codes keep their leading zeros; a history row is never refused.
  ASSERT_TRUE(db.Execute("insert into Class (Classcode) values (?)", {"0101"}));
  EXPECT_EQ(One(db.OpenRecordset("select Classcode from Class")), "0101");
  EXPECT_TRUE(db.Execute("insert into Tab_HistoryInfo (SwingCardTime) values (NULL)"));
  EXPECT_TRUE(db.Execute("insert into Tab_HistoryInfo (HistoryNo, IdCardType) values ('1', '2'), ('1', '2')"));

  // The file's bytes are taken after the last write of this test, so any difference later comes
  // from one of the attempts to create it again.
  const QByteArray before = dir.read("nersery.mdb");
  QString error;
  EXPECT_FALSE(platform::ado::CreateDatabaseFile(dir.file("nersery.mdb"), Schema(), &error));
  // For an existing file the tool ends with 1, or with 0 when told to act only if the file is
  // missing; in both cases the bytes must stay the same. With a new name it makes the file.
  EXPECT_EQ(QProcess::execute(KV_PROGRAM_DIR "mkdb", {dir.file("nersery.mdb")}), 1);
  EXPECT_EQ(QProcess::execute(KV_PROGRAM_DIR "mkdb", {"--if-missing", dir.file("nersery.mdb")}), 0);
  EXPECT_EQ(dir.read("nersery.mdb"), before);
  EXPECT_EQ(QProcess::execute(KV_PROGRAM_DIR "mkdb", {dir.file("other.mdb")}), 0);
  EXPECT_TRUE(QFile::exists(dir.file("other.mdb")));
}

// Kept statements: one made again after its table was dropped and made anew (as the card report's scratch
// tables are) reads the new table; one connection's statements are its own; a use binds only its own values.
TEST_F(AdoTest, KeptStatementsFollowTheSchemaAndTheirOwnConnection) {
  MakeDatabase();
  AdoConnection first, second;
  ASSERT_TRUE(first.Open(ADOConn::ConnectionString()));
  ASSERT_TRUE(second.Open(ADOConn::ConnectionString()));
  // Grade has no rows yet, so this makes an empty table with the single column gradecode.
  ASSERT_TRUE(first.Execute("select distinct gradecode into EduCode_tmp from Grade"));
  ASSERT_TRUE(first.Execute("insert into EduCode_tmp (gradecode) values ('01')"));
  EXPECT_EQ(One(first.OpenRecordset("select * from EduCode_tmp")), "01");
  ASSERT_TRUE(first.Execute("drop table EduCode_tmp"));
  ASSERT_TRUE(first.Execute("create table EduCode_tmp (other TEXT, gradecode TEXT)"));
  ASSERT_TRUE(first.Execute("insert into EduCode_tmp (other, gradecode) values ('new', '02')"));
  auto rs = first.OpenRecordset("select * from EduCode_tmp");
  // The same text ran before on the one-column table. A kept form that had not followed the change
  // would still give 1 field here.
  ASSERT_EQ(rs->GetFieldCount(), 2);
  EXPECT_EQ(rs->GetCollect("other").toString(), "new");
  EXPECT_EQ(One(second.OpenRecordset("select * from EduCode_tmp")), "new");
  first.Close();  // its statements go with it; the other connection's stay usable
  EXPECT_EQ(One(second.OpenRecordset("select * from EduCode_tmp")), "new");
  // The one text runs four times with text, NULL, a number and NULL again. A value left over from
  // the use before would show in the rounds that pass NULL.
  for (const AdoValue& value : {AdoValue("text"), AdoValue(), AdoValue(7), AdoValue()}) {
    auto same = second.OpenRecordset("select ?", {value});
    ASSERT_FALSE(same->IsEOF());
    EXPECT_EQ(same->GetCollect(0).IsNull(), value.IsNull());
    EXPECT_EQ(same->GetCollect(0).toString(), value.toString());
  }
}

}  // namespace
