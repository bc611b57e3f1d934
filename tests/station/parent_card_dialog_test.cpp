// The parent card dialog: its card read, its submits in the issue and change uses, the details use, and what it
// does while another window is active.
#include <QLineEdit>
#include <QPushButton>

#include "tests/station/card_dialog_fixture.h"

namespace cardtest {
namespace {

// A card number is the type code, the day and a five-digit count: "02", "20260304" and "00001".
// The first card registered on 5 March accordingly gets "022026030500001".
constexpr char kOwnCard[] = "022026030400001";    // bound to 王大明
constexpr char kOtherCard[] = "022026030400002";  // bound to 赵敏
constexpr char kStoppedCard[] = "022026030400003";
// The time expected on whatever a submit stores, unpadded. It differs from the time in AddParent,
// so a test can tell a row that was stamped anew from one left alone.
constexpr char kTime[] = "2026-3-5 9:8:7";

class ParentCardDialog : public CardFixture {
 protected:
  void SetUp() override {
    CardFixture::SetUp();
    // The last argument is the card's status: "1" is in use and "2" stopped, while a newly
    // registered card has "0", free. The order matters, because Cards() lists by insertion and
    // ModifyCase::cardStates relies on it.
    AddCard("CARD-OWN", kOwnCard, "02", "1");
    AddCard("CARD-OTHER", kOtherCard, "02", "1");
    AddCard("CARD-STOP", kStoppedCard, "02", "2");
    AddParent("2026030400001", kOwnCard, "王大明", parentPhoto);
    AddParent("2026030400002", kOtherCard, "赵敏", QByteArray());
    // A submit acts only while the dialog's own window is the active one, so that window is
    // brought to the front before each test.
    Activate(parentFrame);
    dlg = CCardDialog::New<CDlgFamilyInfo>();
    ASSERT_TRUE(dlg);
    chosenFile = QStringLiteral(KV_SOURCE_DIR "/tests/fixtures/photos/family202.jpg");
  }
  // An empty photo is bound as a null value, so length(fImage) reads back as empty text instead of
  // 0.
  void AddParent(const char* familyNo, const char* card, const char* name, const QByteArray& photo) {
    Run("insert into Tab_FamilyInfo (FamilyNo, UserID, ElecLabelNo, fName, fChengHu, StuNo, fHandlCardTime, fImage) "
        "values (?, ?, ?, ?, '爸爸', 'S001', '2026-3-4 8:0:0', ?)",
        {familyNo, familyNo, card, name, photo.isEmpty() ? AdoValue() : AdoValue(photo)});
  }
  // The row as the window hands it over, keyed by column number. It holds neither the child's
  // grade and class nor a photograph; the dialog has to find those itself.
  static RowMap RowOf(const char* familyNo, const char* card, const char* name) {
    return {{"1", "0"},  {"2", familyNo}, {"3", card},      {"4", "S001"},  {"5", "王小丫"},
            {"8", name}, {"9", "爸爸"},   {"10", "110101"}, {"11", "工厂"}, {"12", "13800000000"}};
  }
  // The mode is set before the dialog opens because a submit depends on it: with "查询" it does
  // nothing.
  void Issue() {
    parentView->mode = "添加";
    dlg->OpenForIssue("家长配卡");
    dlg->KillTimer(CDlgFamilyInfo::kReadTimer);  // the tests run the ticks themselves
  }
  void Modify(const RowMap& row) {
    parentView->mode = "修改";
    dlg->OpenForChange("信息修改", row);
    dlg->KillTimer(CDlgFamilyInfo::kReadTimer);
  }
  void Submit() { dlg->DlgItem<QPushButton>(platform::IDOK)->click(); }
  // Each row becomes one text with its columns joined by "|" and nulls left empty. The photograph
  // is compared by its length.
  static QStringList Parents() {
    return Rows(
        "select FamilyNo, UserID, ElecLabelNo, fName, StuNo, fHandlCardTime, States, Remark, "
        "length(fImage) from Tab_FamilyInfo order by SerialNo");
  }
  // Insertion order makes last() the card registered most recently.
  static QStringList Cards() {
    return Rows("select ElecLabelNo, CardTypeCode, CardStatus, fHandlCardTime from Tab_ElecLabelInfo order by rowid");
  }
  static QStringList Stops() {
    return Rows("select ElecLabelNo, Person, StuNo, CardTypeCode, CardStatus, fHandlCardTime from Tab_StopCardInfo");
  }

