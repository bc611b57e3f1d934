// The card issuing's database work on the user-interface thread, beside the same statements on raw SQLite:
// the student picker's fill at 10,000 children in 100 classes (goal: under 0.5 s), and a tick's and a
// submit's look-ups at 100,000 cards and 10,000 parents (goal: under 50 ms; the tick is one second).
// Each benchmark reports its bare equivalent ("bare_ms") and the ratio of the two. Run by hand:
// build/tests/card_bench
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <functional>

#include "core/TovraneApp.h"
#include "platform/ado/adoconn.h"
#include "platform/appfolder.h"
#include "station/CardReading.h"
#include "station/ui/PersonPicker.h"

namespace {

// Times the picker's fill and the card look-ups on one scratch database, which the first call of
// Db() builds and both benchmarks share. Each benchmark sums its own steady_clock times in the
// loop, then runs the matching SQL through Database::Read under BareMs, and Report sets the two
// side by side. The keys asked for follow the same patterns the constructor fills the tables with,
// so a changed pattern or count has to be changed in both places.
constexpr int kGrades = 10;
constexpr int kClassesPerGrade = 10;
constexpr int kChildren = 10000;
constexpr int kCards = 100000;
constexpr int kParents = 10000;

// A program folder with the schema's database and the rows above, written in one transaction.
struct Database {
  // The folder is set and the file made before anything opens it. The application's connection
  // comes last, after the COMMIT, so it meets a filled database and no open write transaction.
  Database() {
    platform::SetAppFolderForTests(dir.path() + '/');
    QFile schema(KV_SOURCE_DIR "/core/schema.sql");
    schema.open(QIODevice::ReadOnly);
    QString error;
    platform::ado::CreateDatabaseFile(dir.path() + "/nersery.mdb", QString::fromUtf8(schema.readAll()), &error);
    sqlite3_open((dir.path() + "/nersery.mdb").toUtf8().constData(), &raw);
    // Without this, each of the 120,110 inserts below would be a transaction with a commit of its
    // own.
    sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr);
    Insert("insert into Grade (gradecode, GradeName) values (?1, '年级' || ?1)", kGrades,
           [](int i) { return QString::asprintf("%02d", i); });
    // A class code is two digits for the grade and two for the class: i = 37 gives 0307, from
    // which substr takes the grade code 03.
    Insert("insert into Class (Classcode, ClassName, Gradecode) values (?1, '班' || ?1, substr(?1, 1, 2))",
           kGrades * kClassesPerGrade,
           [](int i) { return QString::asprintf("%02d%02d", i / kClassesPerGrade, i % kClassesPerGrade); });
    // Children go round the classes by i % 100, which puts 100 in each. Child S00123 has c = 23
    // and lands in class 0203.
    Insert(
        "insert into Tab_StudentInfo (StuNo, StuName, Classcode) values (?1, '学生' || ?1, ?2)", kChildren,
        [](int i) { return QString::asprintf("S%05d", i); },
        [](int i) {
          const int c = i % (kGrades * kClassesPerGrade);
          return QString::asprintf("%02d%02d", c / kClassesPerGrade, c % kClassesPerGrade);
        });
    // Card 54321 gets the identity CARD-054321 and the number 02202603050054321, the values
    // written out in the bare look-ups of BM_TickAndSubmitLookUps.
    Insert(
        "insert into Tab_ElecLabelInfo (ElecLabel, ElecLabelNo, CardTypeCode, CardStatus) values "
        "(?1, '02' || ?2, '02', '1')",
        kCards, [](int i) { return QString::asprintf("CARD-%06d", i); },
        [](int i) { return QString::asprintf("20260305%07d", i); });
    // Parent i holds card i, so only the first 10,000 cards have a parent row. FamilyNo and UserID
    // are the same text, 2026030004321 for i = 4321.
    Insert(
        "insert into Tab_FamilyInfo (FamilyNo, UserID, ElecLabelNo, fName, StuNo) values "
        "(?1, ?1, '02' || ?2, '家长', 'S00001')",
        kParents, [](int i) { return QString::asprintf("2026030%06d", i); },
        [](int i) { return QString::asprintf("20260305%07d", i); });
    sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
    theApp.m_adoConn = std::make_unique<ADOConn>();
  }
  // This body runs before the members are destroyed, so both connections are closed by the time
  // dir removes its folder.
  ~Database() {
    theApp.m_adoConn.reset();
    sqlite3_close(raw);
  }
  // Prepares the statement once and runs it for i from 0 to count - 1. first(i) fills ?1 and
  // second(i) fills ?2; second is left out when the SQL has no ?2.
  void Insert(const char* sql, int count, const std::function<QString(int)>& first,
              const std::function<QString(int)>& second = {}) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(raw, sql, -1, &s, nullptr);
    for (int i = 0; i < count; ++i) {
      const QByteArray a = first(i).toUtf8(), b = second ? second(i).toUtf8() : QByteArray();
      sqlite3_bind_text(s, 1, a.constData(), int(a.size()), SQLITE_TRANSIENT);
      if (second) sqlite3_bind_text(s, 2, b.constData(), int(b.size()), SQLITE_TRANSIENT);
      sqlite3_step(s);
      sqlite3_reset(s);
    }
    sqlite3_finalize(s);
  }
  // Runs `sql` with text parameters on the raw connection, reading every row's columns as text.
  int Read(const char* sql, const QList<QByteArray>& values) {
    // Prepared anew on each call, so the bare figures include SQLite's parsing and planning.
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(raw, sql, -1, &s, nullptr);
    for (int i = 0; i < values.size(); ++i)
      sqlite3_bind_text(s, i + 1, values[i].constData(), int(values[i].size()), SQLITE_TRANSIENT);
    int rows = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
      for (int c = 0; c < sqlite3_column_count(s); ++c) sqlite3_column_text(s, c);
      ++rows;
    }
    sqlite3_finalize(s);
    return rows;
  }

  QTemporaryDir dir;
  sqlite3* raw = nullptr;
};

