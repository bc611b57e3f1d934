// The login with the platform account against a real MariaDB server holding the platform fixture: the outcome of
// each kind of attempt, the remembered phone, the sign-up picture, and the login gate of the module commands.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QTest>
#include <QTimer>

#include "cloud/ui/DlgLogin.h"
#include "cloud/ui/DlgQRCode.h"
#include "core/Config.h"
#include "core/MySQLConn.h"
#include "platform/ado/adoconn.h"
#include "platform/profile.h"
#include "station/ThreadInfoProc.h"
#include "tests/core/frame_fixture.h"
#include "tests/testmain/mariadb.h"
#include "tests/testmain/screenshot.h"

namespace {

// The application object as start-up leaves it, connected to the test server's settings, with a new local
// database and a main frame.
class LoginRun : public frametest::FrameRun {
 public:
  // The constructor cannot use fatal assertions, so an unavailable server just leaves `db` null
  // and the tests check it afterwards. The settings are written before theApp.Create(). The ini
  // path is assigned again after Create, so that the scratch folder's file is the one in force
  // whatever Create leaves there.
  LoginRun() {
    makeStationDatabase();
    db = testsupport::PlatformDb();
    if (db) testsupport::WritePlatformSettings(path());
    theApp.Create();
    theApp.m_pMySql = std::make_unique<MySQLConn>();
    theApp.m_strIniPath = file("Quorbel.ini");
    theApp.m_bCanDelete = FALSE;  // so that the super-user's login shows
    theApp.m_bIsAdmin = FALSE;
  }
  // The order matters: the wait for the workers comes before Destroy, which ends the connections
  // they use. The check is non-fatal, so Destroy still runs when the 60 seconds pass. The base
  // destructor then resets the login flag and the registry root.
  ~LoginRun() {
    closeFrame();
    EXPECT_TRUE(AwaitDeviceWorkers(std::chrono::seconds(60)));  // a login's import uses theApp's connections
    theApp.Destroy();
  }
  // The rows of the local [wp_user], "id|fullname|sex|year|tel|addr".
  QStringList localAccounts() const {
    // This reads through a connection of its own, independent of those theApp holds. The query
    // sets no order, which is enough while the tests expect at most one row.
    AdoConnection conn;
    conn.Open(ADOConn::ConnectionString());
    QStringList out;
    for (auto rs = conn.OpenRecordset("select id, fullname, sex, year, tel, addr from wp_user"); !rs->IsEOF();
         rs->MoveNext()) {
      QStringList cells;
      // An empty column still gets its separator: the super-user without an address reads
      // "3|系统管理员|1|1975|sorel|".
      for (int i = 0; i < 6; ++i) cells << rs->GetCollect(i).toString();
      out << cells.join('|');
    }
    return out;
  }
  // One attempt in a dialog of its own; true when it ended the dialog with IDOK.
  bool attempt(const QString& phone, const QString& password) {
    // DoLogin is called directly, without a modal loop, so the outcome has to be read from the
    // dialog's result. State that must last from one attempt to the next can only lie in theApp or
    // in the databases, since the dialog ends here.
    CDlgLogin dlg;
    dlg.Create();
    dlg.SetDlgItemText(1093, phone);
    dlg.SetDlgItemText(1094, password);
    dlg.DoLogin();
    return dlg.result() == platform::IDOK;
  }