  // A dialog no window keeps is deleted after it is hidden. The QPointer then turns null instead
  // of dangling, and tests check it for that.
  QPointer<CDlgFamilyInfo> dlg;
};

TEST_F(ParentCardDialog, IssueUseShowsTheDialogWithItsReadOnlyFieldsAndReadsEverySecond) {
  Issue();
  EXPECT_EQ(dlg->GetWindowText(), "家长配卡");
  EXPECT_TRUE(dlg->IsWindowVisible());
  EXPECT_EQ(dlg->parentWidget(), main);
  for (int id : {1056, 10610, 10630}) EXPECT_TRUE(dlg->DlgItem<QLineEdit>(id)->isReadOnly()) << id;
  for (int id : {10640, 10650, 10530}) EXPECT_FALSE(dlg->GetDlgItem(id)->isEnabled()) << id;
  testsupport::SaveScreenshot(dlg, "parent_card_issue");

  // The timer's own tick registers an unknown card as a free parent card and shows its number.
  Place("CARD-NEW");
  // Issue() stopped the timer, so it is started again here at 50 ms to spare the test the
  // one-second wait.
  dlg->SetTimer(CDlgFamilyInfo::kReadTimer, 50);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg->GetDlgItemText(1056).isEmpty(); }, 3000));
  EXPECT_EQ(dlg->GetDlgItemText(1056), "022026030500001");
  // Type "02", status "0" and no handling time: reading a card registers it but binds it to
  // nobody.
  EXPECT_EQ(Cards().last(), "022026030500001|02|0|");
  EXPECT_EQ(rf_halt(theApp.m_hReader), 0);  // the read left the card in the field, not halted
}

TEST_F(ParentCardDialog, TicksShowAFailingStepAndKeepTheLastNumber) {
  Issue();
  EXPECT_EQ(Present(dlg.data(), "CARD-OWN"), kOwnCard);  // a known card keeps its number and type
  devices::cardsim::RemoveCard();
  dlg->PollCardReader();
  EXPECT_EQ(dlg->GetDlgItemText(1088), "寻卡失败!");
  // The number outlives the card's removal, so the operator can lift the card and still submit.
  EXPECT_EQ(dlg->GetDlgItemText(1056), kOwnCard);
  rf_exit(theApp.m_hReader);
  // With the reader closed and its handle zero, a tick fails even though a card lies in the field.
  // The three cards counted below show that nothing was registered.
  theApp.m_hReader = 0;
  Place("CARD-NEW");
  dlg->PollCardReader();
  EXPECT_EQ(dlg->GetDlgItemText(1088), "寻卡失败!");
  EXPECT_EQ(Cards().size(), 3);
}

// A failing registration's boxes run a message loop in which a running timer keeps ticking: those ticks are
// skipped. Qt holds back the ticks of the timer whose tick shows the box, so the first box starts the read timer
// anew, whose ticks arrive.
TEST_F(ParentCardDialog, ATickInsideATicksBoxIsSkipped) {
  // Makes each registration of an unknown card fail, so a tick ends in boxes.
  Run("create trigger refuse before insert on Tab_ElecLabelInfo begin select raise(abort, 'refused'); end");
  Issue();
  Place("CARD-NEW");
  // depth counts the boxes open at once and deepest keeps its highest value. A tick that ran
  // inside a box would fail in turn and raise it to 2.
  int depth = 0, deepest = 0, shown = 0;
  // Proves that timer ticks really arrive while the box is open. Without that, deepest would stay
  // 1 even if nothing were skipped.
  testsupport::TickCounter ticks(50);
  int ticksDuringBox = -1;
  platform::InstallBoxAnswerer([&](const platform::BoxRequest&) {
    deepest = std::max(deepest, ++depth);
    if (++shown == 1) {
      const int ticksBefore = ticks.count();
      dlg->SetTimer(CDlgFamilyInfo::kReadTimer, 50);
      // 400 ms leave room for about eight ticks of 50 ms, enough for a slow machine to deliver at
      // least one.
      testsupport::RunEventLoop(400);  // ticks of 50 ms arrive meanwhile
      ticksDuringBox = ticks.count() - ticksBefore;
    }
    --depth;
    return platform::IDOK;
  });
  dlg->SetTimer(CDlgFamilyInfo::kReadTimer, 50);
  QTest::qWait(300);
  // The timer stops and the answerer goes before the counters they reach by reference leave scope.
  dlg->KillTimer(CDlgFamilyInfo::kReadTimer);
  platform::InstallBoxAnswerer({});
  EXPECT_GE(ticksDuringBox, 1);
  EXPECT_EQ(deepest, 1);
  EXPECT_GE(shown, 2);  // "refused" and "ID卡数据添加失败."
}

