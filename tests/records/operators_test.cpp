// The operator accounts dialog and the password change dialog, opened by the main frame's commands as the
// ribbon would once it enabled them.
#include <gtest/gtest.h>

#include <QPointer>

#include "core/MD5.h"
#include "records/DlgOperator.h"
#include "tests/records/records_fixture.h"
#include "tests/testmain/screenshot.h"

namespace {

using recordstest::RecordsTest;

// Expected digests come from the same CMD5 class, so a test compares stored text against a
// computed value and holds no literal hash.
QString Digest(const QString& text) { return CMD5().MD5Hex(text); }

class OperatorsTest : public RecordsTest {
 protected:
  // Takes the last visible dialog after the command. Shown promises no order, so the result is
  // certain to be the new dialog only while no other operator dialog is open. Callers close the
  // earlier one first.
  CDlgOperator* OpenOperators() {
    main->OnOperatorManage();
    const QList<CDlgOperator*> shown = Shown<CDlgOperator>();
    return shown.isEmpty() ? nullptr : shown.back();
  }
  CDlgModPwd* OpenPassword() {
    main->OnModifyPassword();
    const QList<CDlgModPwd*> shown = Shown<CDlgModPwd>();
    return shown.isEmpty() ? nullptr : shown.back();
  }
  // Writes the row straight into the table, past the dialog's own checks. The fixed CreateTime
  // differs from the fixture's clock, so a row added this way can be told from one added by the
  // dialog.
  void AddAccount(const QString& name, const QString& password) {
    Run("insert into Operator (OpName, OpPwd, CreateTime) values (?, ?, '2024-01-01 08:00:00')",
        {name, Digest(password)});
  }
  // The names in the list, top to bottom, as "number:name".
  static QStringList Listed(CDlgOperator* dlg) {
    auto* list = dlg->DlgItem<CListCtrlCl>(CDlgOperator::IDC_LIST);
    QStringList rows;
    for (int r = 0; r < list->GetItemCount(); ++r) rows << list->GetItemText(r, 0) + ":" + list->GetItemText(r, 1);
    return rows;
  }
  // Index -1 clears the selection of the whole list first, so an empty `names` leaves nothing
  // selected. A name held by several rows selects all of them.
  static void SelectNames(CDlgOperator* dlg, const QStringList& names) {
    auto* list = dlg->DlgItem<CListCtrlCl>(CDlgOperator::IDC_LIST);
    list->SetItemState(-1, 0, CListCtrlCl::LVIS_SELECTED);
    for (int r = 0; r < list->GetItemCount(); ++r)
      if (names.contains(list->GetItemText(r, 1)))
        list->SetItemState(r, CListCtrlCl::LVIS_SELECTED, CListCtrlCl::LVIS_SELECTED);
  }
  // Reads the table, not the list, so a test can tell what was really deleted from what the dialog
  // shows. Ordering by OpNo makes the result comparable with a fixed list.
  QStringList Stored() {
    QStringList names;
    AdoRecordsetPtr rs = theApp.m_adoConn->OpenQuery("select OpName from Operator order by OpNo");
    for (; rs->IsOpen() && !rs->IsEOF(); rs->MoveNext()) names << rs->GetCollect(0).toString();
    return names;
  }
};

TEST_F(OperatorsTest, OpensEmptyWithTheInstallationsPasswordAndNewOnEachCommand) {
  struct Case {
    const char* ini;
    const char* shown;
  } cases[] = {
      {"[Operators]\nDefaultPassword=470392\n", "470392"}, {"", ""},  // the program holds no password of its own
  };
  for (const Case& c : cases) {
    write("Station.ini", c.ini);
    // The table holds one account in the first pass and two in the second, so the empty list
    // expected below shows that opening the dialog does not query.
    AddAccount("amy", "x");
    CDlgOperator* dlg = OpenOperators();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->GetDlgItemText(CDlgOperator::IDC_OP_PWD), QString::fromUtf8(c.shown));
    EXPECT_EQ(dlg->GetDlgItemText(CDlgOperator::IDC_OP_NAME), "");
    EXPECT_TRUE(Listed(dlg).isEmpty());
    EXPECT_FALSE(dlg->DlgItem<QWidget>(CDlgOperator::IDC_MODIFY)->isVisible());
    dlg->close();
    Settle();
    EXPECT_TRUE(Shown<CDlgOperator>().isEmpty());
  }
  // Two commands with no close between them must give two dialogs: the command neither reuses nor
  // raises the one already open.
  main->OnOperatorManage();
  main->OnOperatorManage();
  EXPECT_EQ(Shown<CDlgOperator>().size(), 2);
  testsupport::SaveScreenshot(Shown<CDlgOperator>().back(), "operators");
}