  // Null when the platform database could not be had. It is not deleted here.
  const testsupport::PlatformAccount* db = nullptr;
};

// A macro and not a function, because a failed ASSERT only returns from the function it stands in;
// inside a helper the test would carry on with a null `db`. Use it in the test body, after the
// LoginRun is made.
#define REQUIRE_PLATFORM_DB(run)                                                \
  ASSERT_NE((run).db, nullptr) << testsupport::PlatformDbError().toStdString(); \
  ASSERT_TRUE(testsupport::LoadPlatformSql())

struct LoginCase {
  const char* name;
  const char* phone;
  const char* password;
  // False points the attempt at a loopback port on which nothing listens.
  bool reachable;
  const char* message;   // empty: none
  // Also decides the expected outcome: a row here means the login must succeed, an empty text
  // means it must fail.
  const char* localRow;  // the local copy; empty: none
  // Expected value of both m_bIsAdmin and m_bCanDelete, which LoginRun sets to FALSE beforehand.
  bool superUser;
};

class Login : public testing::TestWithParam<LoginCase> {};

TEST_P(Login, GivesItsMessageAccountStateAndLocalCopy) {
  const LoginCase& c = GetParam();
  LoginRun run;
  REQUIRE_PLATFORM_DB(run);
  // Only the port is replaced, after the fixture has made its settings. A closed loopback port
  // refuses the connection at once, so this case does not wait for a time-out.
  if (!c.reachable) theApp.m_nRemotePort = testsupport::ClosedLoopbackPort();
  const bool ok = run.attempt(QString::fromUtf8(c.phone), QString::fromUtf8(c.password));
  EXPECT_EQ(ok, *c.localRow != '\0');
  EXPECT_EQ(run.boxes.texts(), *c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList());
  // Both fields take the phone as typed, which for the super-user is "sorel", and a failed attempt
  // must leave both empty.
  EXPECT_EQ(theApp.m_strLoginTel, ok ? QString::fromUtf8(c.phone) : QString());
  EXPECT_EQ(theApp.m_strNuid, ok ? QString::fromUtf8(c.phone) : QString());
  EXPECT_EQ(theApp.m_bIsAdmin, c.superUser ? TRUE : FALSE);
  EXPECT_EQ(theApp.m_bCanDelete, c.superUser ? TRUE : FALSE);
  EXPECT_EQ(run.localAccounts(), *c.localRow ? QStringList{QString::fromUtf8(c.localRow)} : QStringList());
}

// The blank phone gets the message for an unknown number, not the one for a missing number, so "
// " counts as input. The lambda turns each case's name into the test's suffix, as in
// Cases/Login.GivesItsMessageAccountStateAndLocalCopy/WrongPassword; googletest wants these names
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, Login,
    testing::Values(LoginCase{"RightPhoneAndPassword", "13900000001", "demo1234", true, "",
                              "1|王园长|0|1980|13900000001|北京市海淀区幸福路1号", false},
                    LoginCase{"WrongPassword", "13900000001", "demo12345", true, "主人，密码错了.", "", false},
                    LoginCase{"UnknownPhone", "13900000009", "demo1234", true, "主人，手机号错了.", "", false},
                    LoginCase{"PhoneOfBlanks", "   ", "demo1234", true, "主人，手机号错了.", "", false},
                    LoginCase{"ChinesePassword", "13900000002", "幼儿园2024", true, "",
                              "2|周老师|0|1985|13900000002|上海市徐汇区", false},
                    LoginCase{"SuperUser", "sorel", "sorel2024", true, "", "3|系统管理员|1|1975|sorel|", true},
                    LoginCase{"UnreachableServer", "13900000001", "demo1234", false, "主人，是不是网络出问题了？", "",
                              false},
                    LoginCase{"NoPhone", "", "demo1234", true, "主人，您没有输入手机号呢.", "", false},
                    LoginCase{"NoPassword", "13900000001", "", true, "主人，您还没输入密码呢.", "", false}),
    [](const testing::TestParamInfo<LoginCase>& info) { return std::string(info.param.name); });

TEST(LoginDialog, ASecondAttemptConnectsAnewAndAKnownAccountAddsNoLocalRow) {
  LoginRun run;
  REQUIRE_PLATFORM_DB(run);
  // The failed attempt goes first, so the next one has to work with whatever it left in theApp.
  EXPECT_FALSE(run.attempt("13900000001", "wrong"));
  EXPECT_TRUE(run.attempt("13900000001", "demo1234"));
  // Changed platform values are not copied: the first copy stays.
  ASSERT_TRUE(testsupport::RunPlatformSql("UPDATE wp_user SET fullname = '新名字' WHERE id = 1"));
  // Account 1 is in the local table by now, while the platform calls it 新名字.
  EXPECT_TRUE(run.attempt("13900000001", "demo1234"));
  // A single row with the old name shows both that nothing was added and that nothing was
  // overwritten.
  EXPECT_EQ(run.localAccounts(), QStringList{"1|王园长|0|1980|13900000001|北京市海淀区幸福路1号"});
  EXPECT_EQ(run.boxes.texts(), QStringList{"主人，密码错了."});
}

