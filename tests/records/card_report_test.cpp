// The card registrations report, opened as its (disabled) command would open it: the rows its scratch tables
// give, its type and state filters, and the delete of a card's registration with its stop records.
#include <QPushButton>
#include <QTest>

#include "records/CardReportView.h"
#include "tests/platform/xls_readback.h"
#include "tests/records/records_fixture.h"
#include "tests/testmain/screenshot.h"

namespace recordstest {
namespace {

class CardReport : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    AddGrade("01", "小班");
    AddClass("0101", "小一班", "01");
    AddStudent("1203", "张三", "01", "0101");
    Run("insert into Tab_TeacherInfo (wkNo, wkName) values ('T1', '王老师'), ('T10', '赵老师')");
    AddCard("011", "01", "1");
    AddCard("012", "01", "1");
    AddCard("014", "01", "1");
    AddCard("020", "02", "2");
    AddCard("021", "02", "1");
    AddCard("025", "02", "1");
    AddCard("030", "02", "0");  // bound to nobody
    AddCard("040", "09", "1");  // a type without a name
    Run("insert into Tab_TCherCardInfo (TCherNo, ElecLabelNo, wkNo, fHandlCardTime) values "
        "('C1', '011', 'T1', '2024-3-1 8:0:0'), ('C2', '012', 'T10', '2024-3-4 8:0:0'), "
        "('C4', '014', 'T9', '2024-3-1 8:0:0')");  // T9: no such staff member
    Run("insert into Tab_FamilyInfo (FamilyNo, ElecLabelNo, StuNo, fName, fHandlCardTime) values "
        "('F1', '021', '1203', '张爸', '2024-3-2 9:0:0'), ('F5', '025', '9999', '无名', ''), "
        "('F6', '040', '1203', '张姨', '')");  // 9999: no such child
    // 020 was the parent's card before 021, stored twice alike; 012 was 钱老师's before it went to 赵老师.
    for (int i = 0; i < 2; ++i) AddStop("020", "张爸", "张三", "02", "2024-3-2 9:0:0");
    AddStop("012", "钱老师", "", "01", "2024-3-3 8:0:0");
  }
  void AddCard(const char* no, const char* type, const char* status) {
    Run("insert into Tab_ElecLabelInfo (ElecLabelNo, CardTypeCode, CardStatus) values (?, ?, ?)", {no, type, status});
  }
  void AddStop(const char* no, const char* person, const char* child, const char* type, const char* time) {
    Run("insert into Tab_StopCardInfo (ElecLabelNo, Person, StuNo, CardTypeCode, CardStatus, fHandlCardTime) "
        "values (?, ?, ?, ?, '2', ?)",
        {no, person, child, type, time});
  }
  CCardMngView* Open() {
    EXPECT_TRUE(theApp.OpenModuleDocument(theApp.m_pTplCardMng, QStringLiteral("智能卡")));
    auto* view = main->ActiveViewOf<CCardMngView>();
    EXPECT_NE(view, nullptr);
    if (view) view->window()->resize(1300, 700);
    QApplication::processEvents();
    return view;
  }
  // Every listed row as its six cells after the row number, joined by '|', sorted.
  static QStringList Rows(const CCardMngView* view) {
    QStringList out;
    for (int r = 0; r < view->List().GetItemCount(); ++r) {
      QStringList cells;
      for (int c = 1; c < 7; ++c) cells << view->List().GetItemText(r, c);
      out << cells.join('|');
    }
    out.sort();
    return out;
  }
  int Count(const char* table, const char* card) {
    return One(QStringLiteral("select count(*) from %1 where ElecLabelNo = ?").arg(table), {card}).toInt();
  }
};

