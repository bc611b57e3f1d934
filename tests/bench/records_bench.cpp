// The students window's query and fill at 10,000 and 100,000 students in 10 grades and 100 classes, beside
// the same statement run and read with SQLite alone in the same run; the ratio is printed as "vs_sqlite".
// Goals: under 0.5 s and under 3 s. Run by hand: build/tests/records_bench.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <chrono>

#include "core/TovraneApp.h"
#include "records/StuMngView.h"
#include "tests/bench/scratchdb.h"

namespace {

// The students window's statement with its opening condition (students in school).
const char* kStatement =
    "select Tab_StudentInfo.iNo as iNo, Tab_StudentInfo.StuNo as StuNo, Tab_StudentInfo.StuGraduationTime as "
    "StuGraduationTime, Tab_StudentInfo.StuStates as StuStates, Tab_StudentInfo.StuName as StuName, "
    "Tab_StudentInfo.StuYear as StuYear, Tab_StudentInfo.StuDateOfBirth as StuDateOfBirth, Tab_StudentInfo.StuSex as "
    "StuSex, Tab_StudentInfo.StuAddr as StuAddr, Tab_StudentInfo.StuTel as StuTel, Tab_StudentInfo.StuStartSChDate as "
    "StuStartSChDate, Tab_StudentInfo.StuRemark as StuRemark, Grade.GradeName as GradeName, Class.ClassName as "
    "ClassName from Tab_StudentInfo, Class, Grade where Tab_StudentInfo.Classcode = Class.Classcode and "
    "Grade.Gradecode = Tab_StudentInfo.Gradecode and Tab_StudentInfo.StuStates = ?";

// The base constructor has already made the file and pointed the program folder at it, so this
// body only adds rows, over a connection of its own that is closed before the constructor returns.
struct Database : benchdb::ScratchDatabase {
  explicit Database(int students) {
    sqlite3* db = Open();
    // One transaction around all the inserts: otherwise SQLite would commit each row by itself,
    // and filling 100,000 would take far longer.
    sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
    benchdb::AddTenGradesOfTenClasses(db);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "insert into Tab_StudentInfo (StuNo, StuName, StuSex, StuYear, StuDateOfBirth, StuStartSChDate, "
                       "StuStates, Gradecode, Classcode, StuTel, StuAddr, StuRemark) values (?, ?, '女', '4', "
                       "'2020-01-02', '2023-09-01', ?, ?, ?, '13800000000', '幸福路1号', '')",
                       -1, &insert, nullptr);
    for (int i = 0; i < students; ++i) {
      const QByteArray no = QByteArray::number(100000 + i), name = QString("学生%1").arg(i).toUtf8();
      // The last digit picks the grade and the tens digit the class, so each run of 100 students
      // meets all 100 classes once: i = 37 gives grade 8, class 4, hence codes "08" and "0804".
      // They must match the codes made above, or the statement's join drops the student.
      const int grade = i % 10 + 1, cls = (i / 10) % 10 + 1;
      const QByteArray g = QString("%1").arg(grade, 2, 10, QChar('0')).toUtf8();
      const QByteArray c = g + QString("%1").arg(cls, 2, 10, QChar('0')).toUtf8();
      // SQLite copies these texts, because a binding outlasts sqlite3_reset while the byte arrays
      // end with this turn of the loop.
      sqlite3_bind_text(insert, 1, no.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 2, name.constData(), -1, SQLITE_TRANSIENT);
      // Every twentieth student gets state "0", which the measured statement leaves out: 10,000
      // students give 9,500 rows.
      sqlite3_bind_text(insert, 3, i % 20 == 0 ? "0" : "1", -1, SQLITE_STATIC);
      sqlite3_bind_text(insert, 4, g.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 5, c.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
};

// The same statement with SQLite alone: every row read, every column as text. Seconds.
double BareSeconds(const QString& path) {
  // The clock covers opening, preparing and closing as well as reading.
  const auto start = std::chrono::steady_clock::now();
  sqlite3* db = nullptr;
  sqlite3_open(path.toUtf8().constData(), &db);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, kStatement, -1, &stmt, nullptr);
  sqlite3_bind_text(stmt, 1, "1", -1, SQLITE_STATIC);
  std::size_t bytes = 0;
  // Each text is also decoded to a QString, and the summed sizes keep the compiler from dropping
  // that work.
  while (sqlite3_step(stmt) == SQLITE_ROW)
    for (int c = 0; c < sqlite3_column_count(stmt); ++c)
      bytes += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c))).size();
  benchmark::DoNotOptimize(bytes);
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_StudentsQueryAndFill(benchmark::State& state) {
  // Declared first, so the program folder is set before the connection and the view are made, and
  // the folder is removed last.
  Database db(int(state.range(0)));
  theApp.m_adoConn = std::make_unique<ADOConn>();
  CStuMngView view;
  view.Create();
  view.resize(1300, 700);
  view.show();
  // Both totals grow over the same iterations, so their quotient needs no count: 0.6 s against 0.4
  // s gives 1.5.
  double ours = 0, bare = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    view.QueryStudents();
    QCoreApplication::processEvents();  // the rows shown
    ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The bare run stays out of the reported time, yet follows each of ours directly, so both meet
    // similar conditions.
    state.PauseTiming();
    bare += BareSeconds(db.path);
    state.ResumeTiming();
  }
  state.counters["rows"] = view.List().GetItemCount();
  state.counters["vs_sqlite"] = bare > 0 ? ours / bare : 0;
  view.hide();
  // theApp outlives this function, but the scratch folder does not, so the connection goes before
  // db does.
  theApp.m_adoConn.reset();
}
BENCHMARK(BM_StudentsQueryAndFill)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