// A server that takes the connection and never greets holds the login only for the set time-out.
TEST(LoginDialog, ASilentServerEndsTheAttemptAfterTheConnectTimeOut) {
  // No platform database is required here, since the test brings its own listener and `db` may be
  // null.
  LoginRun run;
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  // The port stays 0 from the initialiser, so the kernel picks a free one at bind; getsockname
  // below reads it back for theApp.
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(listener, 4), 0);  // the kernel completes the handshake; nobody ever answers
  getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
  platform::WritePrivateProfileString("Platform", "ConnectTimeout", "1", run.file("Station.ini"));
  // These replace the host and port that the fixture's settings may have given, and must be set
  // before the attempt.
  theApp.m_szRemoteHost = "127.0.0.1";
  theApp.m_nRemotePort = ntohs(a.sin_port);
  EXPECT_FALSE(run.attempt("13900000001", "demo1234"));
  EXPECT_EQ(run.boxes.texts(), QStringList{"主人，是不是网络出问题了？"});
  // The listener has to stay open until the attempt is over. Closed earlier, the port would refuse
  // the connection, which brings up the same message without any waiting.
  close(listener);
}

TEST(LoginDialog, ShowsTheRememberedPhoneAndKeepsEachChangeButNoPassword) {
  LoginRun run;
  // Stored before the dialog is created, because the phone field is expected to show it straight
  // after Create.
  config::Write(config::kUsrName, "13900000001", theApp.m_strIniPath);
  CDlgLogin dlg;
  ASSERT_TRUE(dlg.Create());
  dlg.ShowWindow(platform::SW_SHOW);
  EXPECT_EQ(dlg.GetDlgItemText(1093), "13900000001");
  testsupport::SaveScreenshot(&dlg, "login_336");
  dlg.GetDlgItem(1093)->setFocus();
  // One key press must reach the file with no login in between: the last digit goes, and
  // 13900000001 becomes 1390000000.
  QTest::keyClick(dlg.GetDlgItem(1093), Qt::Key_Backspace);
  EXPECT_EQ(config::Read(config::kUsrName, theApp.m_strIniPath), "1390000000");
  QTest::keyClicks(dlg.GetDlgItem(1094), "secret-text");
  dlg.GetDlgItem(1093)->setFocus();
  // The phone is edited once more after the password was typed, so that a write of the settings
  // happens while the password field is filled. The whole file is then searched, whatever key the
  // text might stand under.
  QTest::keyClicks(dlg.GetDlgItem(1093), "2");
  EXPECT_EQ(config::Read(config::kUsrName, theApp.m_strIniPath), "13900000002");
  EXPECT_FALSE(run.read("Quorbel.ini").contains("secret-text"));
}

TEST(LoginDialog, EachSignUpClickOpensAPictureWindowThatClosesWithTheDialog) {
  LoginRun run;
  QDir().mkpath(run.file("QRCode"));
  ASSERT_TRUE(QFile::copy(KV_TEST_DIR "/fixtures/photos/baby101.jpg", run.file("QRCode/Kelvanu.jpg")));
  // Declared outside the block so that it outlives the dialog. A QPointer turns null when its
  // window is deleted, which is what the last loop checks.
  QList<QPointer<CDlgQRCode>> pictures;
  {
    CDlgLogin dlg;
    ASSERT_TRUE(dlg.Create());
    for (int click = 0; click < 3; ++click) {
      QTest::mouseClick(dlg.DlgItem<QAbstractButton>(1117), Qt::LeftButton);
      // The member is read after each click because it moves on to the newest window; the earlier
      // ones can be reached only through this list.
      pictures << dlg.m_pDlgQrCode;
    }
    ASSERT_EQ(pictures.size(), 3);
    EXPECT_NE(pictures[0], pictures[2]);
    for (const auto& picture : pictures) EXPECT_TRUE(picture->isVisible());
    EXPECT_TRUE(pictures[2]->m_bPictureLoaded);
    EXPECT_TRUE(pictures[2]->m_picture.HasPicture());
    testsupport::SaveScreenshot(pictures[2], "qrcode_378");
  }
  for (const auto& picture : pictures) EXPECT_TRUE(picture.isNull());
  EXPECT_TRUE(run.boxes.texts().isEmpty());
}

// The window must still appear when QRCode/Kelvanu.jpg is absent; only m_bPictureLoaded tells the
// difference, and no message box comes up.
TEST(LoginDialog, WithoutThePictureFileTheWindowOpensEmptyAndSilently) {
  LoginRun run;
  CDlgLogin dlg;
  ASSERT_TRUE(dlg.Create());
  dlg.ShowSignUpQrCode();
  EXPECT_TRUE(dlg.m_pDlgQrCode->isVisible());
  EXPECT_FALSE(dlg.m_pDlgQrCode->m_bPictureLoaded);
  EXPECT_TRUE(run.boxes.texts().isEmpty());
}

