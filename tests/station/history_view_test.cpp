/*
 * Drives the handover history window as an operator and the handover dialog would, through clicks,
 * picks and a refresh message, and compares the times it lists with the rows the fixture stored.
 * Opening the window lists nothing, so a test opens it, sets its conditions, clicks query or sends
 * a refresh, and then reads the list, the boxes or the table. The expected counts come from one
 * stored set: seven handovers, four of them on the fixture's today, 2024-3-5, and one staff
 * attendance that reuses a handover number. Answers to boxes, file dialogs and print dialogs are
 * global hooks, which a test that installs its own clears again.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include "platform/ui/filedlg.h"
#include "station/ui/DlgSafeConnect.h"
#include "tests/platform/xls_readback.h"
#include "tests/station/history_fixture.h"
#include "tests/testmain/screenshot.h"

namespace {

TEST_F(HistoryTest, OpensEmptyWithTodayAndEveryControl) {
  Open();
  EXPECT_EQ(view->List().GetItemCount(), 0);
  EXPECT_EQ(view->DlgItem<QDateTimeEdit>(CTovraneView::IDC_DATE)->date(), QDate(2024, 3, 5));
  // The day is unpadded like the stored times, such as "2024-3-5 8:5:9", while the control itself
  // shows "2024-03-04" style text.
  EXPECT_EQ(view->DateText(), "2024-3-5");
  const QStringList captions = {"序号", "交接流水号", "ID卡编号", "学生学号", "学生姓名",
                                "年级", "班级",       "家长姓名", "家长称呼", "交接时间"};
  ASSERT_EQ(view->List().GetColumnCount(), captions.size());
  for (int c = 0; c < captions.size(); ++c) EXPECT_EQ(view->List().GetColumnCaption(c), captions[c]);
  // Placed by the client size: the buttons count from the right edge, the list fills the rest.
  EXPECT_EQ(view->GetDlgItemRect(CTovraneView::IDC_STATS), QRect(600, 40, 80, 25));
  // The list is 1200 wide, so this button starts 200 left of the right edge and IDC_STATS 600 left
  // of it. The list's lower end is 80 + 570 = 650.
  EXPECT_EQ(view->GetDlgItemRect(CTovraneView::IDC_EXPORT), QRect(1000, 40, 80, 25));
  EXPECT_EQ(view->GetDlgItemRect(CTovraneView::IDC_LIST), QRect(0, 80, 1200, 570));
  EXPECT_EQ(view->GetDlgItemText(CTovraneView::IDC_START), "开始交接");
  EXPECT_TRUE(view->DlgItem<QPushButton>(CTovraneView::IDC_DELETE)->isEnabled());
  // "ALL" comes first whatever the names sort to ("AAA" sorts before it).
  EXPECT_EQ(Entries(CTovraneView::IDC_GRADE), (QStringList{"ALL", "AAA", "中班", "小班"}));
  // A fresh window offers "ALL" here, but picking the grade "ALL" later leaves this box empty, as
  // ClassFilterEntries checks.
  EXPECT_EQ(Entries(CTovraneView::IDC_CLASS), QStringList{"ALL"});
  EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(HistoryTest, DeleteStaysDisabledWithoutTheRight) {
  theApp.m_bCanDelete = FALSE;
  Open();
  theApp.m_bCanDelete = TRUE;  // read only when the window opens
  EXPECT_FALSE(view->DlgItem<QPushButton>(CTovraneView::IDC_DELETE)->isEnabled());
}

TEST_F(HistoryTest, QueryListsTodaysHandoversOnlyNumberedAndTrimmed) {
  Open();
  // The expected order is neither by clock, which would put 9:0:0 second, nor by text, which would
  // put 16:30:0 first. Comparing whole lists pins it.
  Click(CTovraneView::IDC_QUERY);
  // The staff attendance of the same number and the other days are not listed.
  ASSERT_EQ(Listed(), (QStringList{"2024-3-5 8:5:9", "2024-3-5 16:30:0", "2024-3-5 17:0:0", "2024-3-5 9:0:0"}));
  const CListCtrlCl& list = view->List();
  const QStringList first = {"0",    "20240305000001", kCard1,   "S1",   "王小明",
                             "小班", "一班",           "王爸爸", "爸爸", "2024-3-5 8:5:9"};
  for (int c = 0; c < first.size(); ++c) EXPECT_EQ(list.GetItemText(0, c), first[c]) << c;
  // The first column is the row's index from 0, not a stored number.
  for (int r = 0; r < list.GetItemCount(); ++r) EXPECT_EQ(list.GetItemText(r, 0), QString::number(r));
  // The 17:0:0 handover has this text where the others have a card number. It is also the one a
  // "device" refresh leaves out.
  EXPECT_EQ(list.GetItemText(2, 2), "来自网络");
}

// One query per case. The two text conditions are typed in every case, so no condition is an empty
// string there, while a null grade or class leaves its box untouched.
struct FilterCase {
  // Becomes part of the gtest name, so it must be unique in the suite and free of spaces and
  // punctuation.
  const char* name;
  QDate day;  // null: today, as the window opens
  const char* stuNo;
  const char* stuName;
  const char* grade;  // null: "ALL"
  const char* cls;
  QStringList listed;
};

class HistoryFilters : public HistoryTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(HistoryFilters, SelectTheHandoversOfTheConditions) {
  const FilterCase& f = GetParam();
  Open();
  if (f.day.isValid()) PickDate(f.day);
  Type(CTovraneView::IDC_STUNO, QString::fromUtf8(f.stuNo));
  Type(CTovraneView::IDC_STUNAME, QString::fromUtf8(f.stuName));
  // The grade has to be picked before the class: until then the class box holds only "ALL", and
  // "一班" could not be found in it.
  if (f.grade) Pick(CTovraneView::IDC_GRADE, QString::fromUtf8(f.grade));
  if (f.cls) Pick(CTovraneView::IDC_CLASS, QString::fromUtf8(f.cls));
  Click(CTovraneView::IDC_QUERY);
  EXPECT_EQ(Listed(), f.listed);
  // A query that finds nothing is silent too, so the cases with an empty list expect no box
  // either.
  EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join('|').toStdString();
}

const QString k0805 = "2024-3-5 8:5:9", k1630 = "2024-3-5 16:30:0", k1700 = "2024-3-5 17:0:0", k0900 = "2024-3-5 9:0:0";

// The conditions narrow together: 李小红's two handovers are in "二班", so her name with "一班" finds
// none. Names match whole, so "王小" does not find 王小明. The October and September days differ in
// text order, since "2024-10-1" sorts before "2024-9-1".
INSTANTIATE_TEST_SUITE_P(
    History, HistoryFilters,
    ::testing::Values(FilterCase{"StudentNumber", {}, "S1", "", nullptr, nullptr, {k0805}},
                      FilterCase{"StudentName", {}, "", "李小红", nullptr, nullptr, {k1630, k0900}},
                      FilterCase{"PartOfANameFindsNothing", {}, "", "王小", nullptr, nullptr, {}},
                      FilterCase{"Grade", {}, "", "", "小班", nullptr, {k0805, k1630, k0900}},
                      FilterCase{"GradeWithoutClasses", {}, "", "", "AAA", nullptr, {}},
                      FilterCase{"GradeAllAgain", {}, "", "", "ALL", nullptr, {k0805, k1630, k1700, k0900}},
                      // "一班" exists in both grades: the class of the chosen grade is meant.
                      FilterCase{"ClassOfTheFirstGrade", {}, "", "", "小班", "一班", {k0805}},
                      FilterCase{"ClassOfTheSecondGrade", {}, "", "", "中班", "一班", {k1700}},
                      FilterCase{"GradeAndName", {}, "", "李小红", "小班", nullptr, {k1630, k0900}},
                      FilterCase{"GradeClassAndNumber", {}, "S2", "", "小班", "二班", {k1630, k0900}},
                      FilterCase{"NameOfAnotherClass", {}, "", "李小红", "小班", "一班", {}},
                      FilterCase{"PreviousDay", QDate(2024, 3, 4), "", "", nullptr, nullptr, {"2024-3-4 8:0:0"}},
                      // Unpadded days that misorder as text: each selects its own calendar day.
                      FilterCase{"OctoberFirst", QDate(2024, 10, 1), "", "", nullptr, nullptr, {"2024-10-1 7:0:0"}},
                      FilterCase{
                          "SeptemberFirst", QDate(2024, 9, 1), "S1", "王小明", "小班", "一班", {"2024-9-1 7:0:0"}},
                      FilterCase{"DayWithoutHandovers", QDate(2024, 3, 15), "", "", nullptr, nullptr, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HistoryTest, ClassFilterEntries) {
  Open();
  Pick(CTovraneView::IDC_GRADE, "小班");
  EXPECT_EQ(Entries(CTovraneView::IDC_CLASS), (QStringList{"ALL", "AA班", "一班", "二班"}));
  // A class is chosen first so that the final query proves it was dropped: had "一班" stayed in
  // force, fewer than the day's four handovers would be listed.
  Pick(CTovraneView::IDC_CLASS, "一班");
  Pick(CTovraneView::IDC_GRADE, "ALL");  // empties the class list and drops both conditions
  EXPECT_TRUE(Entries(CTovraneView::IDC_CLASS).isEmpty());
  Click(CTovraneView::IDC_QUERY);
  EXPECT_EQ(Listed().size(), 4);
}

// What the handover dialog sends after recording a handover.
platform::LRESULT Refresh(CTovraneView& view, const QString& day, const QString& source) {
  // The message carries the addresses of the caller's strings, so they must live until the handler
  // returns. Temporaries made in the call do, because the send waits for the handler's result; a
  // posted message would outlive them.
  return view.SendMessage(WM_HANDOVERVIEW_SHOW_LATEST, reinterpret_cast<platform::WPARAM>(&day),
                          reinterpret_cast<platform::LPARAM>(&source));
}

TEST_F(HistoryTest, RefreshListsTheDayBySource) {
  Open();
  struct {
    const char* source;
    QStringList listed;
  } cases[] = {
      {"device", {k0805, k1630, k0900}},  // card events of a parent's current card: not the platform's
      {"weixin", {k0805, k1630, k1700, k0900}},
      {"other", {}},
  };
  // The cases share one window, so each refresh must replace the rows of the one before. An
  // unknown source still returns 1 and just leaves the list empty.
  for (const auto& c : cases) {
    EXPECT_EQ(Refresh(*view, "2024-3-5", c.source), 1);
    EXPECT_EQ(view->Source(), c.source);
    EXPECT_EQ(Listed(), c.listed) << c.source;
  }
}

TEST_F(HistoryTest, RefreshDayStaysForLaterQueriesAndKeepsTheFilters) {
  Open();
  PickDate(QDate(2024, 3, 4));
  EXPECT_EQ(view->DlgItem<QDateTimeEdit>(CTovraneView::IDC_DATE)->text(), "2024-03-04");
  Type(CTovraneView::IDC_STUNAME, "李小红");
  Refresh(*view, "2024-3-5", "device");
  // The typed name still applies to a refresh and cuts the three "device" rows to two.
  EXPECT_EQ(Listed(), (QStringList{k1630, k0900}));
  EXPECT_EQ(view->DlgItem<QDateTimeEdit>(CTovraneView::IDC_DATE)->date(), QDate(2024, 3, 4));
  Type(CTovraneView::IDC_STUNAME, "");
  // The picker still shows 4 March, whose query would list only 8:0:0. Getting four rows shows
  // that the refresh's day is used, and the 17:0:0 row among them shows that its source is not.
  Click(CTovraneView::IDC_QUERY);
  EXPECT_EQ(Listed(), (QStringList{k0805, k1630, k1700, k0900}));
  Refresh(*view, "", "weixin");  // no day: every day
  // Four handovers of 5 March and one each of 4 March, 1 September and 1 October.
  EXPECT_EQ(Listed().size(), 7);
}

// Answers the delete question of each selected row in turn.
class DeleteAnswers {
 public:
  // The installed answerer keeps a pointer to this object, so the object must stay in place while
  // boxes can appear and must not be copied. The destructor removes the answerer before that
  // pointer goes stale.
  explicit DeleteAnswers(QList<int> answers) : answers_(std::move(answers)) {
    platform::InstallBoxAnswerer([this](const platform::BoxRequest& r) {
      texts << r.text;
      // Only yes/no questions use up an answer. Other boxes, and questions after the answers have
      // run out, get IDOK.
      return r.type == platform::MB_YESNO && !answers_.isEmpty() ? answers_.takeFirst() : int(platform::IDOK);
    });
  }
  ~DeleteAnswers() { platform::InstallBoxAnswerer({}); }
  QStringList texts;

 private:
  QList<int> answers_;
};

TEST_F(HistoryTest, DeleteRemovesExactlyTheChosenHandover) {
  Open();
  Click(CTovraneView::IDC_QUERY);
  CListCtrlCl& list = view->List();
  // Rows 0 and 3 share the number 20240305000001, which a staff attendance carries too. Rows 1 and 3 are
  // selected: the first question is answered No, the second Yes.
  list.SetItemState(1, CListCtrlCl::LVIS_SELECTED, CListCtrlCl::LVIS_SELECTED);
  list.SetItemState(3, CListCtrlCl::LVIS_SELECTED, CListCtrlCl::LVIS_SELECTED);
  {
    DeleteAnswers answers({platform::IDNO, platform::IDYES});
    Click(CTovraneView::IDC_DELETE);
    // Both questions come before the success text, and the row answered No adds no box of its own.
    EXPECT_EQ(answers.texts, (QStringList{"确认要删除？", "确认要删除？", "删除成功."}));
  }
  EXPECT_EQ(Listed(), (QStringList{k0805, k1630, k1700}));
  // Three rows carried this number at first, so a delete by number alone would leave 0.
  EXPECT_EQ(Count("HistoryNo = '20240305000001'"), "2");  // the other handover and the attendance stay
  EXPECT_EQ(Count("SwingCardTime = '2024-3-5 9:0:0'"), "0");
}

TEST_F(HistoryTest, DeleteRemovesTheConfirmedEventWhenARefreshRefillsTheListInsideTheBox) {
  Open();
  Refresh(*view, "2024-3-4", "weixin");
  ASSERT_EQ(Listed(), QStringList{"2024-3-4 8:0:0"});
  view->List().SetItemState(0, CListCtrlCl::LVIS_SELECTED, CListCtrlCl::LVIS_SELECTED);
  // While the question is open the handover dialog records a card event of today and refreshes the window.
  QStringList texts, listedInBox;
  platform::InstallBoxAnswerer([&](const platform::BoxRequest& r) {
    texts << r.text;
    if (r.type != platform::MB_YESNO) return int(platform::IDOK);
    // The refill puts the 8:5:9 handover of 5 March at index 0, where the confirmed row stood. A
    // delete that read the list again after the answer would remove that one instead.
    Refresh(*view, "2024-3-5", "device");
    listedInBox = Listed();
    return int(platform::IDYES);
  });
  Click(CTovraneView::IDC_DELETE);
  platform::InstallBoxAnswerer({});
  EXPECT_EQ(listedInBox, (QStringList{k0805, k1630, k0900}));  // the refill happened inside the box
  EXPECT_EQ(texts, (QStringList{"确认要删除？", "删除成功."}));
  EXPECT_EQ(Count("SwingCardTime = '2024-3-4 8:0:0'"), "0");
  // Eight rows were stored, seven handovers and the attendance, so one is gone.
  EXPECT_EQ(Count("1 = 1"), "7");  // today's events all stay
}

TEST_F(HistoryTest, DeleteOfAnEventAlreadyGoneSaysSoAndNothingSelectedAsksNothing) {
  Open();
  Click(CTovraneView::IDC_QUERY);
  {
    DeleteAnswers answers({});
    Click(CTovraneView::IDC_DELETE);
    EXPECT_TRUE(answers.texts.isEmpty());
  }
  // Removes the event behind the window's back: row 0 still shows it, but the delete then matches
  // no row, which is reported as a failure.
  Run("delete from Tab_HistoryInfo where SwingCardTime = ?", {"2024-3-5 8:5:9"});
  view->List().SetItemState(0, CListCtrlCl::LVIS_SELECTED, CListCtrlCl::LVIS_SELECTED);
  DeleteAnswers answers({platform::IDYES});
  Click(CTovraneView::IDC_DELETE);
  EXPECT_EQ(answers.texts, (QStringList{"确认要删除？", "删除失败."}));
  EXPECT_EQ(Count("1 = 1"), "7");
}

TEST_F(HistoryTest, DatabaseErrorsAreShownOnce) {
  Open();
  Click(CTovraneView::IDC_QUERY);
  Run("drop table Tab_HistoryInfo", {});
  boxes.clear();
  view->List().SetItemState(0, CListCtrlCl::LVIS_SELECTED, CListCtrlCl::LVIS_SELECTED);
  // Without a Yes the delete would end at the question and never reach the missing table.
  boxes.setAnswer(platform::IDYES);
  Click(CTovraneView::IDC_DELETE);
  // The question, the database's own text, then the failure; the list is not queried again.
  ASSERT_EQ(boxes.texts().size(), 3);
  EXPECT_EQ(boxes.texts()[0], "确认要删除？");
  EXPECT_TRUE(boxes.texts()[1].contains("Tab_HistoryInfo")) << boxes.texts()[1].toStdString();
  EXPECT_EQ(boxes.texts()[2], "删除失败.");
  // A failed delete leaves the rows as they were, whereas the failed query below empties the list.
  EXPECT_EQ(view->List().GetItemCount(), 4);
  boxes.clear();
  Click(CTovraneView::IDC_QUERY);
  EXPECT_EQ(boxes.texts().size(), 1);
  EXPECT_EQ(view->List().GetItemCount(), 0);
}

TEST_F(HistoryTest, ExportWritesTheListAsHandoverReport) {
  Open();
  Click(CTovraneView::IDC_QUERY);
  const QString path = dir.file("history.xls");
  platform::InstallFileDialogAnswerer([&](const platform::FileDialogRequest&) { return path; });
  Click(CTovraneView::IDC_EXPORT);
  platform::InstallFileDialogAnswerer(nullptr);
  EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("导出文件保存于%1!").arg(path)});
  const xlstest::Readback book = xlstest::ReadXls(path);
  ASSERT_TRUE(book.ok) << book.error.toStdString();
  EXPECT_EQ(book.sheets, QStringList{"交接报表"});
  // One caption row and the four listed handovers, so list row 0 is cells[1] in the workbook.
  ASSERT_EQ(book.rows, 5);
  EXPECT_EQ(book.cells[0][1].text, "交接流水号");
  EXPECT_EQ(book.cells[1][4].text, "王小明");
}

TEST_F(HistoryTest, PrintsAnEmptyPageAndBuildsThePreview) {
  Open();
  const QString pdf = dir.file("print.pdf");
  int asked = 0;
  // Stands in for the print dialog: it directs the printer to a file, and returning true lets the
  // printing go ahead.
  CTovraneView::SetPrintDialogRunner([&](QPrinter& printer, QWidget*) {
    ++asked;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    return true;
  });
  EXPECT_TRUE(view->OnCmdMsg(ID_FILE_PRINT));
  CTovraneView::SetPrintDialogRunner(nullptr);
  EXPECT_EQ(asked, 1);
  QFile file(pdf);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readAll().startsWith("%PDF"));

  // The preview does not block: the call returns while the dialog is still shown, so the test can
  // inspect and close it.
  QPrintPreviewDialog* preview = view->OnFilePrintPreview();
  ASSERT_NE(preview, nullptr);
  EXPECT_TRUE(preview->isVisible());
  preview->close();
}

TEST_F(HistoryTest, Screenshot) {
  Open();
  Click(CTovraneView::IDC_QUERY);
  view->show();
  QApplication::processEvents();  // the list shows the rows added in a burst on the next turn
  testsupport::SaveScreenshot(view.get(), "history_view_360");
  EXPECT_EQ(view->List().GetItemCount(), 4);
}

}  // namespace
