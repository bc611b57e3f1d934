// The parent cards window's query and fill, and the card registrations report's rebuild of its scratch tables
// with its query and fill, at 10,000 parents and 20,000 cards (10,000 parent cards in use, 5,000 stopped with
// their stop records, 1,000 staff cards, 4,000 unused), beside the same statements run and read with SQLite
// alone in the same run; the ratio is printed as "vs_sqlite". Both run on the user-interface thread that also
// reads the cards: goals under 0.5 s and under 1 s. Run by hand: build/tests/card_windows_bench.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <chrono>
#include <functional>

#include "core/TovraneApp.h"
#include "platform/ado/adosql.h"
#include "records/CardMngViews.h"
#include "records/CardReportView.h"
#include "tests/bench/scratchdb.h"

namespace {

constexpr int kParents = 10000, kStopped = 5000, kStaffCards = 1000, kUnused = 4000;

struct Database : benchdb::ScratchDatabase {
  Database() {
    sqlite3* db = Open();
    sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
    benchdb::AddTenGradesOfTenClasses(db);
    const auto each = [db](const char* sql, int count, const std::function<QStringList(int)>& values) {
      sqlite3_stmt* stmt = nullptr;
      sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
      for (int i = 0; i < count; ++i) {
        const QStringList texts = values(i);
        for (int v = 0; v < texts.size(); ++v)
          sqlite3_bind_text(stmt, v + 1, texts[v].toUtf8().constData(), -1, SQLITE_TRANSIENT);
        sqlite3_step(stmt);
        sqlite3_reset(stmt);
      }
      sqlite3_finalize(stmt);
    };
    const auto two = [](int n) { return QString("%1").arg(n, 2, 10, QChar('0')); };
    each("insert into Tab_StudentInfo (StuNo, StuName, Gradecode, Classcode, StuStates) values (?, ?, ?, ?, '1')",
         kParents, [&](int i) {
           const QString g = two(i % 10 + 1);
           return QStringList{QString::number(100000 + i), QString("学生%1").arg(i), g, g + two(i / 10 % 10 + 1)};
         });
    each(
        "insert into Tab_FamilyInfo (FamilyNo, UserID, ElecLabelNo, fName, fChengHu, fIdCard, fTel, fCompany, "
        "StuNo, fHandlCardTime) values (?, ?, ?, ?, '爸爸', '110101198001010011', '13800000000', '某公司', ?, "
        "'2024-3-5 8:0:0')",
        kParents, [](int i) {
          return QStringList{QString("F%1").arg(i), QString::number(i), QString("P%1").arg(i, 6, 10, QChar('0')),
                             QString("家长%1").arg(i), QString::number(100000 + i)};
        });
    each("insert into Tab_ElecLabelInfo (ElecLabel, ElecLabelNo, CardTypeCode, CardStatus) values (?, ?, '02', '1')",
         kParents, [](int i) {
           return QStringList{QString("E%1").arg(i), QString("P%1").arg(i, 6, 10, QChar('0'))};
         });
    each("insert into Tab_ElecLabelInfo (ElecLabel, ElecLabelNo, CardTypeCode, CardStatus) values (?, ?, '02', '2')",
         kStopped, [](int i) {
           return QStringList{QString("S%1").arg(i), QString("O%1").arg(i, 6, 10, QChar('0'))};
         });
    each(
        "insert into Tab_StopCardInfo (ElecLabelNo, Person, StuNo, CardTypeCode, CardStatus, fHandlCardTime) "
        "values (?, ?, ?, '02', '2', '2024-3-4 8:0:0')",
        kStopped, [](int i) {
          return QStringList{QString("O%1").arg(i, 6, 10, QChar('0')), QString("家长%1").arg(i),
                             QString("学生%1").arg(i)};
        });
    each("insert into Tab_TeacherInfo (wkNo, wkName, GradeCode, ClassCode) values (?, ?, '01', '0101')", kStaffCards,
         [](int i) {
           return QStringList{QString("W%1").arg(i), QString("教师%1").arg(i)};
         });
    each("insert into Tab_ElecLabelInfo (ElecLabel, ElecLabelNo, CardTypeCode, CardStatus) values (?, ?, '01', '1')",
         kStaffCards, [](int i) {
           return QStringList{QString("T%1").arg(i), QString("K%1").arg(i, 6, 10, QChar('0'))};
         });
    each(
        "insert into Tab_TCherCardInfo (TCherNo, ElecLabelNo, wkNo, fHandlCardTime) values (?, ?, ?, "
        "'2024-3-5 8:0:0')",
        kStaffCards, [](int i) {
          return QStringList{QString("C%1").arg(i), QString("K%1").arg(i, 6, 10, QChar('0')), QString("W%1").arg(i)};
        });
    each("insert into Tab_ElecLabelInfo (ElecLabel, ElecLabelNo, CardTypeCode, CardStatus) values (?, ?, '02', '0')",
         kUnused, [](int i) {
           return QStringList{QString("U%1").arg(i), QString("N%1").arg(i, 6, 10, QChar('0'))};
         });
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
};

// The windows' own statements, without their filters.
struct ParentProbe : CFamilyMngView {
  QString Statement() {
    AdoValues values;
    return QueryStatement(values);
  }
};
struct ReportProbe : CCardMngView {
  QString FinalStatement() {
    AdoValues values;
    return CRecordView::QueryStatement(values);  // without the rebuild
  }
};

// `statements` with SQLite alone, the rows of the last read, every column as text. Seconds.
double BareSeconds(const QString& path, const QStringList& statements) {
  const auto start = std::chrono::steady_clock::now();
  sqlite3* db = nullptr;
  sqlite3_open(path.toUtf8().constData(), &db);
  std::size_t bytes = 0;
  for (const QString& statement : statements) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, statement.toUtf8().constData(), -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW)
      for (int c = 0; c < sqlite3_column_count(stmt); ++c)
        bytes += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c))).size();
    sqlite3_finalize(stmt);
  }
  benchmark::DoNotOptimize(bytes);
  sqlite3_close(db);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Times `query` (the window's, with the rows shown) against the bare `statements`, in turns.
template <class View>
void Measure(benchmark::State& state, const std::function<void(View&)>& query,
             const std::function<QStringList(View&)>& statements) {
  Database db;
  theApp.m_adoConn = std::make_unique<ADOConn>();
  {
    View view;
    view.Create();
    view.resize(1300, 700);
    view.show();
    const QStringList bareStatements = statements(view);
    double ours = 0, bare = 0;
    for (auto _ : state) {
      const auto start = std::chrono::steady_clock::now();
      query(view);
      QCoreApplication::processEvents();  // the rows shown
      ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      state.PauseTiming();
      bare += BareSeconds(db.path, bareStatements);
      state.ResumeTiming();
    }
    state.counters["rows"] = view.List().GetItemCount();
    state.counters["vs_sqlite"] = bare > 0 ? ours / bare : 0;
    view.hide();
  }
  theApp.m_adoConn.reset();
}

void BM_ParentCardsQuery(benchmark::State& state) {
  Measure<ParentProbe>(
      state, [](ParentProbe& view) { view.QueryParentCards(); },
      [](ParentProbe& view) { return QStringList{view.Statement()}; });
}
BENCHMARK(BM_ParentCardsQuery)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CardReportRebuildAndQuery(benchmark::State& state) {
  Measure<ReportProbe>(
      state, [](ReportProbe& view) { view.QueryCards(); },
      [](ReportProbe& view) {
        QStringList bare;
        // SQLite's own form of the same statements (DROP TABLE IF EXISTS, CREATE TABLE ... AS).
        for (const QString& s : CCardMngView::RebuildStatements()) bare << platform::ado::TranslateStatement(s);
        return bare << view.FinalStatement();
      });
}
BENCHMARK(BM_CardReportRebuildAndQuery)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