// Runs `act` on each login dialog once it is shown modally; counts the dialogs.
class LoginAnswerer {
 public:
  // The command that opens the login blocks in the dialog's own event loop, so the answer has to
  // come from a timer firing inside that loop. Create the answerer before giving the command.
  explicit LoginAnswerer(std::function<void(CDlgLogin&)> act) : act_(std::move(act)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* dlg = dynamic_cast<CDlgLogin*>(QApplication::activeModalWidget());
      if (!dlg || dlg->property("answered").toBool()) return;
      // Marked before act_ runs, so that a tick during an event loop inside act_ does not answer
      // the same dialog twice.
      dlg->setProperty("answered", true);  // a later dialog may sit at the same address
      ++shown;
      act_(*dlg);
    });
    timer_.start(5);
  }
  int shown = 0;

 private:
  std::function<void(CDlgLogin&)> act_;
  QTimer timer_;
};

TEST(LoginGate, ACancelledLoginOpensNothingAndTheNextCommandAsksAgain) {
  LoginRun run;
  REQUIRE_PLATFORM_DB(run);
  CMainFrame* frame = run.openFrame();
  // Cancelling leaves m_bLoggedIn FALSE, so the second command, for another module, has to ask
  // again and brings the count to 2.
  LoginAnswerer cancel([](CDlgLogin& dlg) { dlg.EndDialog(platform::IDCANCEL); });
  frame->RunCommand(32789);
  EXPECT_EQ(cancel.shown, 1);
  EXPECT_TRUE(run.windows().isEmpty());
  EXPECT_EQ(theApp.m_bLoggedIn, FALSE);
  frame->RunCommand(32775);
  EXPECT_EQ(cancel.shown, 2);
  EXPECT_TRUE(run.windows().isEmpty());
}

TEST(LoginGate, AFailedAttemptThenCancelOpensNothing) {
  LoginRun run;
  REQUIRE_PLATFORM_DB(run);
  run.openFrame();
  LoginAnswerer failThenCancel([](CDlgLogin& dlg) {
    dlg.SetDlgItemText(1093, "13900000001");
    dlg.SetDlgItemText(1094, "wrong");
    dlg.DoLogin();
    // A failed DoLogin leaves the dialog open. Without this call the modal loop would go on for
    // good, as the answerer handles each dialog once.
    dlg.EndDialog(platform::IDCANCEL);
  });
  theApp.OpenModuleCommand(32789);
  EXPECT_EQ(run.boxes.texts(), QStringList{"主人，密码错了."});
  EXPECT_TRUE(run.windows().isEmpty());
  EXPECT_EQ(theApp.m_bLoggedIn, FALSE);
}

TEST(LoginGate, AfterOneLoginEveryModuleOpensAtOnceAndTheDisabledCommandsStayDisabled) {
  LoginRun run;
  REQUIRE_PLATFORM_DB(run);
  CMainFrame* frame = run.openFrame();
  LoginAnswerer superUser([](CDlgLogin& dlg) {
    dlg.SetDlgItemText(1093, "sorel");
    dlg.SetDlgItemText(1094, "sorel2024");
    // A successful DoLogin ends the dialog itself, so no EndDialog follows.
    dlg.DoLogin();
  });
  frame->RunCommand(32789);
  EXPECT_EQ(superUser.shown, 1);
  EXPECT_EQ(theApp.m_bLoggedIn, TRUE);
  EXPECT_EQ(run.titles(), QStringList{"安全交接"});
  // The window opened above keeps its first place and gets no double, and the count of login
  // dialogs must stay at 1 throughout.
  for (const ModuleCommand& command : kModuleCommands) theApp.OpenModuleCommand(command.commandId);
  EXPECT_EQ(superUser.shown, 1);
  EXPECT_EQ(run.titles(), (QStringList{"安全交接", "班级管理", "学生管理", "教师管理", "家长配卡", "教师考勤",
                                       "教师配卡", "智能卡", "广播管理"}));
  // Not even the super-user's login enables these commands.
  for (int command : {32792, 32793, 32794, 32795, 60001}) EXPECT_FALSE(run.enabled(command)) << command;
  testsupport::SaveScreenshot(frame, "main_frame_modules");
}

}  // namespace
