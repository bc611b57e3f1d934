// The student attendance statistics' count over 200,000 handover rows, from the button to the filled list, for
// ranges of one day, 30 days and all 100 days of the table, beside the bare equivalent measured in the same run:
// the same statement on a raw SQLite connection (with the same time functions registered), its rows stepped and
// their texts copied out. The count runs on the user-interface thread, so it must stay well under a second.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QDateTimeEdit>
#include <cstdlib>
#include <map>
#include <memory>

#include "core/ui/ListCtrlCl.h"
#include "core/TovraneApp.h"
#include "platform/ado/adoconn.h"
#include "platform/ado/adosql.h"
#include "platform/clock.h"
#include "platform/ui/qtbox.h"
#include "station/ui/DlgCQinCountNew.h"
#include "tests/bench/scratchdb.h"

namespace {

constexpr int kHistoryRows = 200000;
constexpr int kChildren = 1000;  // two parents each
constexpr int kDays = 100;       // from 2024-1-1: every child is handed over twice a day
const QDate kFirstDay(2024, 1, 1);

struct Database : benchdb::ScratchDatabase {
  Database() {
    sqlite3* db = Open();
    Exec(db, "begin");
    Exec(db, "insert into Grade (gradecode, GradeName) values ('01', '小班'), ('02', '中班')");
    Exec(db,
         "insert into Class (Classcode, ClassName, Gradecode) values ('0101', '一班', '01'), ('0201', '一班', '02')");
    for (int c = 0; c < kChildren; ++c) {
      const QString grade = c % 2 ? "02" : "01";
      Exec(db, QStringLiteral("insert into Tab_StudentInfo (UserID, StuNo, StuName, Gradecode, Classcode) values "
                              "('S%1', 'S%1', '孩子%1', '%2', '%3')")
                   .arg(c)
                   .arg(grade, grade + "01"));
      for (int p = 0; p < 2; ++p)
        Exec(db, QStringLiteral("insert into Tab_FamilyInfo (UserID, StuNo) values ('U%1-%2', 'S%1')").arg(c).arg(p));
    }
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "insert into Tab_HistoryInfo (HistoryNo, ElecLabelNo, UserID, SwingCardTime, IdCardType) "
                       "values ('n', 'card', ?1, ?2, '2')",
                       -1, &insert, nullptr);
    for (qint64 i = 0; i < kHistoryRows; ++i) {
      const qint64 day = i / (2 * kChildren), child = i % kChildren, parent = (i / kChildren) % 2;
      const QByteArray user = QStringLiteral("U%1-%2").arg(child).arg(parent).toUtf8();
      const QDate date = kFirstDay.addDays(day);
      // Unpadded, as the handover dialog writes them.
      const QByteArray time = QStringLiteral("%1-%2-%3 %4:%5:0")
                                  .arg(date.year())
                                  .arg(date.month())
                                  .arg(date.day())
                                  .arg(parent ? 17 : 8)
                                  .arg(child % 60)
                                  .toUtf8();
      sqlite3_bind_text(insert, 1, user.constData(), int(user.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 2, time.constData(), int(time.size()), SQLITE_TRANSIENT);
      if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    Exec(db, "commit");
    sqlite3_close(db);
  }
  static void Exec(sqlite3* db, const QString& sql) {
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
  }
};

Database& TheDatabase() {
  static Database db;
  return db;
}

// The range of the first `days` days, as the dialog's pickers give it.
QDateTime RangeEnd(int days) { return QDateTime(kFirstDay.addDays(days), QTime(0, 0)); }

void BM_CountInDialog(benchmark::State& state) {
  TheDatabase();
  const int days = int(state.range(0));
  platform::SetClockForTests(QDateTime(kFirstDay.addDays(days - 1), QTime(10, 0)));
  theApp.m_adoConn = std::make_unique<ADOConn>();
  auto* dlg = CDlgCQinCountNew::Open(nullptr);
  dlg->DlgItem<QDateTimeEdit>(CDlgCQinCountNew::IDC_START)->setDate(kFirstDay);
  if (dlg->RangeTo() != RangeEnd(days)) std::abort();
  int rows = 0;
  for (auto _ : state) {
    dlg->OnCount();
    QCoreApplication::processEvents();
    rows = dlg->List().GetItemCount();
  }
  state.counters["rows"] = rows;
  if (rows != kChildren) std::abort();  // every child was handed over on every day
  delete dlg;
  theApp.m_adoConn.reset();
  platform::SetClockForTests({});
}
BENCHMARK(BM_CountInDialog)->Arg(1)->Arg(30)->Arg(kDays)->Unit(benchmark::kMillisecond);

void BM_CountBareSqlite(benchmark::State& state) {
  sqlite3* db = TheDatabase().Open();
  const QByteArray statement = platform::ado::TranslateStatement(CDlgCQinCountNew::kCountStatement).toUtf8();
  sqlite3_stmt* query = nullptr;
  if (sqlite3_prepare_v2(db, statement.constData(), -1, &query, nullptr) != SQLITE_OK) std::abort();
  const QByteArray from = QDateTime(kFirstDay, QTime(0, 0)).toString("yyyy-MM-dd HH:mm:ss").toUtf8();
  const QByteArray to = RangeEnd(int(state.range(0))).toString("yyyy-MM-dd HH:mm:ss").toUtf8();
  int rows = 0;
  for (auto _ : state) {
    sqlite3_bind_text(query, 1, "2", -1, SQLITE_STATIC);
    sqlite3_bind_text(query, 2, from.constData(), -1, SQLITE_STATIC);
    sqlite3_bind_text(query, 3, to.constData(), -1, SQLITE_STATIC);
    QStringList cells;
    for (rows = 0; sqlite3_step(query) == SQLITE_ROW; ++rows)
      for (int c = 0; c < 5; ++c)
        cells << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(query, c)));
    sqlite3_reset(query);
    benchmark::DoNotOptimize(cells);
  }
  state.counters["rows"] = rows;
  if (rows != kChildren) std::abort();
  sqlite3_finalize(query);
  sqlite3_close(db);
}
BENCHMARK(BM_CountBareSqlite)->Arg(1)->Arg(30)->Arg(kDays)->Unit(benchmark::kMillisecond);

// Each range's figure in the dialog beside the bare one, as a ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const std::string name = run.benchmark_name();
      const std::string days = name.substr(name.find('/') + 1);
      (name.find("InDialog") != std::string::npos ? dialog_ : bare_)[days] = run.GetAdjustedRealTime();
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const auto& [days, ms] : dialog_)
      if (bare_.count(days))
        std::printf("%s days: count in the dialog %.1f ms, bare SQLite %.1f ms, ratio %.2f\n", days.c_str(), ms,
                    bare_[days], ms / bare_[days]);
  }

 private:
  std::map<std::string, double> dialog_, bare_;
};

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  platform::InstallQtBoxes();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  return 0;
}