struct AddCase {
  const char* name;
  const char* card;  // presented; null: none
  const char* parentName;
  bool photo;
  const char* box;
  // "-" stands for a key that is not in the ini file, meaning no number was taken.
  const char* counter;  // SETION1 FamiNo afterwards
};

class ParentAdd : public ParentCardDialog, public testing::WithParamInterface<AddCase> {};

TEST_P(ParentAdd, ChecksTheFieldsAndTheCardBeforeStoring) {
  const AddCase& c = GetParam();
  Issue();
  if (c.card) Present(dlg.data(), c.card);
  dlg->SetDlgItemText(10580, QString::fromUtf8(c.parentName));
  dlg->SetDlgItemText(1060, "妈妈");
  // With false the child is given as "name(number)"; with true, as in a later test, by the number
  // alone.
  dlg->LoadStudent("王小丫(S001)", false);
  if (c.photo) dlg->UploadParentPhoto();
  const QStringList cardsBefore = Cards();
  boxes.clear();
  Submit();
  // Exactly one box: the first check that fails ends the submit.
  EXPECT_EQ(boxes.texts(), QStringList{QString::fromUtf8(c.box)});
  EXPECT_EQ(Ini("SETION1", "FamiNo"), c.counter);
  const bool stored = QString::fromUtf8(c.box) == "数据添加成功.";
  EXPECT_EQ(Parents().size(), stored ? 3 : 2);
  // The dialog closes only after storing. After a refusal it stays open with its fields, so the
  // operator can correct them.
  EXPECT_EQ(dlg->IsWindowVisible(), !stored);
  if (!stored) {
    EXPECT_EQ(Cards(), cardsBefore);
    EXPECT_TRUE(parentView->queries.empty());
    return;
  }
  // The family number is the day and the counter, "20260305" and "00001", and serves as UserID
  // too. A new parent's States and Remark stay empty.
  EXPECT_EQ(Parents().last(), QString("2026030500001|2026030500001|022026030500001|周芳|S001|%1|||%2")
                                  .arg(kTime)
                                  .arg(FixturePhoto("family202.jpg").size()));
  // Binding moves the card from free "0" to in use "1" and stamps the time.
  EXPECT_EQ(Cards().last(), QString("022026030500001|02|1|") + kTime);
  EXPECT_EQ(parentView->queries, std::vector<QString>{"S001"});  // the window lists that child's parents
  EXPECT_TRUE(parentView->condition.isEmpty());
}

// Each refused case lacks just one thing. The missing photograph is noticed after the number was
// taken, so the counter already stands at "00001" although nothing is stored.
INSTANTIATE_TEST_SUITE_P(Cases, ParentAdd,
                         testing::Values(AddCase{"NoCard", nullptr, "周芳", true, "ID卡号不能为空.", "-"},
                                         AddCase{"NoName", "CARD-NEW", "", true, "家长姓名不能为空.", "-"},
                                         AddCase{"CardInUse", "CARD-OTHER", "周芳", true, "该卡已被使用.", "-"},
                                         AddCase{"StoppedCard", "CARD-STOP", "周芳", true, "该卡已被停止使用.", "-"},
                                         AddCase{"NoPhoto", "CARD-NEW", "周芳", false, "请上传相应照片.", "00001"},
                                         AddCase{"Stored", "CARD-NEW", "周芳", true, "数据添加成功.", "00001"}),
                         [](const testing::TestParamInfo<AddCase>& info) { return info.param.name; });

