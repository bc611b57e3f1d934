/*
 * Writes tables to .xls files in scratch folders and reads them back through ReadXls, comparing
 * sheet names, sizes and cell texts. Tables hand out their cells through a function of row and
 * column, so even a full sheet needs no stored data. Row 0 of the file holds the captions, so data
 * row r is read back as row r + 1. Refused tables and unwritable paths are checked through the
 * status and message of the result.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "platform/xls/workbook.h"
#include "tests/platform/xls_readback.h"
#include "tests/testmain/testsupport.h"

using namespace platform::xls;

namespace {

Table MakeTable(const QString& name, const QStringList& captions, const std::vector<QStringList>& rows) {
  // The lambda copies `rows`, because the Table may outlive the argument, which is a temporary in
  // several tests.
  return Table{name, captions, int(rows.size()), [rows](int r, int c) { return rows[r][c]; }};
}

TEST(XlsWorkbook, TextCellsReadBackUnchanged) {
  testsupport::ScratchFolder dir;
  const std::vector<QStringList> rows = {
      {"1", "O'Brien", "王小明"}, {"2", "=1+1", "'前导撇号"},
      {"3", "007", "2024-3-5"},   {"4", "", "𠀀 outside the basic plane"},
      {"5", "1e5", "  padded  "},
  };
  ASSERT_TRUE(WriteWorkbook(dir.file("a.xls"), MakeTable("学生报表", {"序号", "学号", "姓名"}, rows)).ok());

  const xlstest::Readback book = xlstest::ReadXls(dir.file("a.xls"));
  ASSERT_TRUE(book.ok) << book.error.toStdString();
  EXPECT_EQ(book.sheets, QStringList{"学生报表"});
  ASSERT_EQ(book.rows, 6);
  ASSERT_EQ(book.columns, 3);
  const QStringList captions = {"序号", "学号", "姓名"};
  for (int c = 0; c < 3; ++c) EXPECT_EQ(book.cells[0][c].text, captions[c]);
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 3; ++c) {
      // This also covers the empty string in row "4": it must come back as a text cell and not as
      // an empty one.
      EXPECT_EQ(book.cells[r + 1][c].type, 1) << r << "," << c;  // text, never a number or formula
      EXPECT_EQ(book.cells[r + 1][c].text, rows[r][c]) << r << "," << c;
    }
  }
}

// Long texts and many of them make the shared string table spill over several CONTINUE records, with strings
// cut at record ends; every text must come back whole.
TEST(XlsWorkbook, LongStringTableSurvivesContinueRecords) {
  testsupport::ScratchFolder dir;
  std::vector<QStringList> rows;
  // The lengths run from 0 to 96 characters and repeat, so string ends fall at many different
  // offsets in the records.
  for (int i = 0; i < 3000; ++i) rows.push_back({QString::number(i), QString("名字%1").arg(i), QString(i % 97, u'长')});
  rows.push_back({"x", QString(10000, u'a'), QString(kMaxCellChars, u'中')});
  ASSERT_TRUE(WriteWorkbook(dir.file("b.xls"), MakeTable("T", {"a", "b", "c"}, rows)).ok());

  // ReadXls returns 1000 rows by default, fewer than the 3002 written here, and the loop below
  // would index past them.
  const xlstest::Readback book = xlstest::ReadXls(dir.file("b.xls"), 5000);
  ASSERT_TRUE(book.ok) << book.error.toStdString();
  ASSERT_EQ(book.rows, int(rows.size()) + 1);
  for (size_t r = 0; r < rows.size(); ++r) {
    for (int c = 0; c < 3; ++c) ASSERT_EQ(book.cells[r + 1][c].text, rows[r][c]) << r << "," << c;
  }
}

// A full sheet of several columns needs more FAT sectors than the file header can list.
TEST(XlsWorkbook, FullSheetReadsBack) {
  testsupport::ScratchFolder dir;
  // One row is left for the captions, so the sheet is exactly full.
  const int rows = kMaxSheetRows - 1;
  Table table{"Full", {"a", "b", "c", "d", "e", "f", "g", "h"}, rows, [](int r, int c) {
                return c == 0 ? QString::number(r) : QStringLiteral("x");
              }};
  QByteArray bytes;
  ASSERT_TRUE(BuildWorkbook(table, bytes).ok());
  // The file header lists 109 FAT sectors, each holding 128 entries for sectors of 512 bytes,
  // which covers 7,143,424 bytes. A smaller file would not reach the case this test is for.
  ASSERT_GT(bytes.size(), 109 * 128 * 512);
  ASSERT_TRUE(WriteWorkbook(dir.file("c.xls"), table).ok());

  // Two rows are enough: the row and column counts still describe the whole sheet.
  const xlstest::Readback book = xlstest::ReadXls(dir.file("c.xls"), 2);
  ASSERT_TRUE(book.ok) << book.error.toStdString();
  EXPECT_EQ(book.rows, kMaxSheetRows);
  EXPECT_EQ(book.columns, 8);
  EXPECT_EQ(book.cells[1][0].text, "0");
}

TEST(XlsWorkbook, TooBigTablesGiveAClearErrorAndLeaveTheOldFile) {
  testsupport::ScratchFolder dir;
  dir.write("old.xls", "old");
  // The first table has one row too many once the captions are added. In the third only the cell
  // at r = 1, c = 1 is too long, and the message calls it row 3, column 2: it counts from one and
  // includes the caption row.
  struct Case {
    Table table;
    Status status;
    QString inMessage;
  } cases[] = {
      {Table{"T", {"a"}, kMaxSheetRows, [](int, int) { return QString(); }}, Status::TooManyRows, "65535"},
      {Table{"T", QStringList(kMaxColumns + 1, "c"), 1, [](int, int) { return QString(); }}, Status::TooManyColumns,
       "256"},
      {Table{"T", {"a", "b"}, 2, [](int r, int c) { return QString(r && c ? kMaxCellChars + 1 : 1, u'x'); }},
       Status::CellTooLong, "第3行第2列"},
  };
  for (const Case& c : cases) {
    const Result result = WriteWorkbook(dir.file("old.xls"), c.table);
    EXPECT_EQ(result.status, c.status);
    EXPECT_TRUE(result.message.contains(c.inMessage)) << result.message.toStdString();
    EXPECT_EQ(dir.read("old.xls"), "old");
  }
}

TEST(XlsWorkbook, ReplacesAnExistingFile) {
  testsupport::ScratchFolder dir;
  // The old content is long, so bytes left behind by writing over it in place would remain after
  // the new workbook.
  dir.write("d.xls", QByteArray(100000, 'z'));
  ASSERT_TRUE(WriteWorkbook(dir.file("d.xls"), MakeTable("T", {"a"}, {{"b"}})).ok());
  const xlstest::Readback book = xlstest::ReadXls(dir.file("d.xls"));
  ASSERT_TRUE(book.ok) << book.error.toStdString();
  EXPECT_EQ(book.cells[1][0].text, "b");
}

TEST(XlsWorkbook, UnwritablePathIsReported) {
  const Result result = WriteWorkbook("/nonexistent-folder/x.xls", MakeTable("T", {"a"}, {{"b"}}));
  EXPECT_EQ(result.status, Status::CannotWrite);
  EXPECT_TRUE(result.message.contains("/nonexistent-folder/x.xls"));
}

TEST(XlsWorkbook, SheetNamesAreMadeFit) {
  // Forbidden characters become underscores, apostrophes at the ends are dropped, and an empty
  // result becomes "Sheet1". The limit is 31 UTF-16 units: 30 letters plus a surrogate pair make
  // 32, so the whole pair goes and 30 remain.
  const struct {
    QString wanted, expected;
  } cases[] = {
      {"学生报表", "学生报表"},
      {"a[b]c:d*e?f/g\\h", "a_b_c_d_e_f_g_h"},
      {"'quoted'", "quoted"},
      {"", "Sheet1"},
      {"''", "Sheet1"},
      {QString(40, u'x'), QString(31, u'x')},
      {QString(30, u'x') + QString::fromUcs4(U"\U00020000"), QString(30, u'x')},  // no half surrogate pair
  };
  for (const auto& c : cases) EXPECT_EQ(SheetName(c.wanted), c.expected) << c.wanted.toStdString();
}

TEST(XlsWorkbook, SheetNameReadsBackAfterFitting) {
  testsupport::ScratchFolder dir;
  ASSERT_TRUE(WriteWorkbook(dir.file("e.xls"), MakeTable("报表:2024/3", {"a"}, {{"b"}})).ok());
  const xlstest::Readback book = xlstest::ReadXls(dir.file("e.xls"));
  ASSERT_TRUE(book.ok) << book.error.toStdString();
  EXPECT_EQ(book.sheets, QStringList{"报表_2024_3"});
}

}  // namespace
