#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDir>
#include <QFileInfo>
#include <csignal>

#include "core/ui/ListCtrlCl.h"
#include "core/ui/ListToExcel.h"
#include "platform/clock.h"
#include "platform/ui/filedlg.h"
#include "platform/xls/workbook.h"
#include "tests/platform/xls_readback.h"
#include "tests/testmain/testsupport.h"

namespace {

// A list, a scratch folder, recorded boxes and a save dialog that answers `answer` (empty: cancel).
class Export : public ::testing::Test {
 protected:
  // The fixed time makes the proposed file name predictable: 2024-03-05 08:09:10 gives
  // 20240305080910.xls.
  void SetUp() override {
    platform::SetClockForTests(QDateTime(QDate(2024, 3, 5), QTime(8, 9, 10)));
    platform::InstallFileDialogAnswerer([this](const platform::FileDialogRequest& r) {
      requests.push_back(r);
      return answer;
    });
    answer = dir.file("out.xls");
  }
  // The answerer holds a pointer to this fixture, so it must be removed before the fixture goes;
  // the real clock comes back for later tests.
  void TearDown() override {
    platform::InstallFileDialogAnswerer(nullptr);
    platform::SetClockForTests(QDateTime());
  }
  // A row's first cell creates the item and the others are set on it, so each row needs at least
  // one cell.
  void Fill(const QStringList& captions, const std::vector<QStringList>& rows) {
    for (int c = 0; c < captions.size(); ++c) list.AddColumn(c, captions[c], 80);
    for (size_t r = 0; r < rows.size(); ++r) {
      list.InsertItem(int(r), rows[r][0]);
      for (int c = 1; c < rows[r].size(); ++c) list.SetItemText(int(r), c, rows[r][c]);
    }
  }
  void Run(const QString& title = QStringLiteral("学生报表")) { CListToExcel().ExportListAsWorkbook(list, title); }
  QString Saved(const QString& path) const { return QStringLiteral("导出文件保存于%1!").arg(path); }

  testsupport::ScratchFolder dir;
  testsupport::BoxRecorder boxes;
  CListCtrlCl list;
  std::vector<platform::FileDialogRequest> requests;
  QString answer;
};

// Values that a spreadsheet or a query could alter: quotes, a formula, leading zeros, an empty
// cell and an inner space. All must come back as they are.
const std::vector<QStringList> kStudents = {
    {"0", "2024001", "王小明"}, {"1", "O'Brien", "=1+1"}, {"2", "007", "'撇号"}, {"3", "", "李 四"}};

TEST_F(Export, ListReadsBackAsOneTextSheet) {
  Fill({"序号", "学号", "姓名"}, kStudents);
  Run();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(requests[0].save);
  EXPECT_EQ(requests[0].defaultName, "20240305080910.xls");
  EXPECT_EQ(requests[0].title, "导出");
  EXPECT_EQ(requests[0].defaultExt, "xls");
  EXPECT_TRUE(requests[0].filter.startsWith("Excel文件(*.xls)|*.xls|"));
  EXPECT_EQ(boxes.texts(), QStringList{Saved(answer)});

  const xlstest::Readback book = xlstest::ReadXls(answer);
  ASSERT_TRUE(book.ok) << book.error.toStdString();
  EXPECT_EQ(book.sheets, QStringList{"学生报表"});
  // One caption row and four students.
  ASSERT_EQ(book.rows, 5);
  ASSERT_EQ(book.columns, 3);
  const QStringList captions = {"序号", "学号", "姓名"};
  for (int c = 0; c < 3; ++c) EXPECT_EQ(book.cells[0][c].text, captions[c]);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 3; ++c) {
      // The caption row shifts the data by one: "=1+1" in kStudents[1][2] is read from
      // cells[2][2]. The empty number in the last row must have the same type as the rest.
      EXPECT_EQ(book.cells[r + 1][c].type, 1);
      EXPECT_EQ(book.cells[r + 1][c].text, kStudents[r][c]);
    }
  }
}