TEST_F(ParentCardDialog, ModifyTakesOverTheRowWithItsChildAndPhotograph) {
  Modify(RowOf("2026030400001", kOwnCard, "王大明"));
  EXPECT_EQ(dlg->GetWindowText(), "信息修改");
  EXPECT_EQ(dlg->GetDlgItemText(1056), kOwnCard);
  EXPECT_EQ(dlg->GetDlgItemText(10580), "王大明");
  EXPECT_EQ(dlg->GetDlgItemText(10660), "110101");
  EXPECT_EQ(dlg->GetDlgItemText(10690), "工厂");
  EXPECT_EQ(dlg->GetDlgItemText(10670), "13800000000");
  EXPECT_EQ(dlg->GetDlgItemText(10630), "王小丫");
  EXPECT_EQ(dlg->GetDlgItemText(10640), "小班");
  EXPECT_EQ(dlg->GetDlgItemText(10650), "小一班");
  // The row carries no photograph, so this one was read from the parent's stored record.
  EXPECT_EQ(dlg->ParentPhoto(), parentPhoto);
  EXPECT_TRUE(dlg->StudentPicture().HasPicture());
  testsupport::SaveScreenshot(dlg, "parent_card_modify");
}

struct ModifyCase {
  const char* name;
  const char* card;  // presented; null: the parent's own card
  int answer;        // to the question
  QStringList boxes;
  const char* parentCard;  // the parent's card afterwards
  // A fourth state appears only when the presented card was unknown and got registered.
  QStringList cardStates;  // own, other, stopped[, new]
  bool stopRow;
};

class ParentModify : public ParentCardDialog, public testing::WithParamInterface<ModifyCase> {};

TEST_P(ParentModify, KeepsOrChangesTheCard) {
  const ModifyCase& c = GetParam();
  Modify(RowOf("2026030400001", kOwnCard, "王大明"));
  // With no card presented, the dialog keeps the number from the row, and that is what leads to
  // the question about going on with the same card.
  if (c.card) Present(dlg.data(), c.card);
  dlg->SetDlgItemText(10580, "王大明明");
  boxes.setAnswer(c.answer);
  boxes.clear();
  Submit();
  EXPECT_EQ(boxes.texts(), c.boxes);
  const bool stored = c.boxes.last() == "数据修改成功.";
  // A stored modify sets States to "1", but the handling time moves only when the card changed.
  // Keeping the own card leaves it at 2026-3-4 8:0:0.
  EXPECT_EQ(Parents()[0], QString("2026030400001|2026030400001|%1|%2|S001|%3|%4||%5")
                              .arg(c.parentCard, stored ? "王大明明" : "王大明",
                                   stored && c.card ? kTime : "2026-3-4 8:0:0", stored ? "1" : "")
                              .arg(parentPhoto.size()));
  QStringList states;
  for (const QString& row : Cards()) states << row.section('|', 2, 2);
  EXPECT_EQ(states, c.cardStates);
  // The stop record names the old card with the parent's name as typed in this submit, not the one
  // stored before.
  EXPECT_EQ(Stops(),
            c.stopRow ? QStringList{QString("%1|王大明明|王小丫|02|2|%2").arg(kOwnCard, kTime)} : QStringList());
  EXPECT_EQ(parentView->queries.size(), stored ? 1u : 0u);
  EXPECT_EQ(Ini("SETION1", "FamiNo"), "-");  // a modify takes no number
}

// With a new card the old one goes from "1" to "2" and gets a stop record, while the new one goes
// from "0" to "1". Both refused cards are turned down without a question and change nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParentModify,
    testing::Values(
        ModifyCase{"OwnCardKept",
                   nullptr,
                   platform::IDOK,
                   {"该卡正在使用中，继续使用该卡？", "数据修改成功."},
                   kOwnCard,
                   {"1", "1", "2"},
                   false},
        ModifyCase{"OwnCardCancelled",
                   nullptr,
                   platform::IDCANCEL,
                   {"该卡正在使用中，继续使用该卡？"},
                   kOwnCard,
                   {"1", "1", "2"},
                   false},
        ModifyCase{"NewFreeCard",
                   "CARD-NEW",
                   platform::IDOK,
                   {"数据修改成功."},
                   "022026030500001",
                   {"2", "1", "2", "1"},
                   true},
        ModifyCase{
            "AnotherParentsCard", "CARD-OTHER", platform::IDOK, {"该卡已被使用."}, kOwnCard, {"1", "1", "2"}, false},
        ModifyCase{"StoppedCard", "CARD-STOP", platform::IDOK, {"该卡已被停用."}, kOwnCard, {"1", "1", "2"}, false}),
    [](const testing::TestParamInfo<ModifyCase>& info) { return info.param.name; });

