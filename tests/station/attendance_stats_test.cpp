// The student attendance statistics on a real database file: the counted range, who is counted and how often,
// the rows' places and cells, the day texts, the export, and opening from the handover history window.
#include <gtest/gtest.h>

#include <QDateTimeEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <map>

#include "core/ui/ListCtrlCl.h"
#include "core/TovraneApp.h"
#include "platform/clock.h"
#include "platform/ui/filedlg.h"
#include "station/ui/DlgCQinCountNew.h"
#include "station/ui/TovraneView.h"
#include "tests/platform/ado_fixture.h"
#include "tests/platform/xls_readback.h"
#include "tests/testmain/screenshot.h"

namespace {

using Dlg = CDlgCQinCountNew;

// Each test builds a fresh database, fills it through small insert helpers, opens the statistics
// dialog and presses its buttons with real mouse clicks, then compares the list's cells with the
// expected text. Children hang on grades and classes, parents on children, and handovers on
// parents, so a child's count is reached through its parents' handovers. The clock is held on one
// day, which fixes the dialog's starting range. Tests insert rows first, then call Open, then
// Count, since the list is empty until the first count.
class AttendanceStats : public AdoTest {
 protected:
  void SetUp() override {
    platform::SetClockForTests(QDateTime(QDate(2024, 3, 31), QTime(10, 0, 0)));  // the last day of a month
    MakeDatabase();
    theApp.m_adoConn = std::make_unique<ADOConn>();
    for (const auto& [code, name] : {std::pair{"01", "小班"}, {"02", "中班"}})
      Run("insert into Grade (gradecode, GradeName) values (?, ?)", {code, QString::fromUtf8(name)});
    for (const auto& [code, grade] : {std::pair{"0101", "01"}, {"0201", "02"}})
      Run("insert into Class (Classcode, ClassName, Gradecode) values (?, ?, ?)", {code, "一班", grade});
  }
  void TearDown() override {
    // Deleting null is harmless, so tests that never call Open need no check. The dialog and the
    // view go before the connection is dropped and the clock is released.
    delete dlg.data();
    view.reset();
    theApp.m_adoConn.reset();
    platform::SetClockForTests({});
  }

  // A failed assertion here leaves only this helper: the test is marked as failed but runs on, so
  // later mismatches may stem from a failed insert.
  void Run(const char* statement, const AdoValues& values) {
    ASSERT_TRUE(theApp.m_adoConn->RunSql(QString::fromUtf8(statement), values)) << statement;
  }
  void Child(const QString& no, const QString& name, const char* grade = "01", const char* cls = "0101") {
    Run("insert into Tab_StudentInfo (UserID, StuNo, StuName, Gradecode, Classcode) values (?, ?, ?, ?, ?)",
        {no, no, name, grade, cls});
  }
  // The card number is "02" plus the user, so U1 gets 02U1, the same number Handover writes when
  // no card is given.
  void Parent(const QString& user, const QString& child) {
    Run("insert into Tab_FamilyInfo (UserID, ElecLabelNo, fName, StuNo) values (?, ?, ?, ?)",
        {user, "02" + user, user, child});
  }
  // The time is stored exactly as written, padded or not. Type "2" marks the parents' rows here;
  // the one row with type "1" stands for staff attendance.
  void Handover(const QString& user, const char* time, const char* card = nullptr, const char* type = "2") {
    Run("insert into Tab_HistoryInfo (HistoryNo, ElecLabelNo, UserID, SwingCardTime, IdCardType) values (?, ?, ?, ?, "
        "?)",
        {"n", card ? QString::fromUtf8(card) : "02" + user, user, time, type});
  }

