#pragma once
// The history windows on a real database file in a scratch program folder, with a few grades, classes,
// children, parents, handovers and one staff attendance that shares a handover's number; the staff attendance
// window's tests add staff, staff cards and attendances.
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <memory>

#include "core/ui/DocTemplates.h"
#include "core/ui/MainFrm.h"
#include "core/TovraneApp.h"
#include "platform/clock.h"
#include "platform/registry.h"
#include "station/ui/DlgSafeConnect.h"
#include "station/ui/DlgTCherKQin.h"
#include "station/ui/TeCherKQMngView.h"
#include "station/ui/TovraneView.h"
#include "tests/platform/ado_fixture.h"

class HistoryTest : public AdoTest {
 protected:
  // Card numbers of the parents' current cards.
  static constexpr char kCard1[] = "02202403050001";
  static constexpr char kCard2[] = "02202403050002";

  void SetUp() override {
    platform::SetClockForTests(QDateTime(QDate(2024, 3, 5), QTime(10, 0, 0)));
    MakeDatabase();
    theApp.m_adoConn = std::make_unique<ADOConn>();
    theApp.m_bCanDelete = TRUE;
    Seed();
  }
  void TearDown() override {
    view.reset();
    attendance.reset();
    theApp.m_adoConn.reset();
    theApp.m_bCanDelete = FALSE;
  }

  void Run(const char* statement, const AdoValues& values) {
    ASSERT_TRUE(theApp.m_adoConn->RunSql(QString::fromUtf8(statement), values)) << statement;
  }
  void Seed() {
    // "AAA" sorts before "ALL" and has no classes; "一班" is the name of a class in two grades.
    for (const auto& [code, name] : {std::pair{"01", "小班"}, {"02", "中班"}, {"03", "AAA"}})
      Run("insert into Grade (gradecode, GradeName) values (?, ?)", {code, QString::fromUtf8(name)});
    for (const auto& [code, name, grade] :
         {std::tuple{"0101", "一班", "01"}, {"0102", "二班", "01"}, {"0103", "AA班", "01"}, {"0201", "一班", "02"}})
      Run("insert into Class (Classcode, ClassName, Gradecode) values (?, ?, ?)",
          {code, QString::fromUtf8(name), grade});
    for (const auto& [no, name, grade, cls] :
         {std::tuple{"S1", "王小明", "01", "0101"}, {"S2", "李小红", "01", "0102"}, {"S3", "张三", "02", "0201"}})
      Run("insert into Tab_StudentInfo (UserID, StuNo, StuName, Gradecode, Classcode) values (?, ?, ?, ?, ?)",
          {no, no, QString::fromUtf8(name), grade, cls});
    // Names with blanks around them are shown trimmed; the third parent has no card.
    for (const auto& [user, card, name, title, stu] : {std::tuple{"U1", kCard1, " 王爸爸 ", "爸爸", "S1"},
                                                       {"U2", kCard2, "李妈妈", "妈妈", "S2"},
                                                       {"U3", "", "张奶奶", "奶奶", "S3"}})
      Run("insert into Tab_FamilyInfo (UserID, ElecLabelNo, fName, fChengHu, StuNo) values (?, ?, ?, ?, ?)",
          {user, card, QString::fromUtf8(name), QString::fromUtf8(title), stu});
    // Handovers: times without padding. The number of the first one was used again after a counter restart,
    // and also by a staff attendance of the same day.
    struct Event {
      const char* no;
      const char* card;
      const char* user;
      const char* time;
      const char* type;
    };
    for (const Event& e : {Event{"20240305000001", kCard1, "U1", "2024-3-5 8:5:9", "2"},
                           Event{"20240305000002", kCard2, "U2", "2024-3-5 16:30:0", "2"},
                           Event{"20240305000003", "来自网络", "U3", "2024-3-5 17:0:0", "2"},
                           Event{"20240304000001", kCard1, "U1", "2024-3-4 8:0:0", "2"},
                           Event{"20240305000001", kCard2, "U2", "2024-3-5 9:0:0", "2"},
                           Event{"20240305000001", "01202403050001", "U1", "2024-03-05 08:06:00", "1"},
                           Event{"20241001000001", kCard1, "U1", "2024-10-1 7:0:0", "2"},
                           Event{"20240901000001", kCard1, "U1", "2024-9-1 7:0:0", "2"}})
      Run("insert into Tab_HistoryInfo (HistoryNo, ElecLabelNo, UserID, SwingCardTime, IdCardType) values (?, ?, ?, "
          "?, ?)",
          {e.no, QString::fromUtf8(e.card), e.user, e.time, e.type});
  }

  void Open() {
    view = std::make_unique<CTovraneView>();
    ASSERT_TRUE(view->Create());
    view->resize(1200, 650);
  }

  void OpenAttendance() {
    attendance = std::make_unique<CTeCherKQMngView>();
    ASSERT_TRUE(attendance->Create());
    attendance->resize(1200, 650);
  }

  // ---- Driving the open window as the operator does ----
  platform::CFormView& Form() const {
    if (attendance) return *attendance;
    return *view;
  }
  void Click(int id) { Form().DlgItem<QPushButton>(id)->click(); }
  void Type(int id, const QString& text) { Form().DlgItem<QLineEdit>(id)->setText(text); }
  void Pick(int comboId, const QString& text) {
    auto* combo = view->DlgItem<QComboBox>(comboId);
    const int index = combo->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    combo->setCurrentIndex(index);
    emit combo->activated(index);
  }
  void PickDate(const QDate& date) { view->DlgItem<QDateTimeEdit>(CTovraneView::IDC_DATE)->setDate(date); }
  QStringList Entries(int comboId) const {
    QStringList texts;
    auto* combo = view->DlgItem<QComboBox>(comboId);
    for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
    return texts;
  }
  // The listed events by their swipe times (column 9), in list order.
  QStringList Listed() const {
    QStringList times;
    for (int r = 0; r < view->List().GetItemCount(); ++r) times << view->List().GetItemText(r, 9);
    return times;
  }
  QString Count(const char* where) {
    return One(theApp.m_adoConn->OpenQuery(QStringLiteral("select count(*) from Tab_HistoryInfo where ") + where));
  }

  std::unique_ptr<CTovraneView> view;
  std::unique_ptr<CTeCherKQMngView> attendance;
};

// The main frame as start-up leaves it after a login, for a history window's tests in a real frame; closing it
// ends an open station dialog first.
struct LoggedInFrame {
  CMainFrame* main = nullptr;
  void Open(const testsupport::ScratchFolder& dir) {
    platform::SetRegistryRootForTests(dir.file("config"));
    theApp.m_strIniPath = dir.file("Quorbel.ini");
    theApp.m_bEnableModules = TRUE;
    theApp.m_bLoggedIn = TRUE;
    RegisterDocTemplates();
    main = new CMainFrame;
    ASSERT_TRUE(main->LoadFrame());
    theApp.m_pMainWnd = main;
    main->showMaximized();
  }
  void Close() {
    if (theApp.m_pDlgSafeConnect) theApp.m_pDlgSafeConnect->OnEndHandover();
    if (theApp.m_pDlgTCherKQin) theApp.m_pDlgTCherKQin->OnEndAttendance();
    if (main) main->MdiArea()->closeAllSubWindows();
    QApplication::processEvents();
    delete theApp.m_pMainWnd;
    theApp.m_bLoggedIn = FALSE;
    theApp.m_bEnableModules = FALSE;
    theApp.m_strIniPath.clear();
    platform::SetRegistryRootForTests({});
  }
};