Database& Db() {
  static Database db;
  return db;
}

// Milliseconds of one run of `bare`, the best of five.
double BareMs(const std::function<void()>& bare) {
  double best = 1e9;
  for (int i = 0; i < 5; ++i) {
    const auto start = std::chrono::steady_clock::now();
    bare();
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

// Both times must be in milliseconds. The callers pass a mean over all iterations as oursMs and a
// best of five as bareMs.
void Report(benchmark::State& state, double oursMs, double bareMs) {
  state.counters["bare_ms"] = bareMs;
  state.counters["ratio"] = oursMs / bareMs;
}

// Only opening the picker counts towards total. Deleting it comes after the clock is read, though
// the library's own figure for the benchmark includes it.
void BM_StudentPickerFill(benchmark::State& state) {
  Database& db = Db();
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto* picker = CDlgPersonSel::Open<CDlgStuSel>(nullptr);
    total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    delete picker;
  }
  // One read of the grades, one of the classes per grade and one of the children per class: 1 + 10
  // + 100 = 111 statements, which return all 10,000 children between them.
  const double bare = BareMs([&] {
    db.Read("select * from Grade", {});
    for (int g = 0; g < kGrades; ++g) {
      db.Read("select * from Class where GradeCode in (select gradecode from Grade where GradeName like ?)",
              {QString::asprintf("年级%02d", g).toUtf8()});
      for (int c = 0; c < kClassesPerGrade; ++c)
        db.Read("select StuNo, StuName from Tab_StudentInfo where Classcode = ?",
                {QString::asprintf("%02d%02d", g, c).toUtf8()});
    }
  });
  Report(state, total / double(state.iterations()), bare);
}
BENCHMARK(BM_StudentPickerFill)->Unit(benchmark::kMillisecond);

// A tick with a registered card (its number), then a submit's look-ups: the card's state and its parent row.
void BM_TickAndSubmitLookUps(benchmark::State& state) {
  Database& db = Db();
  AdoConnection own;
  own.Open(ADOConn::ConnectionString());
  double total = 0;
  int i = 0;
  for (auto _ : state) {
    const QString identity = QString::asprintf("CARD-%06d", (i * 7919) % kCards);
    const QString familyNo = QString::asprintf("2026030%06d", (i * 104729) % kParents);
    ++i;
    const auto start = std::chrono::steady_clock::now();
    const QString number =
        LookUpOrRegisterCard(*theApp.m_adoConn, identity, QStringLiteral("02")).number.value_or(QString());
    // This query needs the number found just before it, while the parent row below is picked by
    // its own key, independently of the card.
    theApp.m_adoConn->OpenQuery(QStringLiteral("select CardStatus from Tab_ElecLabelInfo where ElecLabelNo = ?"),
                                {number});
    own.OpenRecordset(QStringLiteral("select * from Tab_FamilyInfo where FamilyNo = ?"), {familyNo})->IsEOF();
    total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  const double bare = BareMs([&] {
    db.Read("select ElecLabelNo from Tab_ElecLabelInfo where ElecLabel = ?", {"CARD-054321"});
    db.Read("select CardStatus from Tab_ElecLabelInfo where ElecLabelNo = ?", {"02202603050054321"});
    db.Read("select * from Tab_FamilyInfo where FamilyNo = ?", {"2026030004321"});
  });
  Report(state, total / double(state.iterations()), bare);
}
// The library prints this benchmark in microseconds, but its bare_ms counter stays in
// milliseconds.
BENCHMARK(BM_TickAndSubmitLookUps)->Unit(benchmark::kMicrosecond);

}  // namespace
