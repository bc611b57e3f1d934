// The database work where the station spends its time, through our layer and as bare SQLite does it in the
// same run: a card event's look-ups and history row, the history window's day query, and the window's refresh
// (that query and the list filled from it), on the database of tests/bench/benchdb.h. Names end in "/ours" or
// "/bare ..."; scripts/bench.sh prints them side by side.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <cstdlib>
#include <vector>

#include "core/TovraneApp.h"
#include "platform/ado/adoconn.h"
#include "platform/ado/adosql.h"
#include "platform/appfolder.h"
#include "platform/ui/qtbox.h"
#include "station/ui/TovraneView.h"
#include "tests/bench/benchdb.h"

namespace {

using benchdb::CardOf;
using benchdb::Exec;
using benchdb::kChildren;
using benchdb::kClasses;

// Each job is timed once through AdoConnection or the real window and once as bare SQLite calls
// with the same parameter values, and the registrations at the end pair the two by the part of the
// name before the slash. main has the database made first, and then every benchmark works on that
// same file. The card event benchmarks add history rows that nothing here removes; they are dated
// 2025-1-1, away from the day 2024-6-1 that the day query and the refresh ask for.
QString DatabasePath() { return benchdb::FullPath(); }

// ---- the card event ----

const char* const kCardLookUps[] = {
    "select ElecLabelNo from Tab_ElecLabelInfo where ElecLabel = ?",
    "select * from Tab_FamilyInfo where ElecLabelNo = ?",
    "select * from Tab_StudentInfo where StuNo = ?",
    "select GradeName from Grade where Gradecode = ?",
    "select ClassName from Class where Classcode = ?",
};
// The placeholders follow this column list, not the order of the table: 1 is the card number and 5
// the HistoryNo. CardEventBare binds by these positions, so the two have to change together.
const char kHistoryInsert[] =
    "INSERT INTO Tab_HistoryInfo (ElecLabelNo, UserID, SwingCardTime, IdCardType, HistoryNo) VALUES (?, ?, ?, ?, ?)";

// Gives the five keys in the order of kCardLookUps, so keys[q] belongs to statement q; keys[1],
// the card number, also goes into the history row. For i = 457 the class index is 457 % 300 = 157,
// which gives the grade code 07 (157 % 10) and the class code 0157. The keys are computed here and
// not taken from the previous look-up's row, which keeps the five queries independent.
QStringList CardKeys(int i) {
  return {QStringLiteral("ID%1").arg(i), CardOf(i), QStringLiteral("S%1").arg(i),
          QStringLiteral("%1").arg(i % kClasses % 10, 2, 10, QChar(u'0')),
          QStringLiteral("%1").arg(i % kClasses, 4, 10, QChar(u'0'))};
}

// Opening the connection stays outside the loop, so an iteration holds just the five look-ups and
// the stored row.
void BM_CardEvent_Ours(benchmark::State& state) {
  AdoConnection conn;
  conn.Open("Data Source=" + DatabasePath());
  int i = 0;
  for (auto _ : state) {
    const QStringList keys = CardKeys(i++ % kChildren);
    for (int q = 0; q < 5; ++q) {
      AdoRecordsetPtr rs = conn.OpenRecordset(QString::fromLatin1(kCardLookUps[q]), {keys[q]});
      for (; !rs->IsEOF(); rs->MoveNext()) benchmark::DoNotOptimize(rs->GetCollect(0));
    }
    // This recordset serves only to add a row: the select has no filter, and none of its rows are
    // read here. The fields are set by name between AddNew and Update, with the same values as the
    // bare insert binds.
    AdoRecordsetPtr history = conn.OpenRecordset(QStringLiteral("select * from Tab_HistoryInfo"));
    history->AddNew();
    history->PutCollect(QStringLiteral("ElecLabelNo"), keys[1]);
    history->PutCollect(QStringLiteral("UserID"), QStringLiteral("U1"));
    history->PutCollect(QStringLiteral("SwingCardTime"), QStringLiteral("2025-1-1 8:0:0"));
    history->PutCollect(QStringLiteral("IdCardType"), QStringLiteral("2"));
    history->PutCollect(QStringLiteral("HistoryNo"), QStringLiteral("20250101000001"));
    if (!history->Update()) state.SkipWithError("the history row was not stored");
  }
}

// Bare SQLite with the same statements; `cached` keeps them prepared, as a program written for speed would.
void CardEventBare(benchmark::State& state, bool cached) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(DatabasePath().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
  // The insert below runs outside any explicit transaction, so it commits by itself in each
  // iteration. This setting decides how often SQLite waits for the disk, and so weighs on the
  // whole figure.
  Exec(db, "PRAGMA synchronous=NORMAL");
  // Slots 0 to 4 are the look-ups and slot 5 the insert; null means not prepared at the moment.
  std::vector<sqlite3_stmt*> kept(6, nullptr);
  const auto statement = [&](int n, const char* sql) {
    if (!kept[n]) sqlite3_prepare_v2(db, sql, -1, &kept[n], nullptr);
    return kept[n];
  };
  // Ends one use of a statement. Reset keeps it compiled for the next iteration and also ends its
  // read or its insert. After finalize the slot must go back to null, or statement() would hand
  // out a freed pointer.
  const auto done = [&](int n) {
    if (cached) {
      sqlite3_reset(kept[n]);
    } else {
      sqlite3_finalize(kept[n]);
      kept[n] = nullptr;
    }
  };
  int i = 0;
  for (auto _ : state) {
    const QStringList keys = CardKeys(i++ % kChildren);
    for (int q = 0; q < 5; ++q) {
      sqlite3_stmt* s = statement(q, kCardLookUps[q]);
      const QByteArray key = keys[q].toUtf8();
      // SQLite takes its own copy because a cached statement outlives key. The literals bound
      // further down last for the whole program and need no copy.
      sqlite3_bind_text(s, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
      while (sqlite3_step(s) == SQLITE_ROW)
        for (int c = 0; c < sqlite3_column_count(s); ++c) benchmark::DoNotOptimize(sqlite3_column_text(s, c));
      done(q);
    }
    sqlite3_stmt* s = statement(5, kHistoryInsert);
    const QByteArray card = keys[1].toUtf8();
    sqlite3_bind_text(s, 1, card.constData(), int(card.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 2, "U1", -1, SQLITE_STATIC);
    sqlite3_bind_text(s, 3, "2025-1-1 8:0:0", -1, SQLITE_STATIC);
    sqlite3_bind_text(s, 4, "2", -1, SQLITE_STATIC);
    sqlite3_bind_text(s, 5, "20250101000001", -1, SQLITE_STATIC);
    if (sqlite3_step(s) != SQLITE_DONE) state.SkipWithError("the history row was not stored");
    done(5);
  }
  // In the uncached case the slots are already null, which sqlite3_finalize ignores. A cached
  // statement left open would make sqlite3_close fail and keep the connection.
  for (sqlite3_stmt* s : kept) sqlite3_finalize(s);
  sqlite3_close(db);
}
void BM_CardEvent_BarePrepared(benchmark::State& state) { CardEventBare(state, false); }
void BM_CardEvent_BareCached(benchmark::State& state) { CardEventBare(state, true); }

// ---- the history window's day query ----

// The history window's statement for one day of handovers, joined as the device view joins it.
const char kDayQuery[] =
    "select Tab_HistoryInfo.SerialNo as SerialNo, Tab_HistoryInfo.HistoryNo as HistoryNo, Tab_HistoryInfo.ElecLabelNo "
    "as ElecLabelNo, Tab_HistoryInfo.SwingCardTime as SwingCardTime, Tab_FamilyInfo.fName as fName, "
    "Tab_FamilyInfo.fChengHu as fChengHu, Tab_FamilyInfo.StuNo as StuNo, Tab_StudentInfo.StuName as StuName, "
    "Grade.GradeName as GradeName, Class.ClassName as ClassName from Tab_HistoryInfo, Tab_FamilyInfo, "
    "Tab_StudentInfo, Class, Grade where Tab_HistoryInfo.IdCardType = ? AND Tab_StudentInfo.StuNo = "
    "Tab_FamilyInfo.StuNo AND Tab_HistoryInfo.ElecLabelNo = Tab_FamilyInfo.ElecLabelNo AND "
    "Tab_StudentInfo.GradeCode = Grade.GradeCode AND Tab_StudentInfo.ClassCode = Class.ClassCode AND "
    "Tab_HistoryInfo.SwingDay = kv_day(?) order by Tab_HistoryInfo.SerialNo";
const char kDay[] = "2024-6-1";

// The first parameter selects the handover rows by IdCardType, the second is the day given to
// kv_day. Every cell is turned into text, to match the bare version's reading of each column as
// text.
void BM_DayQuery_Ours(benchmark::State& state) {
  AdoConnection conn;
  conn.Open("Data Source=" + DatabasePath());
  for (auto _ : state) {
    AdoRecordsetPtr rs = conn.OpenRecordset(QString::fromLatin1(kDayQuery), {"2", kDay});
    long rows = 0;
    for (; !rs->IsEOF(); rs->MoveNext(), ++rows)
      for (int c = 0; c < rs->GetFieldCount(); ++c) benchmark::DoNotOptimize(rs->GetCollect(c).toString());
    state.counters["rows"] = double(rows);
  }
}

void BM_DayQuery_Bare(benchmark::State& state) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(DatabasePath().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
  // kv_day is not built into SQLite, so it must be registered on this connection before the
  // statement is prepared, or preparing fails.
  platform::ado::RegisterFunctions(db);
  // Translated once, ahead of the loop, so the bare figure covers preparing, stepping and reading
  // but no translation.
  const QByteArray sql = platform::ado::TranslateStatement(QString::fromLatin1(kDayQuery)).toUtf8();
  for (auto _ : state) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &s, nullptr);
    sqlite3_bind_text(s, 1, "2", -1, SQLITE_STATIC);
    sqlite3_bind_text(s, 2, kDay, -1, SQLITE_STATIC);
    long rows = 0;
    for (; sqlite3_step(s) == SQLITE_ROW; ++rows)
      for (int c = 0; c < sqlite3_column_count(s); ++c) benchmark::DoNotOptimize(sqlite3_column_text(s, c));
    sqlite3_finalize(s);
    // Overwritten in each iteration, so the last count is reported. It should equal the count of
    // the run through our layer, which shows that both read the same day.
    state.counters["rows"] = double(rows);
  }
  sqlite3_close(db);
}

// The window's refresh after a card event: the day's handovers listed again, as the station dialog asks for
// them, and shown (the rows announced to the list, the visible part painted).
void BM_Refresh_Ours(benchmark::State& state) {
  // The folder is set before the connection and the window are made, so that they work on the full
  // database.
  platform::SetAppFolderForTests(benchdb::FullFolder());
  theApp.m_adoConn = std::make_unique<ADOConn>();
  {
    // The inner scope destroys the window before the connection is reset, so the window never
    // outlives the connection it was made with.
    CTovraneView view;
    if (!view.Create()) state.SkipWithError("the window could not be made");
    view.resize(1200, 650);
    view.show();
    // Handles the events of the first showing here, so that they are not charged to the first
    // iteration.
    QCoreApplication::processEvents();
    for (auto _ : state) {
      view.OnRefreshLatest(QString::fromLatin1(kDay), QStringLiteral("device"));
      // Painting waits in the event queue; without this call the loop would time the query and the
      // list's update but not the drawing.
      QCoreApplication::processEvents();
      state.counters["rows"] = double(view.List().GetItemCount());
    }
  }
  theApp.m_adoConn.reset();
}

BENCHMARK(BM_CardEvent_Ours)->Name("card event/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CardEvent_BarePrepared)->Name("card event/bare, prepared each time")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CardEvent_BareCached)->Name("card event/bare, cached statements")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DayQuery_Ours)->Name("history day query/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DayQuery_Bare)->Name("history day query/bare C API")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Refresh_Ours)->Name("history window refresh/ours")->Unit(benchmark::kMillisecond);
// The same function as the line above but one, registered again as the refresh's counterpart: it
// reads the day's rows and has no list or painting, so the difference includes the cost of showing
// them.
BENCHMARK(BM_DayQuery_Bare)->Name("history window refresh/bare C API read")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Must come before QApplication, which picks its platform plugin when constructed. A value
  // already in the environment is kept, so the benchmarks can also be run on a real display.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  platform::InstallQtBoxes();
  benchdb::FullFolder();  // made before any measure
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