// Columns without rows count as empty, and the export ends before the save dialog.
TEST_F(Export, EmptyListAsksAndShowsNothing) {
  Fill({"序号", "学号"}, {});
  Run();
  EXPECT_TRUE(requests.empty());
  EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(Export, CancelWritesAndShowsNothing) {
  Fill({"序号"}, {{"0"}});
  answer.clear();
  Run();
  // The dialog was asked once, so it is the cancel that stops the export.
  EXPECT_EQ(requests.size(), 1u);
  EXPECT_TRUE(boxes.texts().isEmpty());
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(Export, ExistingFileIsReplaced) {
  dir.write("out.xls", "not a workbook");
  Fill({"序号", "学号", "姓名"}, kStudents);
  Run();
  EXPECT_EQ(boxes.texts(), QStringList{Saved(answer)});
  const xlstest::Readback book = xlstest::ReadXls(answer);
  ASSERT_TRUE(book.ok) << book.error.toStdString();
  EXPECT_EQ(book.rows, 5);
}

TEST_F(Export, PathThatCannotBeReplacedIsReported) {
  // The inner folder keeps taken.xls from being empty, so it cannot simply be removed as an empty
  // folder either.
  ASSERT_TRUE(QDir(dir.path()).mkpath("taken.xls/inside"));  // a folder stands where the file should go
  answer = dir.file("taken.xls");
  Fill({"序号"}, {{"0"}});
  Run();
  EXPECT_EQ(boxes.texts(), QStringList{"覆盖文件时出错！"});
  EXPECT_TRUE(QFileInfo(answer).isDir());
}

// The new workbook cannot be written whole (the process may write no file longer than a few bytes): the old
// file stays byte for byte, and the operator is told.
TEST_F(Export, FailedWriteLeavesTheOldFileAsItWas) {
  dir.write("out.xls", "the operator's own workbook");
  Fill({"序号", "学号", "姓名"}, kStudents);
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  // By default SIGXFSZ ends the process; ignored, it lets the oversized write fail with an error
  // the exporter can handle.
  const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = before;
  // Only the soft limit drops. The hard limit stays, so the process may raise the soft one again
  // afterwards.
  small.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  Run();
  // Restored before the checks, whose own output may go to a file and would hit the limit.
  setrlimit(RLIMIT_FSIZE, &before);
  signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(boxes.texts(), QStringList{"覆盖文件时出错！"});
  EXPECT_EQ(dir.read("out.xls"), "the operator's own workbook");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.xls"});  // no temporary file left
}

TEST_F(Export, MissingFoldersAreCreated) {
  answer = dir.file("a/b/out.xls");
  Fill({"序号"}, {{"0"}});
  Run();
  EXPECT_EQ(boxes.texts(), QStringList{Saved(answer)});
  EXPECT_TRUE(xlstest::ReadXls(answer).ok);
}

TEST_F(Export, ListLongerThanASheetGivesAClearMessageAndNoFile) {
  dir.write("out.xls", "old");
  list.AddColumn(0, "序号", 80);
  // The captions take one row of the sheet: of 65536 rows, 65535 remain for the list. This list
  // has as many rows as a whole sheet, one too many.
  for (int i = 0; i < platform::xls::kMaxSheetRows; ++i) list.InsertItem(i, QString::number(i));
  Run();
  // The length is checked before a path is asked for, so the old file is never touched.
  EXPECT_TRUE(requests.empty());
  ASSERT_EQ(boxes.texts().size(), 1);
  EXPECT_TRUE(boxes.texts()[0].contains("65536")) << boxes.texts()[0].toStdString();
  EXPECT_TRUE(boxes.texts()[0].contains("65535"));
  EXPECT_EQ(dir.read("out.xls"), "old");
}

}  // namespace