const QString kStaff1 = "011|教师卡|王老师||使用中|2024-3-1 8:0:0";
const QString kStaff2 = "012|教师卡|赵老师||使用中|2024-3-4 8:0:0";
const QString kStopped2 = "012|教师卡|钱老师||停用|2024-3-3 8:0:0";
const QString kStopped0 = "020|家长卡|张爸|张三|停用|2024-3-2 9:0:0";
const QString kParent1 = "021|家长卡|张爸|张三|使用中|2024-3-2 9:0:0";

TEST_F(CardReport, OpensEmptyWithItsControlsAndListsWhatTheFiltersSelect) {
  CCardMngView* view = Open();
  ASSERT_TRUE(view);
  auto* child = dynamic_cast<CChildFrame*>(main->MdiArea()->currentSubWindow());
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->GetActiveDocument()->GetTitle(), "智能卡");
  EXPECT_EQ(view->List().GetItemCount(), 0);  // empty until "查询"
  QStringList captions;
  for (int c = 0; c < view->List().GetColumnCount(); ++c) captions << view->List().GetColumnCaption(c);
  EXPECT_EQ(captions,
            (QStringList{"序号", "智能卡编号", "智能卡类型", "持有者姓名", "学生姓名", "智能卡状态", "停办卡时间"}));
  EXPECT_EQ(Entries(view, CCardMngView::IDC_TYPE), (QStringList{"ALL", "家长卡", "教师卡"}));
  EXPECT_EQ(Entries(view, CCardMngView::IDC_STATE), (QStringList{"ALL", "使用中", "停用", "未使用"}));
  EXPECT_EQ(view->DlgItem<QComboBox>(CCardMngView::IDC_TYPE)->currentText(), "ALL");
  EXPECT_EQ(view->DlgItem<QComboBox>(CCardMngView::IDC_STATE)->currentText(), "ALL");
  EXPECT_FALSE(view->DlgItem<QPushButton>(CCardMngView::IDC_QUERY)->isDefault());
  const int cx = view->width();
  EXPECT_EQ(view->GetDlgItemRect(CCardMngView::IDC_QUERY), QRect(cx - 400, 40, 80, 25));
  EXPECT_EQ(view->GetDlgItemRect(CCardMngView::IDC_DELETE), QRect(cx - 300, 40, 80, 25));
  EXPECT_EQ(view->GetDlgItemRect(CCardMngView::IDC_EXPORT), QRect(cx - 200, 40, 80, 25));
  EXPECT_EQ(view->GetDlgItemRect(CCardMngView::IDC_STATE_LABEL), QRect(220, 40, 50, 25));
  EXPECT_EQ(view->GetDlgItemRect(CCardMngView::IDC_STATE), QRect(270, 40, 100, 25));

  // Identical rows once; a card with a binding and a stop record in two rows; a card bound to nobody, to a
  // staff member or a child that is gone, or of a type without a name never.
  const struct {
    const char* type;
    const char* state;
    QStringList rows;
  } cases[] = {
      {"ALL", "ALL", {kStaff1, kStaff2, kStopped2, kStopped0, kParent1}},
      {"家长卡", "ALL", {kStopped0, kParent1}},
      {"教师卡", "ALL", {kStaff1, kStaff2, kStopped2}},
      {"ALL", "停用", {kStopped2, kStopped0}},
      {"家长卡", "停用", {kStopped0}},
      {"教师卡", "使用中", {kStaff1, kStaff2}},
      {"ALL", "未使用", {}},
      {"ALL", "ALL", {kStaff1, kStaff2, kStopped2, kStopped0, kParent1}},
  };
  for (const auto& c : cases) {
    Pick(view, CCardMngView::IDC_TYPE, c.type);
    Pick(view, CCardMngView::IDC_STATE, c.state);
    Click(view, CCardMngView::IDC_QUERY);
    EXPECT_EQ(Rows(view), c.rows) << c.type << " " << c.state;
  }
  EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join('|').toStdString();
  // A filter applies at the next "查询" only; a double-click modifies nothing here.
  Pick(view, CCardMngView::IDC_TYPE, "家长卡");
  EXPECT_EQ(view->List().GetItemCount(), 5);
  QTest::mouseDClick(view->List().viewport(), Qt::LeftButton, {},
                     view->List().visualRect(view->List().model()->index(0, 1)).center());
  EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join('|').toStdString();
  EXPECT_TRUE(view->m_strMode.isEmpty());
  testsupport::SaveScreenshot(view->window(), "card_report_window");

  const QString path = file("cards.xls");
  answers = {path};
  Click(view, CCardMngView::IDC_EXPORT);
  EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("导出文件保存于%1!").arg(path)});
  const xlstest::Readback book = xlstest::ReadXls(path);
  ASSERT_TRUE(book.ok) << book.error.toStdString();
  EXPECT_EQ(book.sheets, QStringList{"智能卡报表"});
}

