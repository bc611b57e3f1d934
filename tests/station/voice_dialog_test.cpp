/*
 * Drives the voice dialog through its real widgets and compares three places: the list and
 * sliders, the live voice object, and the ini file in a scratch program folder. SetUp makes a new
 * voice for a test, and Open hands a voice to a dialog that reads the ini file, so a test writes
 * its settings before opening. The button with id 1 applies and stores, the one with id 2 cancels,
 * and a dialog that closes also destroys itself. Restart tests drop the first voice and build a
 * second from the same ini file, so only stored values can carry over.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include "core/Config.h"
#include "platform/profile.h"
#include "station/ui/DlgVoice.h"
#include "station/VoiceSetup.h"
#include "tests/testmain/screenshot.h"
#include "tests/testmain/testsupport.h"

using namespace platform;

namespace {

class VoiceDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSpeechOutputForTests(SpeechOutput::Retrieval);
    voice = SpeechVoice::Create();
    ASSERT_TRUE(voice);
  }
  // The pointer is null once the dialog has closed itself, and deleting null does nothing. A
  // dialog still open is deleted here, before the fixture's members are destroyed.
  void TearDown() override { delete dlg.data(); }
  // Opens the dialog as the speech command does.
  void Open(SpeechVoice* v) {
    dlg = new CDlgVoice(v);
    ASSERT_TRUE(dlg->Create());
    dlg->ShowWindow(SW_SHOW);
  }
  QComboBox* List() const { return dlg->DlgItem<QComboBox>(CDlgVoice::IDC_VOICE_LIST); }
  QSlider* Volume() const { return dlg->DlgItem<QSlider>(CDlgVoice::IDC_VOLUME_SLIDER); }
  QSlider* Rate() const { return dlg->DlgItem<QSlider>(CDlgVoice::IDC_RATE_SLIDER); }
  // The operator picks an entry of the list.
  void Choose(const QString& voiceId) {
    // Looks an entry up by its voice id, not its shown text, and gets -1 for an unknown id. A
    // failed assertion leaves only this helper; the test itself goes on.
    const int index = List()->findData(voiceId);
    ASSERT_GE(index, 0) << voiceId.toStdString();
    List()->setCurrentIndex(index);
    // Qt emits activated for a user's action only, not for setCurrentIndex, so the signal is sent
    // by hand to reach whatever the dialog connected to it.
    emit List()->activated(index);
  }
  void PressSet() { QTest::mouseClick(dlg->DlgItem<QPushButton>(1), Qt::LeftButton); }
  QString Ini() const { return dir.file(config::kMainIniName); }
  QString Saved(const char* section, const char* key) const {
    return GetPrivateProfileString(section, key, "(none)", Ini());
  }

  // Declared first, so the program folder is redirected before the other members are built and put
  // back after they are gone.
  testsupport::ScratchFolder dir;
  testsupport::BoxRecorder boxes;
  std::unique_ptr<SpeechVoice> voice;
  // Turns null by itself when the dialog is destroyed; the tests wait for that to know that it has
  // closed.
  QPointer<CDlgVoice> dlg;
};

TEST_F(VoiceDialog, OpensWithTheVoicesInTheirOrderAndTheSavedSettingsApplied) {
  // The file must exist before Open. IVOICE is a position counted from 0, so 2 selects the third
  // entry of the list.
  dir.write(config::kMainIniName, "[SETION7]\nRATE=-3\n[SETION8]\nVOLUME=70\n[SETION10]\nIVOICE=2\n");
  Open(voice.get());
  testsupport::SaveScreenshot(dlg, "dialog_368_voice");
  const QList<VoiceToken> voices = voice->Voices();
  ASSERT_EQ(List()->count(), voices.size());
  for (int i = 0; i < List()->count(); ++i) EXPECT_EQ(List()->itemData(i).toString(), voices[i].id);
  EXPECT_EQ(List()->currentIndex(), 2);
  EXPECT_EQ(Rate()->minimum(), -10);
  EXPECT_EQ(Rate()->maximum(), 10);
  EXPECT_EQ(Rate()->value(), -3);
  EXPECT_EQ(Volume()->value(), 70);
  EXPECT_EQ(voice->GetRate(), -3);
  EXPECT_EQ(voice->GetVolume(), 70);
  // Opening is enough to switch the voice object to the stored position; no button has been
  // pressed here.
  const auto atTwo = voice->TokenFromId(List()->itemData(2).toString());
  EXPECT_EQ(dlg->ChosenToken(), atTwo);
  EXPECT_EQ(voice->GetVoice(), atTwo);
  EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(VoiceDialog, WithoutAVoiceStaysEmptyAndSetDoesNothing) {
  Open(nullptr);
  EXPECT_EQ(List()->count(), 0);
  PressSet();  // "设置" with an empty list
  EXPECT_TRUE(boxes.texts().isEmpty());
  EXPECT_TRUE(dlg && dlg->isVisible());
  // The test writes no ini file itself, so one found here would have come from the dialog.
  EXPECT_FALSE(QFile::exists(Ini()));
}

TEST_F(VoiceDialog, SetAppliesAndStoresEveryChosenVoiceForTheNextStart) {
  Open(voice.get());
  Choose("gmw/en");  // neither of the program's usual voices
  Volume()->setValue(60);
  Rate()->setValue(4);
  // Read before the press, because the list goes away with the dialog.
  const int position = List()->currentIndex();
  PressSet();
  EXPECT_EQ(boxes.texts(), QStringList{"设置成功"});
  // The event loop has to run for the dialog to finish closing, so this handles events until the
  // pointer clears, for at most 5 seconds.
  EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.isNull(); }, 5000));  // closed and gone
  EXPECT_EQ(Saved("SETION7", "RATE"), "4");
  EXPECT_EQ(Saved("SETION8", "VOLUME"), "60");
  EXPECT_EQ(Saved("SETION10", "IVOICE"), QString::number(position));
  // The choice is stored twice, as a list position under IVOICE and as the voice's id here.
  EXPECT_EQ(Saved("SETION9", "VOICE"), "gmw/en");

  ASSERT_TRUE(voice->Speak("good morning"));
  ASSERT_TRUE(voice->WaitUntilDone(60000));
  const SpokenAudio spoken = voice->LastSpoken();
  EXPECT_EQ(spoken.voiceId, "gmw/en");
  // The spoken audio carries the engine's own units, so the slider's 4 and 60 are converted before
  // they are compared.
  EXPECT_EQ(spoken.wordsPerMinute, EngineWordsPerMinute(4));
  EXPECT_EQ(spoken.amplitude, EngineAmplitude(60));

  voice.reset();  // the next start speaks with the same voice
  const StartupVoice restarted = SetUpStartupVoice(Ini());
  ASSERT_TRUE(restarted.voice);
  EXPECT_EQ(restarted.voice->GetVoice()->id, "gmw/en");
  EXPECT_EQ(restarted.voice->GetRate(), 4);
  EXPECT_EQ(restarted.voice->GetVolume(), 60);
}

TEST_F(VoiceDialog, AnIVoiceBeyondTheListSelectsNoneAndSwitchesToTheDefault) {
  // Starts from a voice other than the expected one, so the check for "sit/cmn" below can pass
  // only if opening the dialog changed it.
  voice->SetVoice(voice->TokenFromId("gmw/en"));
  dir.write(config::kMainIniName, "[SETION10]\nIVOICE=9999\n");
  Open(voice.get());
  EXPECT_EQ(List()->currentIndex(), -1);
  EXPECT_FALSE(dlg->ChosenToken());
  EXPECT_EQ(voice->GetVoice()->id, "sit/cmn");
  PressSet();  // nothing selected: nothing happens
  EXPECT_TRUE(boxes.texts().isEmpty());
  EXPECT_TRUE(dlg && dlg->isVisible());
}

// As installed, the stored position is 0: opening the dialog switches to the voice there, which must be Mandarin,
// so that opening and cancelling leaves the greeting Chinese.
TEST_F(VoiceDialog, OpenedOnAFreshInstallationAndCancelledKeepsMandarin) {
  // No ini file has been written to the scratch folder at this point, which stands for the fresh
  // installation.
  const StartupVoice started = SetUpStartupVoice(Ini());
  ASSERT_TRUE(started.voice);
  Open(started.voice.get());
  EXPECT_EQ(List()->currentIndex(), 0);
  EXPECT_EQ(List()->itemData(0).toString(), "sit/cmn");
  QTest::mouseClick(dlg->DlgItem<QPushButton>(2), Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.isNull(); }, 5000));
  EXPECT_EQ(started.voice->GetVoice()->id, "sit/cmn");
  ASSERT_TRUE(started.voice->Speak(QString::fromUtf8("早上好，李小明同学")));
  ASSERT_TRUE(started.voice->WaitUntilDone(60000));
  // Checks the voice that really spoke, beyond the one the object reports as selected.
  EXPECT_EQ(started.voice->LastSpoken().voiceId, "sit/cmn");
}

// A position stored by "设置" names the same voice again after a restart (a new voice object).
TEST_F(VoiceDialog, AStoredPositionSelectsTheSameVoiceAfterARestart) {
  Open(voice.get());
  Choose("sit/yue");
  PressSet();
  EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.isNull(); }, 5000));
  // The first voice object goes before the second is made, so the selection can come only from the
  // ini file.
  voice.reset();
  const StartupVoice restarted = SetUpStartupVoice(Ini());
  ASSERT_TRUE(restarted.voice);
  Open(restarted.voice.get());
  // Compares the id behind the selected entry, so the test would notice if the stored position
  // pointed to another voice in the new list.
  EXPECT_EQ(List()->currentData().toString(), "sit/yue");
  EXPECT_EQ(restarted.voice->GetVoice()->id, "sit/yue");
}

TEST_F(VoiceDialog, CancelClosesWithoutApplyingOrStoring) {
  Open(voice.get());
  Choose("gmw/en");
  // Differs from the rate of 0 expected after cancelling, so a slider value that reached the voice
  // and stayed there would show.
  Rate()->setValue(9);
  QTest::mouseClick(dlg->DlgItem<QPushButton>(2), Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.isNull(); }, 5000));
  EXPECT_FALSE(QFile::exists(Ini()));
  EXPECT_EQ(voice->GetRate(), 0);
  EXPECT_NE(voice->GetVoice()->id, "gmw/en");
}

}  // namespace
