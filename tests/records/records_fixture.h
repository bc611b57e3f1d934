#pragma once
// The record windows in a main frame as start-up leaves it (logged in), on a database made from the schema in
// the scratch program folder, every box answered and recorded, file dialogs answered with the fixture photos.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <deque>
#include <memory>

#include "core/ui/ChildFrm.h"
#include "platform/clock.h"
#include "platform/ui/filedlg.h"
#include "records/AddClassDlg.h"
#include "records/ClassMngView.h"
#include "records/DlgInfoModify.h"
#include "records/StuMngView.h"
#include "records/TeacherMngView.h"
#include "tests/core/frame_fixture.h"
#include "tests/platform/ado_fixture.h"

namespace recordstest {

// The schema of the project's database, as the database tests read it.
struct SchemaText : AdoTest {
  using AdoTest::Schema;
};

inline QString Photo(const char* name) { return QStringLiteral(KV_TEST_DIR "/fixtures/photos/") + name; }

class RecordsTest : public ::testing::Test, public frametest::FrameRun {
 protected:
  void SetUp() override {
    platform::SetClockForTests(QDateTime(QDate(2024, 3, 5), QTime(10, 0, 0)));
    QString error;
    ASSERT_TRUE(platform::ado::CreateDatabaseFile(file("nersery.mdb"), SchemaText::Schema(), &error))
        << error.toStdString();
    theApp.m_adoConn = std::make_unique<ADOConn>();
    theApp.m_bCanDelete = TRUE;
    theApp.m_bLoggedIn = TRUE;
    main = openFrame();
    platform::InstallFileDialogAnswerer([this](const platform::FileDialogRequest& r) {
      requests.push_back(r);
      return answers.empty() ? QString() : answers.front();
    });
  }
  void TearDown() override {
    platform::InstallFileDialogAnswerer(nullptr);
    platform::InstallBoxAnswerer(nullptr);
    closeFrame();
    QApplication::processEvents();
    theApp.m_adoConn.reset();
    theApp.m_bCanDelete = FALSE;
  }

  // ---- Database ----
  void Run(const QString& statement, const AdoValues& values = {}) {
    ASSERT_TRUE(theApp.m_adoConn->RunSql(statement, values)) << statement.toStdString();
  }
  QString One(const QString& statement, const AdoValues& values = {}) {
    AdoRecordsetPtr rs = theApp.m_adoConn->OpenQuery(statement, values);
    return rs->IsOpen() && !rs->IsEOF() ? rs->GetCollect(0).toString() : QStringLiteral("<none>");
  }
  bool IsNull(const QString& column, const QString& stuNo) {
    AdoRecordsetPtr rs =
        theApp.m_adoConn->OpenQuery("select " + column + " from Tab_StudentInfo where StuNo = ?", {stuNo});
    return rs->IsOpen() && !rs->IsEOF() && rs->GetCollect(0).IsNull();
  }
  void AddGrade(const QString& code, const QString& name) {
    Run("insert into Grade (gradecode, GradeName) values (?, ?)", {code, name});
  }
  void AddClass(const QString& code, const QString& name, const QString& grade) {
    Run("insert into Class (Classcode, ClassName, Gradecode) values (?, ?, ?)", {code, name, grade});
  }
  void AddStudent(const QString& no, const QString& name, const QString& grade, const QString& cls,
                  const AdoValue& status = "1") {
    Run("insert into Tab_StudentInfo (StuNo, StuName, Gradecode, Classcode, StuStates) values (?, ?, ?, ?, ?)",
        {no, name, grade, cls, status});
  }

  // ---- The window ----
  CStuMngView* OpenStudents() { return OpenWindow<CStuMngView>(32783); }
  // The window of `command` (its view of class View), opened as the operator opens it.
  template <class View>
  View* OpenWindow(int command) {
    EXPECT_TRUE(main->RunCommand(command));
    auto* view = main->ActiveViewOf<View>();
    EXPECT_NE(view, nullptr);
    if (view) view->window()->resize(1300, 700);
    QApplication::processEvents();
    return view;
  }
  template <class Wnd>
  static void Click(Wnd* wnd, int id) {
    wnd->template DlgItem<QPushButton>(id)->click();
  }
  template <class Wnd>
  static void Type(Wnd* wnd, int id, const QString& text) {
    if (auto* edit = wnd->template DlgItem<QLineEdit>(id))
      edit->setText(text);
    else
      wnd->template DlgItem<QPlainTextEdit>(id)->setPlainText(text);
  }
  // Chooses the entry reading `text` (the one with item data `data` when given), as the operator does.
  template <class Wnd>
  static void Pick(Wnd* wnd, int comboId, const QString& text, const QVariant& data = QVariant()) {
    auto* combo = wnd->template DlgItem<QComboBox>(comboId);
    int index = -1;
    for (int i = 0; i < combo->count() && index < 0; ++i)
      if (combo->itemText(i) == text && (!data.isValid() || combo->itemData(i) == data)) index = i;
    ASSERT_GE(index, 0) << text.toStdString();
    combo->setCurrentIndex(index);
    emit combo->activated(index);
  }
  template <class Wnd>
  static QStringList Entries(Wnd* wnd, int comboId) {
    QStringList texts;
    auto* combo = wnd->template DlgItem<QComboBox>(comboId);
    for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
    return texts;
  }
  // Column `column` of every listed row, sorted (the statement has no order).
  static QStringList Listed(const records::CRecordView* view, int column = 1) {
    QStringList out;
    for (int r = 0; r < view->List().GetItemCount(); ++r) out << view->List().GetItemText(r, column);
    out.sort();
    return out;
  }
  static int RowOf(const records::CRecordView* view, const QString& key) {
    for (int r = 0; r < view->List().GetItemCount(); ++r)
      if (view->List().GetItemText(r, 1) == key) return r;
    return -1;
  }
  static void Select(records::CRecordView* view, const QStringList& keys) {
    view->List().SetItemState(-1, 0, CListCtrlCl::LVIS_SELECTED);
    for (const QString& key : keys)
      view->List().SetItemState(RowOf(view, key), CListCtrlCl::LVIS_SELECTED, CListCtrlCl::LVIS_SELECTED);
  }

  // The visible record dialogs of a class, in no particular order.
  template <class Dialog>
  QList<Dialog*> Shown() const {
    QList<Dialog*> out;
    for (Dialog* d : main->findChildren<Dialog*>())
      if (d->isVisible()) out << d;
    return out;
  }
  // Answers the next boxes in turn (the last answer repeats), recording their texts in `asked`.
  void AnswerBoxes(std::deque<int> answers) {
    auto queue = std::make_shared<std::deque<int>>(std::move(answers));
    platform::InstallBoxAnswerer([this, queue](const platform::BoxRequest& r) {
      asked << r.text;
      const int answer = queue->front();
      if (queue->size() > 1) queue->pop_front();
      return answer;
    });
  }
  // Runs what the event loop would: queued work and the deletions it asked for.
  static void Settle() {
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  CMainFrame* main = nullptr;
  QStringList answers;  // the file dialog's answer: the first entry, none for a cancel
  std::vector<platform::FileDialogRequest> requests;
  QStringList asked;
};

}  // namespace recordstest