TEST_F(OperatorsTest, AddsListsAndDeletesByName) {
  CDlgOperator* dlg = OpenOperators();
  ASSERT_NE(dlg, nullptr);
  struct Add {
    const char* name;
    const char* password;
    const char* box;
  } adds[] = {
      {"", "p", "用户名不能为空."},   {"amy", "", "密码不能为空."},
      {"amy", "p1", "用户添加成功."}, {"amy", "p2", "该用户名已存在."},  // one account per name
      {" ", " ", "用户添加成功."},                                       // blanks are a name and a password
  };
  for (const Add& a : adds) {
    boxes.clear();
    Type(dlg, CDlgOperator::IDC_OP_NAME, QString::fromUtf8(a.name));
    Type(dlg, CDlgOperator::IDC_OP_PWD, QString::fromUtf8(a.password));
    Click(dlg, CDlgOperator::IDC_ADD);
    EXPECT_EQ(boxes.texts(), QStringList{QString::fromUtf8(a.box)}) << a.name << "/" << a.password;
  }
  EXPECT_EQ(Listed(dlg), (QStringList{"0:amy", "1: "}));
  EXPECT_EQ(One("select OpPwd from Operator where OpNo = 1"), Digest("p1"));
  EXPECT_EQ(One("select CreateTime from Operator where OpNo = 2"), "2024-03-05 10:00:00");
  EXPECT_EQ(dlg->GetDlgItemText(CDlgOperator::IDC_OP_NAME), " ");  // the edits keep their texts

  boxes.clear();
  SelectNames(dlg, {"amy"});
  boxes.setAnswer(platform::IDYES);
  Click(dlg, CDlgOperator::IDC_DELETE);
  EXPECT_EQ(boxes.texts(), (QStringList{"确认要删除？", "删除成功."}));
  EXPECT_EQ(Stored(), QStringList{" "});
  EXPECT_EQ(Listed(dlg), QStringList{"0: "});

  boxes.clear();
  SelectNames(dlg, {});
  Click(dlg, CDlgOperator::IDC_DELETE);
  EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(OperatorsTest, OnlyTheAccountNamedExactlySorelIsKept) {
  for (const char* name : {"sorel", "bob", "Sorel", "ann"}) AddAccount(name, "x");
  CDlgOperator* dlg = OpenOperators();
  ASSERT_NE(dlg, nullptr);
  Click(dlg, CDlgOperator::IDC_QUERY);
  // The cases share one table and build on each other. Refusing sorel in the first also stops the
  // delete for bob, who is never asked about. In the second, bob gets No and Sorel gets Yes, and
  // IDOK closes the success box. The third starts without Sorel, and its single No repeats for
  // both names.
  struct Case {
    QStringList selected;
    std::deque<int> answers;
    QStringList asked;
    QStringList left;
  } cases[] = {
      {{"sorel", "bob"}, {platform::IDYES}, {"超级用户不可删除."}, {"sorel", "bob", "Sorel", "ann"}},
      {{"bob", "Sorel"},
       {platform::IDNO, platform::IDYES, platform::IDOK},
       {"确认要删除？", "确认要删除？", "删除成功."},
       {"sorel", "bob", "ann"}},
      {{"bob", "ann"}, {platform::IDNO}, {"确认要删除？", "确认要删除？"}, {"sorel", "bob", "ann"}},
  };
  for (const Case& c : cases) {
    // AnswerBoxes appends to `asked` and does not empty it, so texts from the case before would
    // otherwise be compared again.
    asked.clear();
    AnswerBoxes(c.answers);
    SelectNames(dlg, c.selected);
    Click(dlg, CDlgOperator::IDC_DELETE);
    EXPECT_EQ(asked, c.asked) << c.selected.join(',').toStdString();
    EXPECT_EQ(Stored(), c.left) << c.selected.join(',').toStdString();
  }
}

TEST_F(OperatorsTest, NamesGoAsStoredAndEachNameIsOneAccount) {
  for (const char* name : {"abc ", "sorel ", "sorel"}) AddAccount(name, "x");
  CDlgOperator* dlg = OpenOperators();
  ASSERT_NE(dlg, nullptr);
  Click(dlg, CDlgOperator::IDC_QUERY);
  EXPECT_EQ(Listed(dlg), (QStringList{"0:abc ", "1:sorel ", "2:sorel"}));
  struct Case {
    const char* name;
    QStringList asked;
    QStringList left;
  } cases[] = {
      {"abc ", {"确认要删除？", "删除成功."}, {"sorel ", "sorel"}},
      {"sorel ", {"确认要删除？", "删除成功."}, {"sorel"}},  // not the super user
      {"sorel", {"超级用户不可删除."}, {"sorel"}},
  };
  for (const Case& c : cases) {
    asked.clear();
    AnswerBoxes({platform::IDYES, platform::IDOK});
    SelectNames(dlg, {QString::fromUtf8(c.name)});
    Click(dlg, CDlgOperator::IDC_DELETE);
    EXPECT_EQ(asked, c.asked) << c.name;
    EXPECT_EQ(Stored(), c.left) << c.name;
  }
  Type(dlg, CDlgOperator::IDC_OP_PWD, "p");
  for (const auto& [name, box] : {std::pair{"sorel", "该用户名已存在."}, {"sorel ", "用户添加成功."}}) {
    asked.clear();
    Type(dlg, CDlgOperator::IDC_OP_NAME, QString::fromUtf8(name));
    Click(dlg, CDlgOperator::IDC_ADD);
    EXPECT_EQ(asked, QStringList{QString::fromUtf8(box)}) << name;
  }
  EXPECT_EQ(Stored(), (QStringList{"sorel", "sorel "}));
}

TEST_F(OperatorsTest, AFailedReadEmptiesTheListAndAddsNothing) {
  AddAccount("amy", "x");
  CDlgOperator* dlg = OpenOperators();
  ASSERT_NE(dlg, nullptr);
  Click(dlg, CDlgOperator::IDC_QUERY);
  ASSERT_EQ(Listed(dlg), QStringList{"0:amy"});
  Run("alter table Operator rename to OperatorGone");
  boxes.clear();
  Click(dlg, CDlgOperator::IDC_QUERY);
  EXPECT_EQ(boxes.texts().size(), 1);  // the connection's
  EXPECT_TRUE(Listed(dlg).isEmpty());
  boxes.clear();
  Type(dlg, CDlgOperator::IDC_OP_NAME, "bob");
  Type(dlg, CDlgOperator::IDC_OP_PWD, "p");
  Click(dlg, CDlgOperator::IDC_ADD);
  EXPECT_EQ(boxes.texts().size(), 1);  // the name could not be looked up: nothing is added
  Run("alter table OperatorGone rename to Operator");
  EXPECT_EQ(Stored(), QStringList{"amy"});
}

TEST_F(OperatorsTest, PasswordChangeOfTheLoggedInAccount) {
  // Each row fails at one check, which fixes their order: old password present, repetition
  // present, both equal, then the match with the stored digest. A login with no account gets the
  // same text as a wrong password, and an empty new password is accepted.
  struct Case {
    const char* what;
    const char* login;
    const char* old;
    const char* again;
    const char* fresh;
    const char* box;
    const char* stored;  // the password whose digest the account keeps
  } cases[] = {
      {"no login", "", "a", "a", "b", "输入旧密码错误.", "a"},
      {"old empty", "138", "", "a", "b", "请输入旧密码.", "a"},
      {"again empty", "138", "a", "", "b", "请再次输入旧密码.", "a"},
      {"old texts differ", "138", "a", "A", "b", "两次输入的旧密码不一致.", "a"},
      {"wrong old", "138", "b", "b", "c", "输入旧密码错误.", "a"},
      {"no such account", "139", "a", "a", "b", "输入旧密码错误.", "a"},
      {"success", "138", "a", "a", "b", "密码修改成功.", "b"},
      {"empty new password", "138", "a", "a", "", "密码修改成功.", ""},
  };
  for (const Case& c : cases) {
    // Every case starts again from one account with password "a". The query for OpPwd below has no
    // condition, so it relies on this being the single row.
    Run("delete from Operator");
    AddAccount("138", "a");
    theApp.m_strLoginTel = QString::fromUtf8(c.login);
    CDlgModPwd* dlg = OpenPassword();
    ASSERT_NE(dlg, nullptr);
    Type(dlg, CDlgModPwd::IDC_OLD_PWD, QString::fromUtf8(c.old));
    Type(dlg, CDlgModPwd::IDC_OLD_PWD_AGAIN, QString::fromUtf8(c.again));
    Type(dlg, CDlgModPwd::IDC_NEW_PWD, QString::fromUtf8(c.fresh));
    boxes.clear();
    Click(dlg, platform::IDOK);
    EXPECT_EQ(boxes.texts(), QStringList{QString::fromUtf8(c.box)}) << c.what;
    EXPECT_EQ(One("select OpPwd from Operator"), Digest(QString::fromUtf8(c.stored))) << c.what;
    EXPECT_TRUE(dlg->isVisible()) << c.what;
    // The comparison goes through QByteArray because comparing two `const char*` values would
    // compare addresses, not texts.
    if (QByteArray(c.what) == "success") {  // the same texts again: the old password is no longer the stored one
      boxes.clear();
      Click(dlg, platform::IDOK);
      EXPECT_EQ(boxes.texts(), QStringList{"输入旧密码错误."});
      testsupport::SaveScreenshot(dlg, "password");
    }
    dlg->close();
    Settle();
  }
  // theApp outlives the test and the fixture's TearDown does not reset the login, so it is cleared
  // here for the tests that follow.
  theApp.m_strLoginTel.clear();
}

TEST_F(OperatorsTest, AFailingPasswordUpdateClosesTheDialog) {
  AddAccount("138", "a");
  Run("create trigger refuse before update on Operator begin select raise(abort, 'refused'); end");
  theApp.m_strLoginTel = "138";
  // The dialog is expected to be deleted during the test. A QPointer turns null when that happens,
  // where a plain pointer would dangle.
  QPointer<CDlgModPwd> dlg = OpenPassword();
  ASSERT_FALSE(dlg.isNull());
  // The new password stays empty, which the dialog accepts, so the save gets as far as the update
  // that the trigger aborts.
  for (int id : {CDlgModPwd::IDC_OLD_PWD, CDlgModPwd::IDC_OLD_PWD_AGAIN}) Type(dlg.data(), id, "a");
  Click(dlg.data(), platform::IDOK);
  Settle();
  EXPECT_EQ(boxes.texts().size(), 1);  // the connection's, with the database's description
  EXPECT_FALSE(boxes.texts().join("").contains("密码修改成功."));
  EXPECT_TRUE(dlg.isNull());
  EXPECT_EQ(One("select OpPwd from Operator"), Digest("a"));
  theApp.m_strLoginTel.clear();
}

}  // namespace