TEST_F(CardReport, TheRowsStayUntilTheFinalStatementIsOpen) {
  CCardMngView* view = Open();
  ASSERT_TRUE(view);
  Click(view, CCardMngView::IDC_QUERY);
  ASSERT_EQ(view->List().GetItemCount(), 5);
  // Without the stop records temp2 and then temp3 cannot be made, and the final statement finds no temp3.
  Run("alter table Tab_StopCardInfo rename to Tab_StopCardGone");
  QList<int> listedAtBox;
  platform::InstallBoxAnswerer([&](const platform::BoxRequest&) {
    listedAtBox << view->List().GetItemCount();
    return int(platform::IDOK);
  });
  Click(view, CCardMngView::IDC_QUERY);
  EXPECT_EQ(listedAtBox, (QList<int>{5, 5, 5}));
  EXPECT_EQ(view->List().GetItemCount(), 0);
}

TEST_F(CardReport, ADeleteTakesTheCardsRegistrationAndStopRecordsTogether) {
  CCardMngView* view = Open();
  ASSERT_TRUE(view);
  const struct {
    const char* name;
    const char* card;    // the row selected
    const char* before;  // run after the query, before "删除"
    QStringList asked;
    bool gone;  // the registration and the stop records; else both as they were
  } cases[] = {
      {"GoneMeanwhile",
       "011",
       "delete from Tab_ElecLabelInfo where ElecLabelNo = '011'",
       {"确认要删除？", "删除失败."},
       false},
      {"FirstStatementRefused",
       "020",
       "create trigger refuse before delete on Tab_ElecLabelInfo begin select raise(abort, 'kept'); end",
       {"确认要删除？", "数据不符合约束：kept", "删除失败."},
       false},
      {"BindingAndStopRecord", "012", nullptr, {"确认要删除？", "删除成功."}, true},
      {"StoppedCard", "020", nullptr, {"确认要删除？", "删除成功."}, true},
  };
  boxes.setAnswer(platform::IDYES);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Run("drop trigger if exists refuse");
    Click(view, CCardMngView::IDC_QUERY);
    if (c.before) Run(c.before);
    const int registrations = Count("Tab_ElecLabelInfo", c.card), stops = Count("Tab_StopCardInfo", c.card);
    Select(view, {c.card});
    boxes.clear();
    Click(view, CCardMngView::IDC_DELETE);
    EXPECT_EQ(boxes.texts(), c.asked);
    EXPECT_EQ(Count("Tab_ElecLabelInfo", c.card), c.gone ? 0 : registrations);
    EXPECT_EQ(Count("Tab_StopCardInfo", c.card), c.gone ? 0 : stops);
    // Queried again after a delete: every row of the card is gone.
    if (c.gone) {
      EXPECT_FALSE(Listed(view).contains(c.card));
    }
  }
  // The bindings stay: the holders keep their cards in the card windows.
  EXPECT_EQ(Count("Tab_TCherCardInfo", "012"), 1);
  EXPECT_EQ(Count("Tab_FamilyInfo", "021"), 1);
  EXPECT_EQ(Listed(view), (QStringList{"021"}));
}

}  // namespace
}  // namespace recordstest