TEST_F(ParentCardDialog, ATakeoverOfAParentWithoutPhotographAsksForOne) {
  // Takes over a parent with a photograph first, so the second takeover shows that the earlier
  // picture is cleared and not carried to another parent.
  Modify(RowOf("2026030400001", kOwnCard, "王大明"));
  EXPECT_TRUE(dlg->ParentPicture().HasPicture());
  Modify(RowOf("2026030400002", kOtherCard, "赵敏"));
  EXPECT_TRUE(dlg->ParentPhoto().isEmpty());
  EXPECT_FALSE(dlg->ParentPicture().HasPicture());
  boxes.clear();
  Submit();
  EXPECT_EQ(boxes.texts(), (QStringList{"该卡正在使用中，继续使用该卡？", "请上传相应照片."}));
  EXPECT_EQ(Rows("select length(fImage) from Tab_FamilyInfo where FamilyNo = '2026030400002'"), QStringList{""});
}

// The question lets ticks through: a card read meanwhile neither changes what the submit stores nor gets bound.
TEST_F(ParentCardDialog, ACardSwappedDuringTheQuestionIsNotStored) {
  Modify(RowOf("2026030400001", kOwnCard, "王大明"));
  platform::InstallBoxAnswerer([&](const platform::BoxRequest& r) {
    // The tick registers the new card and shows its number, so the submit must go on with the
    // number it held before asking.
    if (r.text.startsWith("该卡正在使用中")) Present(dlg.data(), "CARD-NEW");
    return platform::IDOK;
  });
  Submit();
  platform::InstallBoxAnswerer({});
  EXPECT_EQ(Parents()[0].section('|', 2, 2), kOwnCard);
  EXPECT_EQ(Cards().last(), "022026030500001|02|0|");
}

TEST_F(ParentCardDialog, AFailedCardUpdateStoresNothingAndTheNextSubmitSucceeds) {
  Modify(RowOf("2026030400001", kOwnCard, "王大明"));
  Present(dlg.data(), "CARD-NEW");
  dlg->SetDlgItemText(10580, "王大明明");
  // Refuses only the step that marks the old card as stopped. Parent row, new card and stop list
  // must all be unchanged afterwards, so the steps have to succeed or fail together.
  Run("create trigger refuse before update on Tab_ElecLabelInfo when new.CardStatus = '2' "
      "begin select raise(abort, 'card refused'); end");
  boxes.clear();
  Submit();
  // The database's text is shown once, with no second box for the failed submit.
  EXPECT_EQ(boxes.texts(), QStringList{"数据不符合约束：card refused"});
  EXPECT_EQ(Parents()[0].section('|', 2, 3), QString(kOwnCard) + "|王大明");
  EXPECT_EQ(Cards().last(), "022026030500001|02|0|");
  EXPECT_TRUE(Stops().isEmpty());
  EXPECT_TRUE(dlg->IsWindowVisible());
  EXPECT_TRUE(parentView->queries.empty());

  Run("drop trigger refuse");
  boxes.clear();
  // The dialog kept the typed name and the presented card, so the same submit works once the cause
  // is gone.
  Submit();
  EXPECT_EQ(boxes.texts(), QStringList{"数据修改成功."});
  EXPECT_EQ(Parents()[0].section('|', 2, 3), "022026030500001|王大明明");
}

TEST_F(ParentCardDialog, ASubmitForAnotherWindowOrAfterThePickerDoesNothing) {
  Issue();
  Present(dlg.data(), "CARD-NEW");
  // All fields are filled so that only the active window, and then the mode, can hold the submit
  // back.
  dlg->SetDlgItemText(10580, "周芳");
  dlg->SetDlgItemText(1060, "妈妈");
  dlg->LoadStudent("S001", true);
  dlg->UploadParentPhoto();
  boxes.clear();
  Activate(otherFrame);
  Submit();
  Activate(parentFrame);
  parentView->mode = "查询";
  Submit();
  EXPECT_TRUE(boxes.texts().isEmpty());
  EXPECT_EQ(Parents().size(), 2);
  EXPECT_TRUE(dlg->IsWindowVisible());
  EXPECT_EQ(Present(dlg.data(), "CARD-OWN"), kOwnCard);  // still reading
}

