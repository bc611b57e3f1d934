// The staff attendance history window, where it differs from the handover history window: its filters, its
// joins through the staff and the staff cards, the refresh sources, the delete of one attendance, the one
// attendance dialog, and the command that opens it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QPointer>

#include "core/ui/ChildFrm.h"
#include "core/ui/DocTemplates.h"
#include "core/ui/MainFrm.h"
#include "platform/registry.h"
#include "platform/msgbox.h"
#include "station/ui/DlgTCherKQin.h"
#include "tests/station/history_fixture.h"

namespace {

using View = CTeCherKQMngView;

// Attendance times, padded as the attendance dialog stores them.
constexpr char k0806[] = "2024-03-05 08:06:00";  // the fixture's attendance: card of 刘芳, UserID of a parent
constexpr char k0810[] = "2024-03-05 08:10:00";  // 刘芳 by her card
constexpr char k0820[] = "2024-03-05 08:20:00";  // 刘洋 from the platform
constexpr char k0830[] = "2024-03-05 08:30:00";  // 刘芳 by a card no longer bound
constexpr char k0800[] = "2024-03-04 08:00:00";  // 刘芳 the day before

class AttendanceHistory : public HistoryTest {
 protected:
  void SetUp() override {
    HistoryTest::SetUp();
    // W03's grade and W04's class do not exist.
    for (const auto& [no, user, name, grade, cls, title] : {std::tuple{"W01", "T1", "刘芳", "01", "0101", "班主任"},
                                                            {"W02", "T2", "刘洋", "01", "0102", "保育员"},
                                                            {"W03", "T3", "陈静", "09", "0901", "保育员"},
                                                            {"W04", "T4", "赵敏", "01", "0199", "保育员"}})
      Run("insert into Tab_TeacherInfo (wkNo, UserID, wkName, GradeCode, ClassCode, wkAcaTitle) values (?, ?, ?, ?, "
          "?, ?)",
          {no, user, QString::fromUtf8(name), grade, cls, QString::fromUtf8(title)});
    for (const auto& [card, no] : {std::pair{"01202403050001", "W01"}, {"01202403050003", "W03"}})
      Run("insert into Tab_TCherCardInfo (ElecLabelNo, wkNo) values (?, ?)", {card, no});
    for (const auto& [no, card, user, time] : {std::tuple{"20240305000002", "01202403050001", "T1", k0810},
                                               {"20240305000003", "来自网络", "T2", k0820},
                                               {"20240305000004", "01202403050009", "T1", k0830},
                                               {"20240305000005", "01202403050003", "T3", "2024-03-05 08:40:00"},
                                               {"20240305000006", "来自网络", "T4", "2024-03-05 08:50:00"},
                                               {"20240305000007", "来自网络", "NOBODY", "2024-03-05 09:00:00"},
                                               {"20240304000001", "01202403050001", "T1", k0800}})
      Run("insert into Tab_HistoryInfo (HistoryNo, ElecLabelNo, UserID, SwingCardTime, IdCardType) values (?, ?, ?, "
          "?, '1')",
          {no, QString::fromUtf8(card), user, time});
  }
  QStringList Listed() const {
    QStringList times;
    for (int r = 0; r < attendance->List().GetItemCount(); ++r) times << attendance->List().GetItemText(r, 8);
    return times;
  }
  void Refresh(const QString& day, const QString& source) {
    EXPECT_EQ(attendance->SendMessage(WM_ATTENDVIEW_SHOW_LATEST, platform::WPARAM(&day), platform::LPARAM(&source)), 1);
  }
};

// One way to fill the list: the job-number and name texts typed, then the query, or a refresh from a source.
struct Case {
  const char* what;
  const char* wkNo;
  const char* wkName;
  const char* day;     // a refresh of this day, or the query when null
  const char* source;  // the refresh's source
  QStringList listed;
};

class AttendanceCases : public AttendanceHistory, public ::testing::WithParamInterface<Case> {};

TEST_P(AttendanceCases, ListTheAttendancesOfTheConditions) {
  const Case& c = GetParam();
  OpenAttendance();
  Click(View::IDC_QUERY);  // the day at start: today, padded
  Type(View::IDC_WKNO, QString::fromUtf8(c.wkNo));
  Type(View::IDC_WKNAME, QString::fromUtf8(c.wkName));
  if (c.day)
    Refresh(QString::fromUtf8(c.day), QString::fromUtf8(c.source));
  else
    Click(View::IDC_QUERY);
  EXPECT_EQ(Listed(), c.listed);
}

const Case kCases[] = {
    // A staff member whose grade or class row is missing, and a UserID of no staff member, are not listed;
    // neither are the parent's UserID of the fixture's attendance nor the day before.
    {"Today", "", "", nullptr, "", {k0810, k0820, k0830}},
    {"WholeJobNumber", "W01", "", nullptr, "", {k0810, k0830}},
    {"PartOfAJobNumberFindsNothing", "W0", "", nullptr, "", {}},
    {"JobNumberWithAWildcard", "W0_", "", nullptr, "", {k0810, k0820, k0830}},
    {"WholeName", "", "刘芳", nullptr, "", {k0810, k0830}},
    {"PartOfANameFindsNothing", "", "刘", nullptr, "", {}},
    {"NameWithAWildcard", "", "刘%", nullptr, "", {k0810, k0820, k0830}},
    // Cards by their current binding: neither a platform attendance nor one of a card changed since.
    {"DeviceRefresh", "", "", "2024-3-5", "device", {k0806, k0810}},
    {"DeviceRefreshKeepsTheName", "", "刘洋", "2024-3-5", "device", {}},
    {"WeixinRefreshIsTheQuery", "", "", "2024-3-5", "weixin", {k0810, k0820, k0830}},
    {"RefreshOfAnotherDay", "", "", "2024-3-4", "weixin", {k0800}},
    {"OtherSourceLeavesTheList", "W01", "", "2024-3-4", "other", {k0810, k0820, k0830}},
};

INSTANTIATE_TEST_SUITE_P(Attendances, AttendanceCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(AttendanceHistory, RowsShowTheStaffMemberAndAPickedDayCountsAsYmd) {
  OpenAttendance();
  EXPECT_EQ(attendance->DateText(), "2024-03-05");
  Click(View::IDC_QUERY);
  ASSERT_EQ(attendance->List().GetItemCount(), 3);
  QStringList row;
  for (int c = 0; c < 9; ++c) row << attendance->List().GetItemText(0, c);
  EXPECT_EQ(row,
            (QStringList{"0", "20240305000002", "01202403050001", "W01", "刘芳", "小班", "一班", "班主任", k0810}));

  attendance->DlgItem<QDateTimeEdit>(View::IDC_DATE)->setDate(QDate(2024, 3, 4));
  EXPECT_EQ(attendance->DateText(), "2024-03-04");
  Click(View::IDC_QUERY);
  EXPECT_EQ(Listed(), QStringList{k0800});
}

TEST_F(AttendanceHistory, DeleteRemovesThatAttendanceAndLeavesTheHandoverOfTheSameNumber) {
  OpenAttendance();
  Refresh("2024-3-5", "device");
  ASSERT_EQ(Listed(), (QStringList{k0806, k0810}));
  attendance->List().SetItemState(0, CListCtrlCl::LVIS_SELECTED, CListCtrlCl::LVIS_SELECTED);
  QStringList texts;
  platform::InstallBoxAnswerer([&texts](const platform::BoxRequest& r) {
    texts << r.text;
    return r.type == platform::MB_YESNO ? int(platform::IDYES) : int(platform::IDOK);
  });
  Click(View::IDC_DELETE);
  platform::InstallBoxAnswerer({});
  EXPECT_EQ(texts, (QStringList{"确认要删除？", "删除成功."}));
  EXPECT_EQ(Count("HistoryNo = '20240305000001' and IdCardType = '1'"), "0");
  EXPECT_EQ(Count("HistoryNo = '20240305000001' and IdCardType = '2'"), "2");
  EXPECT_EQ(Listed(), (QStringList{k0810, k0820, k0830}));  // the query after the delete
}

TEST_F(AttendanceHistory, AFailedQueryOrRefreshLeavesTheListAsItWas) {
  OpenAttendance();
  Click(View::IDC_QUERY);
  ASSERT_EQ(Listed(), (QStringList{k0810, k0820, k0830}));
  Run("alter table Tab_TeacherInfo rename to Tab_TeacherGone", {});
  boxes.clear();
  Click(View::IDC_QUERY);
  Refresh("2024-3-4", "device");
  EXPECT_EQ(boxes.texts().size(), 2);  // the connection's, once for each statement
  EXPECT_EQ(Listed(), (QStringList{k0810, k0820, k0830}));
}

// The main frame after a login: 32790 opens this window; its start button opens the one attendance dialog.
class AttendanceHistoryInFrame : public AttendanceHistory {
 protected:
  void SetUp() override {
    AttendanceHistory::SetUp();
    ASSERT_NO_FATAL_FAILURE(frame.Open(dir));
    main = frame.main;
  }
  void TearDown() override {
    frame.Close();
    AttendanceHistory::TearDown();
  }
  LoggedInFrame frame;
  CMainFrame* main = nullptr;
};

TEST_F(AttendanceHistoryInFrame, CommandOpensTheWindowWhoseStartOpensOneDialog) {
  ASSERT_TRUE(main->RunCommand(32790));
  CChildFrame* frame = main->MDIGetActive();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->windowTitle(), "教师考勤");
  auto* history = dynamic_cast<CTeCherKQMngView*>(frame->GetActiveView());
  ASSERT_NE(history, nullptr);
  EXPECT_EQ(main->ActiveViewOf<platform::CWnd>(), history);

  history->DlgItem<QPushButton>(View::IDC_START)->click();
  QPointer<CDlgTCherKQin> dlg = theApp.m_pDlgTCherKQin;
  ASSERT_TRUE(dlg);
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_EQ(dlg->windowTitle(), "教师考勤");
  history->DlgItem<QPushButton>(View::IDC_START)->click();
  EXPECT_EQ(theApp.m_pDlgTCherKQin, dlg.data());
  EXPECT_EQ(main->findChildren<CDlgTCherKQin*>().size(), 1);

  frame->close();  // the dialog belongs to the main frame
  QApplication::processEvents();
  EXPECT_TRUE(dlg);
}

}  // namespace
