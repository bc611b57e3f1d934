// Filling and sorting a report list of 100,000 rows, shown on Qt's offscreen platform: both must stay far
// below what an operator would notice as a frozen window.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QStandardItemModel>
#include <QTableView>

#include "core/ui/ListCtrlCl.h"

namespace {

constexpr int kRows = 100000;

void Fill(CListCtrlCl& list) {
  list.DeleteAllItems();
  for (int i = 0; i < kRows; ++i) {
    // The scattered values are made in 64 bits: i * 104729 outgrows an int long before the last row.
    const qint64 n = i;
    const int at = list.InsertItem(i, QString::number(i));
    list.SetItemText(at, 1, QStringLiteral("2024%1").arg((n * 7919) % kRows, 6, 10, QChar(u'0')));
    list.SetItemText(at, 2, QStringLiteral("学生%1").arg((n * 104729) % 5000));
    list.SetItemText(at, 4, QString::number((n * 31) % 977));
    list.SetItemData(at, quintptr(i));
  }
  QCoreApplication::processEvents();
}

struct ShownList {
  CListCtrlCl list;
  ShownList() {
    for (int c = 0; c < 6; ++c) list.AddColumn(c, QStringLiteral("列%1").arg(c), 100);
    list.ApplyRowHeight();
    list.resize(800, 600);
    list.show();
    QCoreApplication::processEvents();
  }
};

void BM_Fill100k(benchmark::State& state) {
  ShownList s;
  for (auto _ : state) Fill(s.list);
}
BENCHMARK(BM_Fill100k)->Name("report list, 100,000 rows, fill/ours")->Unit(benchmark::kMillisecond);

// The bare equivalent: Qt's own item model in a table view, filled with the same texts.
struct ShownModel {
  QStandardItemModel model{0, 6};
  QTableView view;
  ShownModel() {
    view.setModel(&model);
    view.resize(800, 600);
    view.show();
    QCoreApplication::processEvents();
  }
  // Whole rows appended: setItem on rows made beforehand announces a layout change for every cell, which the
  // shown view answers by going over all its rows (over a minute a fill: not Qt's figure).
  void Fill() {
    model.setRowCount(0);
    for (int i = 0; i < kRows; ++i) {
      const qint64 n = i;
      model.appendRow({new QStandardItem(QString::number(i)),
                       new QStandardItem(QStringLiteral("2024%1").arg((n * 7919) % kRows, 6, 10, QChar(u'0'))),
                       new QStandardItem(QStringLiteral("学生%1").arg((n * 104729) % 5000)), new QStandardItem,
                       new QStandardItem(QString::number((n * 31) % 977)), new QStandardItem});
    }
    QCoreApplication::processEvents();
  }
};

void BM_ModelFill100k(benchmark::State& state) {
  ShownModel s;
  for (auto _ : state) s.Fill();
}
BENCHMARK(BM_ModelFill100k)
    ->Name("report list, 100,000 rows, fill/bare QStandardItemModel")
    ->Unit(benchmark::kMillisecond);

// Sorted as the report list sorts on each header click: by column 1, the direction turning each time. The
// model stays to the end of the process: once sorted, Qt's model looks every item up from its place before the
// sort as it takes its rows out, which takes well over a minute for 100,000 rows.
void BM_ModelSort100k(benchmark::State& state) {
  static ShownModel& s = *[] {
    auto* kept = new ShownModel;
    kept->Fill();
    return kept;
  }();
  static bool ascending = false;
  for (auto _ : state) {
    ascending = !ascending;
    s.model.sort(1, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    QCoreApplication::processEvents();
  }
}

void BM_Sort100k(benchmark::State& state) {
  ShownList s;
  Fill(s.list);
  const int column = int(state.range(0));
  for (auto _ : state) {
    s.list.SortByColumn(column);
    QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_Sort100k)->Name("report list, 100,000 rows, sort/ours")->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelSort100k)
    ->Name("report list, 100,000 rows, sort/bare QStandardItemModel")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sort100k)->Name("report list, 100,000 rows, sort by name")->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sort100k)->Name("report list, 100,000 rows, sort by number")->Arg(4)->Unit(benchmark::kMillisecond);

// Every row selected: the selection moves with its rows.
void BM_SortAllSelected100k(benchmark::State& state) {
  ShownList s;
  Fill(s.list);
  s.list.SetItemState(-1, CListCtrlCl::LVIS_SELECTED, CListCtrlCl::LVIS_SELECTED);
  for (auto _ : state) {
    s.list.SortByColumn(1);
    QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_SortAllSelected100k)->Name("report list, 100,000 rows, sort all selected")->Unit(benchmark::kMillisecond);

}  // namespace
