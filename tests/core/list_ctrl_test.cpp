/*
 * Drives the report list and its header by mouse events and direct calls, then checks rows, owner
 * callbacks and painted pixels. The shared fixture fills and shows a list whose rows carry item
 * data from 100 up, so a row can be recognised after a sort has moved it. A derived fixture adds
 * callbacks that record what the list hands to its owner. Clicks are aimed at rectangles from the
 * laid-out view, so the list must be shown and its events processed first.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <stdexcept>

#include "core/ui/ListCtrlCl.h"
#include "platform/ui/controls.h"
#include "tests/testmain/screenshot.h"
#include "tests/testmain/testsupport.h"

namespace {

// The rectangle is in viewport coordinates, which is why clicks go to the viewport and not to the
// list itself.
QPoint CellCenter(CListCtrlCl& list, int row, int column) {
  return list.visualRect(list.model()->index(row, column)).center();
}

void Click(CListCtrlCl& list, int row, int column, Qt::KeyboardModifiers modifiers = {}) {
  QTest::mouseClick(list.viewport(), Qt::LeftButton, modifiers, CellCenter(list, row, column));
}

// A shown list with the given captions and rows (column 0 is filled as the owners fill it: "0", "1", ...).
struct ShownList {
  CListCtrlCl list;
  // The first string of each row is only a placeholder: texts are read from column 1 on, and
  // column 0 gets the row number. Row 2, for example, shows "2" and carries data 102.
  ShownList(const QStringList& captions, const std::vector<QStringList>& rows) {
    for (int c = 0; c < captions.size(); ++c) list.AddColumn(c, captions[c], 90);
    list.ApplyRowHeight();
    for (size_t r = 0; r < rows.size(); ++r) {
      const int at = list.InsertItem(int(r), QString::number(r));
      for (int c = 1; c < rows[r].size(); ++c) list.SetItemText(at, c, rows[r][c]);
      list.SetItemData(at, 100 + r);
    }
    list.resize(700, 400);
    list.show();
    QCoreApplication::processEvents();
  }
  std::vector<quintptr> Data() const {
    std::vector<quintptr> d;
    for (int i = 0; i < list.GetItemCount(); ++i) d.push_back(list.GetItemData(i));
    return d;
  }
};

// Column 1 orders by UTF-16 code units ("10" < "9" < 张 < 李 < 𠀀 (a surrogate pair) < full-width ！), column 4
// by its leading number ("abc" is 0, " 7" is 7, "1e1" is 10, "12abc" and "12" are equal).
const std::vector<QStringList> kSortRows = {
    {"", "9", "", "", "12abc"}, {"", "10", "", "", "abc"},
    {"", "张三", "", "", "-3"}, {"", QString::fromUcs4(U"\U00020000"), "", "", "2.5"},
    {"", "！", "", "", "12"},   {"", "李四", "", "", " 7"},
    {"", "10", "", "", "1e1"},
};

// Each step sorts the order left by the step before, so the steps can't be reordered. Sorting the
// same column again flips the direction; another column starts ascending. Ties keep their current
// order both ways: descending on column 1 ends with 101, 106 and not with a mirrored 106, 101.
TEST(ListCtrl, SortsByHeaderClicksAsATable) {
  ShownList s({"序号", "名称", "b", "c", "数"}, kSortRows);
  CListCtrlCl& list = s.list;
  // One row is selected before sorting, to check that the selection travels with its row instead
  // of staying at position 2.
  list.SetItemState(2, CListCtrlCl::LVIS_SELECTED, CListCtrlCl::LVIS_SELECTED);  // the row of data 102
  const struct Step {
    int column;
    bool ascending;
    std::vector<quintptr> data;  // item data from the top after the click
  } steps[] = {
      {1, true, {101, 106, 100, 102, 105, 103, 104}},
      {1, false, {104, 103, 105, 102, 100, 101, 106}},  // equal "10"s keep their order
      {4, true, {102, 101, 103, 105, 106, 104, 100}},   // another column: ascending again
      {4, false, {104, 100, 106, 105, 103, 101, 102}},
      {1, true, {106, 101, 100, 102, 105, 103, 104}},  // equal keys keep the order they had
  };
  bool first = true;
  for (const Step& step : steps) {
    if (first) {  // the first one through a real click on the header
      const int x = list.m_header.sectionViewportPosition(step.column) + 5;
      QTest::mouseClick(list.m_header.viewport(), Qt::LeftButton, {}, QPoint(x, 5));
      first = false;
    } else {
      list.SortByColumn(step.column);
    }
    EXPECT_EQ(list.m_nSortColumn, step.column);
    EXPECT_EQ(list.m_bSortAscending, step.ascending);
    EXPECT_EQ(s.Data(), step.data) << "after a click on column " << step.column;
    for (int i = 0; i < list.GetItemCount(); ++i) {
      // Sorting rewrites column 0 to the new position counted from 1, so the top row reads "1"
      // whatever it held before.
      EXPECT_EQ(list.GetItemText(i, 0), QString::number(i + 1));
      const int original = int(list.GetItemData(i) - 100);
      EXPECT_EQ(list.GetItemText(i, 1), kSortRows[original][1]);  // the cells moved with their row
      EXPECT_EQ(list.GetItemState(i, CListCtrlCl::LVIS_SELECTED) != 0, original == 2);
    }
  }
}

// Data 100 to 103 get the texts 10, 9, 11 and 2, so the numeric order 2, 9, 10, 11 is 103, 101,
// 100, 102. Compared as text they would give 100, 102, 103, 101.
TEST(ListCtrl, ColumnZeroSortsByNumber) {
  ShownList s({"序号", "x"}, {{""}, {""}, {""}, {""}});
  const QStringList numbers = {"10", "9", "11", "2"};
  for (int i = 0; i < 4; ++i) s.list.SetItemText(i, 0, numbers[i]);
  s.list.SortByColumn(0);
  EXPECT_EQ(s.Data(), (std::vector<quintptr>{103, 101, 100, 102}));
}

// The expected order is -inf, nan, 0 for the full-width digits, 15, 16 for "0x10" and infinity for
// the overflowing "1e999". The 15 is there to show that the hexadecimal prefix is read: taken as
// 0, "0x10" would land before it.
TEST(ListCtrl, ColumnFourReadsNumbersAsAtofDoes) {
  ShownList s({"序号", "a", "b", "c", "数"}, {{"", "", "", "", "0x10"},
                                              {"", "", "", "", "1e999"},
                                              {"", "", "", "", "nan"},
                                              {"", "", "", "", "-inf"},
                                              {"", "", "", "", "15"},
                                              {"", "", "", "", "１２"}});  // full-width digits are no number
  s.list.SortByColumn(4);
  EXPECT_EQ(s.Data(), (std::vector<quintptr>{103, 102, 105, 104, 100, 101}));
}

// With sorted insertion on, text order overrides the index passed in: "10" is inserted at 10 but
// lands at row 2, right after "1". Column 1 is therefore written through the returned row; using i
// would put "S10" on the row of "9".
TEST(ListCtrl, SortedInsertionPlacesRowsByColumnZeroText) {
  CListCtrlCl list;
  list.AddColumn(0, "序号", 80);
  list.AddColumn(1, "学号", 80);
  list.SetSortAscendingOnInsert(true);
  for (int i = 0; i < 12; ++i) list.SetItemText(list.InsertItem(i, QString::number(i)), 1, QString("S%1").arg(i));
  const QStringList expected = {"0", "1", "10", "11", "2", "3", "4", "5", "6", "7", "8", "9"};
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(list.GetItemText(i, 0), expected[i]);
    EXPECT_EQ(list.GetItemText(i, 1), "S" + expected[i]);
  }
}

// Without styles the control selects several rows and inserts where it is told. With both styles
// it selects one row and sorts, so "a" inserted at 1 lands at 0, before "b".
TEST(ListCtrl, TemplateKindMakesTheReportList) {
  RegisterReportListControl();
  QWidget parent;
  for (bool styled : {false, true}) {
    platform::ControlTemplate c;
    c.kind = "listview";
    if (styled) c.styles = {"singlesel", "sortascending"};
    auto* list = qobject_cast<CListCtrlCl*>(platform::CreateControl(&parent, c));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->selectionMode(),
              styled ? QAbstractItemView::SingleSelection : QAbstractItemView::ExtendedSelection);
    list->AddColumn(0, "序号", 80);
    list->InsertItem(0, "b");
    EXPECT_EQ(list->InsertItem(1, "a"), styled ? 0 : 1);
  }
  // The factory registration belongs to no object of this test, so it is replaced with null here
  // and does not end with the parent widget.
  platform::RegisterControlFactory("listview", nullptr);
}

// Pins the answers for bad positions: an insert past the end appends, a negative row gives -1,
// writing to a missing cell returns false and reading one gives an empty text. Item data that was
// never set reads 0.
TEST(ListCtrl, RowOperationsOutsideTheListDoNothing) {
  CListCtrlCl list;
  list.AddColumn(0, "序号", 80);
  EXPECT_EQ(list.AddColumn(9, "末列", 80), 1);  // past the end: lands as the next column
  EXPECT_EQ(list.GetColumnCaption(1), "末列");
  EXPECT_EQ(list.InsertItem(-1, "x"), -1);
  EXPECT_EQ(list.InsertItem(5, "a"), 0);
  EXPECT_FALSE(list.SetItemText(1, 0, "b"));
  EXPECT_FALSE(list.SetItemText(0, 2, "b"));
  EXPECT_EQ(list.GetItemText(3, 0), "");
  EXPECT_EQ(list.GetItemData(0), 0u);
  EXPECT_EQ(list.GetItemCount(), 1);
  EXPECT_TRUE(list.DeleteAllItems());
  EXPECT_EQ(list.GetItemCount(), 0);
}

// ---- Gestures ----

struct DetailsList : ShownList {
  std::vector<RowMap> details;
  int edits = 0;
  DetailsList()
      : ShownList({"序号", "姓名", "详细信息"}, {{"", "张三", "详细"}, {"", "李四", "详细"}, {"", "王五", "详细"}}) {
    list.m_onShowRowDetails = [this](const RowMap& map) { details.push_back(map); };
    list.m_onEditRow = [this] { ++edits; };
  }
};

TEST(ListCtrl, DetailsCellHandsTheSelectedRowToTheOwner) {
  testsupport::BoxRecorder boxes;
  DetailsList d;
  Click(d.list, 1, 2);
  ASSERT_EQ(d.details.size(), 1u);
  // The map's keys are column numbers counted from 1, while Click counts from 0: key "2" holds the
  // name from column 1. Key "1" reads "1" because the fixture wrote the row index there.
  EXPECT_EQ(d.details[0], (RowMap{{"1", "1"}, {"2", "李四"}, {"3", "详细"}}));
  ASSERT_TRUE(d.list.m_pRowMap);
  EXPECT_EQ(*d.list.m_pRowMap, d.details[0]);
  EXPECT_EQ(d.list.m_nClickedColumn, 2);

  Click(d.list, 2, 1);  // not a details cell
  EXPECT_EQ(d.details.size(), 1u);

  Click(d.list, 0, 1);
  Click(d.list, 2, 2, Qt::ControlModifier);  // rows 0 and 2 selected: the last one in list order
  ASSERT_EQ(d.details.size(), 2u);
  EXPECT_EQ(d.details[1].value("2"), "王五");
  // The click toggles row 0 off before the selection is read, so the owner gets the row that is
  // selected, not the one under the mouse.
  Click(d.list, 0, 2, Qt::ControlModifier);  // row 0 is deselected, row 2 stays selected
  ASSERT_EQ(d.details.size(), 3u);
  EXPECT_EQ(d.details[2].value("2"), "王五");
  EXPECT_TRUE(boxes.texts().isEmpty());
}

// The first click selects row 1 and the second, with Ctrl held, takes it out again. With no row to
// hand over, the owner is not called and a message box asks for a selection.
TEST(ListCtrl, DetailsCellWithoutASelectedRowAsksForOne) {
  testsupport::BoxRecorder boxes;
  DetailsList d;
  Click(d.list, 1, 1);
  Click(d.list, 1, 2, Qt::ControlModifier);  // the focused row's details cell, now with nothing selected
  ASSERT_EQ(d.list.GetSelectedCount(), 0);
  EXPECT_TRUE(d.details.empty());
  EXPECT_EQ(boxes.texts(), QStringList{"请选中行..."});
}

TEST(ListCtrl, DoubleClickRunsTheModifyActionAnywhere) {
  DetailsList d;
  QTest::mouseDClick(d.list.viewport(), Qt::LeftButton, {}, CellCenter(d.list, 0, 1));
  EXPECT_EQ(d.edits, 1);
  QTest::mouseDClick(d.list.viewport(), Qt::LeftButton, {}, QPoint(650, 380));  // below the rows
  EXPECT_EQ(d.edits, 2);
  d.list.m_onEditRow = nullptr;
  QTest::mouseDClick(d.list.viewport(), Qt::LeftButton, {}, CellCenter(d.list, 0, 1));  // nothing happens
  EXPECT_EQ(d.edits, 2);
}

// Qt does not support exceptions passing through its event dispatch, so the list has to stop the
// owner's throw itself. The row map is still set afterwards.
TEST(ListCtrl, AnOwnerActionThatThrowsStaysInsideTheList) {
  DetailsList d;
  d.list.m_onEditRow = [] { throw 1; };  // not even a std::exception
  d.list.m_onShowRowDetails = [](const RowMap&) { throw std::runtime_error("details"); };
  EXPECT_NO_THROW(d.list.EditRowInParent());
  EXPECT_NO_THROW(Click(d.list, 1, 2));
  EXPECT_TRUE(d.list.m_pRowMap);
}

// Three rows of 25 pixels end at 75 and three columns of 90 at 270, so (650, 380) lies on no cell
// and brings no menu. On a row, the click returns with the menu still open, so showing it must not
// block.
TEST(ListCtrl, RightClickOnARowShowsTheRowMenu) {
  DetailsList d;
  QTest::mouseClick(d.list.viewport(), Qt::RightButton, {}, QPoint(650, 380));
  EXPECT_EQ(d.list.RowMenu(), nullptr);
  QTest::mouseClick(d.list.viewport(), Qt::RightButton, {}, CellCenter(d.list, 1, 1));
  QMenu* menu = d.list.RowMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->isVisible());
  ASSERT_EQ(menu->actions().size(), 2);
  EXPECT_EQ(menu->actions()[0]->text(), "删除");
  EXPECT_EQ(menu->actions()[0]->data().toInt(), 32779);
  EXPECT_EQ(menu->actions()[1]->text(), "修改");
  EXPECT_EQ(menu->actions()[1]->data().toInt(), 32778);
  menu->actions()[0]->trigger();  // no one handles it: nothing changes
  menu->close();
  EXPECT_EQ(d.list.GetItemCount(), 3);
}

// ---- Look ----

TEST(ListCtrl, HeaderGradientWithTheStatisticsSettings) {
  ShownList s({"序号", "学号"}, {{""}});
  CHeaderCtrlCl& header = s.list.m_header;
  header.m_nGradientR = 100;
  header.m_nGradientG = 255;
  header.m_nGradientB = 100;
  header.m_crText = 0x64C8FF;
  header.m_fHeightScale = 1.5f;
  header.m_nFontHeight = 16;
  // The expected colours fall by 8 per pixel row in each channel and stop at 0. At row 13 the drop
  // is 104: red and blue go from 100 to 0, green from 255 to 151.
  EXPECT_EQ(header.GradientColorAt(0), QColor(100, 255, 100));
  EXPECT_EQ(header.GradientColorAt(1), QColor(92, 247, 92));
  EXPECT_EQ(header.GradientColorAt(13), QColor(0, 151, 0));
  header.viewport()->update();
  EXPECT_TRUE(QTest::qWaitFor([&] { return header.height() == header.sizeHint().height(); }, 5000));
  const QImage image = header.grab().toImage();
  ASSERT_GT(image.height(), 13);
  const int x = header.sectionViewportPosition(1) + 4;
  EXPECT_EQ(QColor(image.pixel(x, 0)), QColor(100, 255, 100));
  EXPECT_EQ(QColor(image.pixel(x, 13)), QColor(0, 151, 0));
  EXPECT_EQ(QColor(image.pixel(image.width() - 2, 0)), QColor(100, 255, 100));  // right of the last item
}

// The size hint follows the scale at once, while the real height catches up later, hence the wait.
// The product is truncated: a plain height of 25 would become 37.
TEST(ListCtrl, HeaderHeightFollowsItsScale) {
  ShownList s({"序号"}, {});
  CHeaderCtrlCl& header = s.list.m_header;
  const int plain = header.sizeHint().height();
  header.m_fHeightScale = 1.5f;
  EXPECT_EQ(header.sizeHint().height(), int(plain * 1.5f));
  header.viewport()->update();  // the next paint lays the list out again
  EXPECT_TRUE(QTest::qWaitFor([&] { return header.height() == int(plain * 1.5f); }, 5000));
}

TEST(ListCtrl, AlignmentCharacters) {
  CHeaderCtrlCl header;
  // 0, 1 and 2 stand for left, centre and right. An unknown character is centred, and so is a
  // column past the end of the string, such as column 4 here.
  header.m_strAlign = "012x";
  const Qt::Alignment expected[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignHCenter,
                                    Qt::AlignHCenter};
  for (int c = 0; c < 5; ++c) EXPECT_EQ(header.ColumnAlignment(c), expected[c]) << c;
}

TEST(ListCtrl, CellColoursAndRowHeight) {
  DetailsList d;
  CListCtrlCl& list = d.list;
  EXPECT_EQ(list.rowHeight(0), 25);
  // Colours hold blue in the high byte and red in the low one, so 0xFF0000 is blue and 0x00FFFF
  // yellow. The second number is the column; the first does not limit a column record to one row,
  // as the yellow cell on row 1 shows.
  list.m_lstColumnTextColors.push_back({0, 2, 0xFF0000});
  list.m_lstColumnTextColors.push_back({0, 2, 0x00FF00});  // the first record that matches wins
  list.m_lstCellTextColors.push_back({1, 1, 0x0000FF});
  list.m_lstColumnBkColors.push_back({0, 1, 0x00FFFF});
  list.m_lstCellBkColors.push_back({2, 1, 0xFF00FF});
  EXPECT_EQ(list.CellTextColor(0, 2), QColor(0, 0, 255));  // blue
  EXPECT_EQ(list.CellTextColor(1, 1), QColor(255, 0, 0));
  EXPECT_EQ(list.CellTextColor(0, 1), QColor(0, 0, 0));

  list.SetItemState(0, CListCtrlCl::LVIS_SELECTED, CListCtrlCl::LVIS_SELECTED);
  list.viewport()->update();
  const QImage image = list.viewport()->grab().toImage();
  // Reads a pixel close to the cell's top left corner, to get the fill and not the text.
  auto background = [&](int row, int column) {
    const QRect r = list.visualRect(list.model()->index(row, column));
    return QColor(image.pixel(r.left() + 2, r.top() + 2));
  };
  EXPECT_EQ(background(0, 1), list.palette().color(QPalette::Active, QPalette::Highlight));  // selected
  EXPECT_EQ(background(1, 1), QColor(255, 255, 0));                                          // the column's background
  EXPECT_EQ(background(2, 1), QColor(255, 0, 255));  // the cell's over the column's
  EXPECT_EQ(background(1, 2), list.palette().color(QPalette::Base));
  list.m_header.m_fHeightScale = 1.5f;
  list.m_header.m_nFontHeight = 16;
  list.m_header.viewport()->update();
  EXPECT_TRUE(QTest::qWaitFor([&] { return list.m_header.height() == list.m_header.sizeHint().height(); }, 5000));
  testsupport::SaveScreenshot(&list, "report_list");
}

}  // namespace