  void Open() {
    dlg = Dlg::Open(nullptr);
    ASSERT_TRUE(dlg);
  }
  QDateTimeEdit* Picker(int id) const { return dlg->DlgItem<QDateTimeEdit>(id); }
  void Count() { QTest::mouseClick(dlg->DlgItem<QPushButton>(Dlg::IDC_COUNT), Qt::LeftButton); }
  // Each listed child's number with its name and count, and every row's cells in list order.
  std::map<QString, QString> Counted() const {
    // Keyed by the child's number, so a child listed twice would collapse into one entry. Tests
    // that care about duplicates check the row count as well.
    std::map<QString, QString> counts;
    for (int r = 0; r < dlg->List().GetItemCount(); ++r)
      counts[dlg->List().GetItemText(r, 1)] = dlg->List().GetItemText(r, 2) + ":" + dlg->List().GetItemText(r, 5);
    return counts;
  }
  QStringList Row(int r) const {
    QStringList cells;
    for (int c = 0; c < dlg->List().GetColumnCount(); ++c) cells << dlg->List().GetItemText(r, c);
    return cells;
  }

  // Becomes null if the dialog is destroyed earlier, so TearDown cannot delete it twice.
  QPointer<Dlg> dlg;
  std::unique_ptr<CTovraneView> view;
};

TEST_F(AttendanceStats, OpensWithItsColumnsLookAndTodaysRange) {
  Open();
  EXPECT_EQ(dlg->GetWindowText(), "学生出勤统计");
  const CListCtrlCl& list = dlg->List();
  const QStringList captions = {"序号", "学号", "姓名", "年级", "班级", "出勤次数", "起始时间", "结束时间"};
  ASSERT_EQ(list.GetColumnCount(), captions.size());
  for (int c = 0; c < captions.size(); ++c) EXPECT_EQ(list.GetColumnCaption(c), captions[c]);
  EXPECT_EQ(list.m_header.m_crText, 0x64C8FFu);
  EXPECT_EQ(list.m_header.GradientColorAt(0), QColor(100, 255, 100));
  EXPECT_EQ(list.m_header.m_nFontHeight, 16);
  EXPECT_FLOAT_EQ(list.m_header.m_fHeightScale, 1.5f);
  EXPECT_EQ(list.m_nRowFontHeight, 12);
  EXPECT_EQ(Picker(Dlg::IDC_START)->date(), QDate(2024, 3, 31));
  EXPECT_EQ(Picker(Dlg::IDC_END)->date(), QDate(2024, 3, 31));
  // Today from 00:00 to 00:00 of the next day, which is in the next month.
  EXPECT_EQ(dlg->RangeFrom(), QDateTime(QDate(2024, 3, 31), QTime(0, 0)));
  EXPECT_EQ(dlg->RangeTo(), QDateTime(QDate(2024, 4, 1), QTime(0, 0)));
  EXPECT_EQ(list.GetItemCount(), 0);
  EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(AttendanceStats, CountsEachChildsHandoversOfTheRangeOverAllItsParents) {
  Child("S1", "王小明");
  Child("S2", " 李小红 ");  // shown trimmed
  Child("S3", "张三", "02", "0201");
  Child("S9", "无班级", "09", "0901");  // no grade or class row: never listed
  for (const auto& [user, child] : {std::pair{"U1", "S1"}, {"U2", "S1"}, {"U3", "S2"}, {"U4", "S3"}, {"U9", "S9"}})
    Parent(user, child);
  Handover("U1", "2024-3-31 8:5:9");      // a drop-off, unpadded
  Handover("U1", "2024-3-31 17:0:0");     // and the pick-up of the same day
  // Padded and unpadded times are mixed on purpose: as plain text this one sorts before "2024-3-31
  // 0:0:0", so comparing the texts would drop it from the range.
  Handover("U2", "2024-03-31 09:00:00");  // the other parent
  Handover("U3", "2024-3-31 23:59:59");
  Handover("U3", "2024-4-1 0:0:0");  // 00:00 of the day after the end day still counts
  Handover("U3", "2024-4-1 0:0:1");
  Handover("U4", "2024-3-31 12:0:0", "来自网络");  // a pick-up through the platform
  Handover("U4", "2024-3-30 23:59:59");
  // U1 is a counted parent and the time is in range, so S1 would show 4 if this row were taken in.
  Handover("U1", "2024-3-31 8:0:0", "01202403310001", "1");  // a staff attendance row
  Handover("U9", "2024-3-31 8:0:0");
  Open();
  Count();
  // S1 has two handovers by U1 and one by U2, making 3. S2 has 23:59:59 and the closing midnight,
  // making 2, as one second later is out. S3 keeps only its noon row, as the other falls on the
  // day before.
  EXPECT_EQ(Counted(), (std::map<QString, QString>{{"S1", "王小明:3"}, {"S2", "李小红:2"}, {"S3", "张三:1"}}));
  ASSERT_EQ(dlg->List().GetItemCount(), 3);
  // Both classes are called 一班, so the grade column is what tells the rows of S1 and S3 apart
  // here.
  EXPECT_EQ(Row(0), (QStringList{"0", "S1", "王小明", "小班", "一班", "3", "2024- 3-31", "2024- 3-31"}));
  EXPECT_EQ(Row(2), (QStringList{"2", "S3", "张三", "中班", "一班", "1", "2024- 3-31", "2024- 3-31"}));
  // Counting again lists the same rows once.
  Count();
  EXPECT_EQ(dlg->List().GetItemCount(), 3);
  EXPECT_TRUE(boxes.texts().isEmpty());
  QCoreApplication::processEvents();  // the list shows new rows at the next turn of the event loop
  testsupport::SaveScreenshot(dlg, "dialog_376_attendance_stats");
}

TEST_F(AttendanceStats, ChosenDaysSetTheRangeAndTheDayTexts) {
  Child("S1", "王小明");
  Parent("U1", "S1");
  Handover("U1", "2024-3-1 0:0:0");
  Handover("U1", "2024-3-15 8:0:0");
  Handover("U1", "2024-4-2 0:0:0");  // 00:00 of the day after the chosen end day
  Handover("U1", "2024-4-2 0:0:1");
  Open();
  Picker(Dlg::IDC_START)->setDate(QDate(2024, 3, 1));
  EXPECT_EQ(Picker(Dlg::IDC_START)->text(), "2024-03-01");
  EXPECT_EQ(dlg->RangeFrom(), QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
  Count();
  // The end is still March 31, so the range closes at 00:00 on April 1 and takes in only the rows
  // of March 1 and 15. The chosen start day is written with zeros, the untouched end day with
  // spaces.
  EXPECT_EQ(Row(0), (QStringList{"0", "S1", "王小明", "小班", "一班", "2", "2024-03-01", "2024- 3-31"}));
  Picker(Dlg::IDC_END)->setDate(QDate(2024, 4, 1));
  EXPECT_EQ(dlg->RangeTo(), QDateTime(QDate(2024, 4, 2), QTime(0, 0)));
  Count();
  // Moving the end to April 1 closes the range at 00:00 on April 2, which adds exactly one row: 2
  // becomes 3. The end day keeps its space padding even when chosen.
  EXPECT_EQ(Row(0), (QStringList{"0", "S1", "王小明", "小班", "一班", "3", "2024-03-01", "2024- 4- 1"}));
  // Across the end of a year.
  Picker(Dlg::IDC_END)->setDate(QDate(2024, 12, 31));
  EXPECT_EQ(dlg->RangeTo(), QDateTime(QDate(2025, 1, 1), QTime(0, 0)));
}

TEST_F(AttendanceStats, TwelveRowsStandInTheTextOrderOfTheirNumbersEachWithItsOwnCells) {
  std::map<QString, QString> expected;
  for (int k = 1; k <= 12; ++k) {
    const QString no = QStringLiteral("S%1").arg(k, 2, 10, QChar(u'0'));
    Child(no, QStringLiteral("孩子%1").arg(k));
    Parent("U" + no, no);
    // Child k gets k handovers at the same moment. Equal times must each count, and the differing
    // totals reveal a row that carries another child's cells.
    for (int h = 0; h < k; ++h) Handover("U" + no, "2024-3-31 8:0:0");
    expected[no] = QStringLiteral("孩子%1:%2").arg(k).arg(k);
  }
  Open();
  Count();
  EXPECT_EQ(Counted(), expected);
  QStringList numbers;
  for (int r = 0; r < dlg->List().GetItemCount(); ++r) numbers << dlg->List().GetItemText(r, 0);
  // Row numbers start at 0 and sort as text, so 10 and 11 stand between 1 and 2.
  EXPECT_EQ(numbers, (QStringList{"0", "1", "10", "11", "2", "3", "4", "5", "6", "7", "8", "9"}));
}

TEST_F(AttendanceStats, FailedCountShowsTheDatabasesReasonAndKeepsTheRows) {
  Child("S1", "王小明");
  Parent("U1", "S1");
  Handover("U1", "2024-3-31 8:0:0");
  Open();
  Count();
  // There must be a row before the failure, or the last check could not show that rows are kept.
  ASSERT_EQ(dlg->List().GetItemCount(), 1);
  // Without this table the next count's query fails, and the message has to name it.
  Run("drop table Grade", {});
  Count();
  ASSERT_EQ(boxes.texts().size(), 1);
  EXPECT_TRUE(boxes.texts().front().contains("Grade")) << boxes.texts().front().toStdString();
  EXPECT_EQ(dlg->List().GetItemCount(), 1);
}

TEST_F(AttendanceStats, ExportsTheListAsItsWorkbook) {
  Child("S1", "王小明");
  Parent("U1", "S1");
  Handover("U1", "2024-3-31 8:0:0");
  Open();
  Count();
  const QString path = dir.file("stats.xls");
  // The answerer holds a reference to the local path, so it is removed right after the click,
  // before the path goes out of scope.
  platform::InstallFileDialogAnswerer([&](const platform::FileDialogRequest&) { return path; });
  QTest::mouseClick(dlg->DlgItem<QPushButton>(Dlg::IDC_EXPORT), Qt::LeftButton);
  platform::InstallFileDialogAnswerer(nullptr);
  EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("导出文件保存于%1!").arg(path)});
  const xlstest::Readback book = xlstest::ReadXls(path);
  ASSERT_TRUE(book.ok) << book.error.toStdString();
  EXPECT_EQ(book.sheets, QStringList{"出勤统计报表"});
  // One caption row and one row for the single child.
  ASSERT_EQ(book.rows, 2);
  EXPECT_EQ(book.cells[0][5].text, "出勤次数");
  EXPECT_EQ(book.cells[1][2].text, "王小明");
}

TEST_F(AttendanceStats, HistoryWindowOpensANewDialogOnEachClickThatGoesWhenClosed) {
  view = std::make_unique<CTovraneView>();
  ASSERT_TRUE(view->Create());
  view->show();
  for (int i = 0; i < 2; ++i) QTest::mouseClick(view->DlgItem<QPushButton>(CTovraneView::IDC_STATS), Qt::LeftButton);
  // These dialogs are children of the view and the fixture's own pointer stays null, so the one
  // left open is destroyed with the view in TearDown.
  const QList<Dlg*> dialogs = view->findChildren<Dlg*>();
  ASSERT_EQ(dialogs.size(), 2);
  for (Dlg* d : dialogs) {
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->GetWindowText(), "学生出勤统计");
  }
  QPointer<Dlg> first = dialogs.front();
  first->close();
  // Closing does not have to destroy the dialog at once, so the event loop runs until the pointer
  // turns null, for at most five seconds.
  EXPECT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, 5000));
  EXPECT_EQ(view->findChildren<Dlg*>().size(), 1);
}

}  // namespace