TEST_F(ParentCardDialog, DetailsShowTheRowWithNothingToChange) {
  dlg->OpenForDetails(RowOf("2026030400001", kOwnCard, "王大明"));
  EXPECT_EQ(dlg->GetWindowText(), "详细信息");
  for (int id : {1056, 10580, 1060, 10690, 10670, 10660, 10680, 10620})
    EXPECT_FALSE(dlg->GetDlgItem(id)->isEnabled()) << id;
  // Hidden, not merely disabled: the details use offers nothing to submit. Id 1 is the OK button.
  for (int id : {10521, 10530, 1}) EXPECT_FALSE(dlg->GetDlgItem(id)->isVisible()) << id;
  EXPECT_EQ(dlg->GetDlgItemText(10580), "王大明");
  testsupport::SaveScreenshot(dlg, "parent_card_details");
  dlg->SetKept(true);  // as the window keeps its details dialog
  dlg->DlgItem<QPushButton>(platform::IDCANCEL)->click();
  // Carries out a pending deleteLater, which would otherwise wait for the event loop, so the check
  // below would catch a dialog that was about to go.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(dlg);  // kept: hidden, to be shown again
  EXPECT_FALSE(dlg->IsWindowVisible());
}

TEST_F(ParentCardDialog, ADialogNoWindowKeepsGoesOnceHidden) {
  CardDialogHold<CDlgFamilyInfo> hold;
  hold.Replace(dlg);
  Issue();
  // Replacing a dialog that is still shown does not delete it. It goes only after the operator
  // closes it, and the new one is held from then on.
  QPointer<CDlgFamilyInfo> next = hold.Replace(CCardDialog::New<CDlgFamilyInfo>());  // a second "配卡"
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(dlg);  // still shown
  dlg->DlgItem<QPushButton>(platform::IDCANCEL)->click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(dlg);
  EXPECT_TRUE(next);
  EXPECT_EQ(hold.GetOrCreate(), next.data());
}

TEST_F(ParentCardDialog, PhotographFileDialogCancelledOrUnreadable) {
  Issue();
  // An empty path is what a cancelled file dialog returns.
  chosenFile.clear();
  dlg->UploadParentPhoto();
  EXPECT_EQ(boxes.texts(), QStringList{"请选择图片的正确地址"});
  ASSERT_EQ(fileRequests.size(), 1u);
  EXPECT_EQ(fileRequests[0].filter, "JPG Files (*.jpg)|*.jpg|All Files (*.*)|*.*||");
  chosenFile = file("missing.jpg");
  dlg->UploadParentPhoto();
  EXPECT_TRUE(dlg->ParentPhoto().isEmpty());
}

// A chosen file is taken only when it is a picture of at most [Platform] MaxPhotoBytes, the bound of a
// photograph's download; otherwise the box says why and the dialog keeps the photograph it held.
TEST_F(ParentCardDialog, AFileThatIsNoPictureOrOverTheBoundIsRefused) {
  const QByteArray held = FixturePhoto("family202.jpg");
  // The bound is set to the smaller picture's size, so the test needs the other one to be larger.
  ASSERT_LT(held.size(), FixturePhoto("family201.jpg").size());
  platform::WritePrivateProfileString("Platform", "MaxPhotoBytes", QString::number(held.size()), file("Station.ini"));
  write("notes.jpg", "a text file renamed, not a photograph\n");
  const struct {
    QString file;
    QStringList boxes;
  } choices[] = {
      {QStringLiteral(KV_SOURCE_DIR "/tests/fixtures/photos/family202.jpg"), {}},  // exactly at the bound
      {QStringLiteral(KV_SOURCE_DIR "/tests/fixtures/photos/family201.jpg"), {"照片文件过大."}},
      {file("notes.jpg"), {"所选文件不是图片."}},
  };
  Issue();
  // The accepted picture comes first: the two refused files must then leave it in place, which the
  // comparison with held checks each time.
  for (const auto& choice : choices) {
    boxes.clear();
    chosenFile = choice.file;
    dlg->UploadParentPhoto();
    EXPECT_EQ(boxes.texts(), choice.boxes) << choice.file.toStdString();
    EXPECT_EQ(dlg->ParentPhoto(), held) << choice.file.toStdString();
    EXPECT_TRUE(dlg->ParentPicture().HasPicture()) << choice.file.toStdString();
  }
}

}  // namespace
}  // namespace cardtest
