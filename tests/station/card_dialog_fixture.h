#pragma once
// The card dialogs and pickers in a real main frame, on a new local database made from the schema, with the
// simulated card reader, every box answered and recorded, and file dialogs answered. Seam views stand for the
// two card windows: each is the view of a child frame of the main frame and records what the dialogs and the
// pickers ask of it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QPointer>
#include <QTest>
#include <vector>

#include "core/ui/ChildFrm.h"
#include "core/ui/DocTemplates.h"
#include "core/ui/XTreeCtrl.h"
#include "devices/cardreader/cardreader.h"
#include "devices/cardreader/cardsim.h"
#include "platform/ado/adoconn.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/profile.h"
#include "platform/ui/filedlg.h"
#include "station/ui/CardWindow.h"
#include "station/ui/DlgFamilyInfo.h"
#include "station/ui/DlgTCherCardInfo.h"
#include "station/ui/PersonPicker.h"
#include "tests/core/frame_fixture.h"
#include "tests/testmain/screenshot.h"

namespace cardtest {

inline constexpr char kKeyHex[] = "A0B1C2D3E4F5";

inline QByteArray FixturePhoto(const char* name) {
  QFile f(QStringLiteral(KV_SOURCE_DIR "/tests/fixtures/photos/") + QString::fromLatin1(name));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A card window as the dialogs and pickers see it.
template <class Side>
class SeamView : public QWidget, public platform::CWnd, public Side {
 public:
  SeamView() : CWnd(this) {
    for (platform::UINT message : {WM_FAMILYVIEW_STUDENT_PICKED, WM_TCARDVIEW_TEACHER_PICKED})
      MapMessage(message, [this](platform::WPARAM w, platform::LPARAM) -> platform::LRESULT {
        picked.push_back(*reinterpret_cast<const QString*>(w));
        return 1;
      });
  }
  QString CardWindowMode() const override { return mode; }
  void SetHolderCondition(const QString& number) override { condition = number; }
  void QueryCardList() override { queries.push_back(condition); }

  QString mode;
  QString condition;
  std::vector<QString> queries;  // the condition each query ran with
  std::vector<QString> picked;
};
using ParentSeamView = SeamView<ParentCardWindow>;
using StaffSeamView = SeamView<StaffCardWindow>;

class CardFixture : public ::testing::Test, public frametest::FrameRun {
 protected:
  void SetUp() override {
    devices::cardsim::ResetForTests();
    write("Station.ini", QByteArray("[Devices]\nCOM1=simulator\nCardKeyA=") + kKeyHex + "\n");
    QString error;
    ASSERT_TRUE(makeStationDatabase(&error)) << error.toStdString();
    theApp.m_adoConn = std::make_unique<ADOConn>();
    theApp.m_hReader = rf_init(0, 9600);
    ASSERT_NE(theApp.m_hReader, 0);
    platform::SetClockForTests(QDateTime(QDate(2026, 3, 5), QTime(9, 8, 7)));
    platform::InstallFileDialogAnswerer([this](const platform::FileDialogRequest& r) {
      fileRequests.push_back(r);
      return chosenFile;
    });
    main = openFrame();
    parentFrame = AddView(parentView = new ParentSeamView, "家长卡");
    staffFrame = AddView(staffView = new StaffSeamView, "教师卡");
    otherFrame = AddView(new QWidget, "学生信息");

    Run("insert into Grade (gradecode, GradeName) values ('01', '小班')");
    Run("insert into Class (Classcode, ClassName, Gradecode) values ('0101', '小一班', '01')");
    Run("insert into Tab_StudentInfo (StuNo, StuName, Gradecode, Classcode, StuImage) values (?, ?, '01', '0101', ?)",
        {"S001", "王小丫", childPhoto});
    Run("insert into Tab_TeacherInfo (wkNo, wkName, wkSex, GradeCode, ClassCode, wkImage) "
        "values ('T001', '李老师', '女', '01', '0101', ?)",
        {teacherPhoto});
  }

  void TearDown() override {
    main->MdiArea()->closeAllSubWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    closeFrame();  // with the dialogs and pickers, its children
    platform::InstallFileDialogAnswerer({});
    devices::cardsim::SetFailingCall(std::nullopt);
    if (theApp.m_hReader) rf_exit(theApp.m_hReader);
    theApp.m_hReader = 0;
    theApp.m_adoConn.reset();
    platform::SetClockForTests(QDateTime());
  }

  CChildFrame* AddView(QWidget* view, const char* title) {
    auto* document = new CDocument(nullptr);
    document->SetTitle(QString::fromUtf8(title));
    auto* child = new CChildFrame(document, view);
    main->MdiArea()->addSubWindow(child);
    child->show();
    return child;
  }
  void Activate(CChildFrame* child) { main->MdiArea()->setActiveSubWindow(child); }

  void Run(const QString& sql, const AdoValues& values = {}) { ASSERT_TRUE(theApp.m_adoConn->RunSql(sql, values)); }
  // The rows of a query, each as its fields joined by "|".
  static QStringList Rows(const QString& sql) {
    QStringList rows;
    AdoRecordsetPtr rs = theApp.m_adoConn->OpenQuery(sql);
    for (; !rs->IsEOF(); rs->MoveNext()) {
      QStringList fields;
      for (int i = 0; i < rs->GetFieldCount(); ++i) fields << rs->GetCollect(i).toString();
      rows << fields.join(u'|');
    }
    return rows;
  }
  QString Ini(const char* section, const char* key) {
    return platform::GetPrivateProfileString(section, key, "-", file("Quorbel.ini"));
  }

  static void Place(const char* identity) {
    devices::cardsim::PlaceCard(devices::cardsim::MakeCard(0x1234, identity, *devices::cardsim::KeyFromHex(kKeyHex)));
  }
  // A registered card.
  void AddCard(const char* identity, const char* number, const char* type, const char* status) {
    Run("insert into Tab_ElecLabelInfo (ElecLabel, ElecLabelNo, CardTypeCode, CardStatus) values (?, ?, ?, ?)",
        {identity, number, type, status});
  }
  // The card's number after one tick of `dlg` with the card on the reader.
  template <class Dialog>
  QString Present(Dialog* dlg, const char* identity) {
    Place(identity);
    dlg->PollCardReader();
    return dlg->CardNumber();
  }

  CMainFrame* main = nullptr;
  ParentSeamView* parentView = nullptr;
  StaffSeamView* staffView = nullptr;
  CChildFrame* parentFrame = nullptr;
  CChildFrame* staffFrame = nullptr;
  CChildFrame* otherFrame = nullptr;
  std::vector<platform::FileDialogRequest> fileRequests;
  QString chosenFile;  // empty: the file dialog is cancelled
  const QByteArray childPhoto = FixturePhoto("baby101.jpg");
  const QByteArray parentPhoto = FixturePhoto("family201.jpg");
  const QByteArray teacherPhoto = FixturePhoto("teacher301.jpg");
};

}  // namespace cardtest
