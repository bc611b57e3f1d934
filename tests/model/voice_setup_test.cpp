/*
 * Runs the startup voice set-up in a scratch folder, once for each table row, and compares the
 * resulting voice and token with that row. The row's settings text is written before set-up reads
 * it, and the test speech output is selected first. A separate death test takes the engine's
 * failure and hands its result back as a process exit code.
 */
#include <gtest/gtest.h>

#include "station/VoiceSetup.h"
#include "tests/core/logtest.h"

using platform::SpeechOutput;

namespace {

struct SetupCase {
  const char* name;
  QByteArray ini;  // null: no "Quorbel.ini"
  // Expected values after clamping: RATE=15 gives 10, VOLUME=-3 gives 0, and a setting that is
  // absent gives 0.
  int rate, volume;
  const char* speakingVoice;
  // True only for the row whose saved VOICE was found; an unknown id still leaves the default
  // voice speaking.
  bool hasStartupToken;
};

class VoiceSetup : public ::testing::TestWithParam<SetupCase> {};

TEST_P(VoiceSetup, AppliesTheSavedSettings) {
  const SetupCase& c = GetParam();
  testsupport::ScratchFolder dir;
  if (!c.ini.isNull()) dir.write("Quorbel.ini", c.ini);
  platform::SetSpeechOutputForTests(SpeechOutput::Retrieval);
  const StartupVoice v = SetUpStartupVoice(dir.file("Quorbel.ini"));
  ASSERT_TRUE(v.voice);
  EXPECT_EQ(v.voice->GetRate(), c.rate);
  EXPECT_EQ(v.voice->GetVolume(), c.volume);
  ASSERT_TRUE(v.voice->GetVoice());
  EXPECT_EQ(v.voice->GetVoice()->id, c.speakingVoice);
  EXPECT_EQ(v.startupToken.has_value(), c.hasStartupToken);
  if (c.hasStartupToken) {
    EXPECT_EQ(v.startupToken->id, c.speakingVoice);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, VoiceSetup,
    ::testing::Values(
        SetupCase{"no_file_silent_default_voice", QByteArray(), 0, 0, "sit/cmn", false},
        SetupCase{"saved_settings", "[SETION7]\nRATE=-5\n[SETION8]\nVOLUME=80\n[SETION9]\nVOICE=gmw/en\n", -5, 80,
                  "gmw/en", true},
        SetupCase{"unknown_voice_id", "[SETION9]\nVOICE=0\n[SETION8]\nVOLUME=100\n", 0, 100, "sit/cmn", false},
        SetupCase{"out_of_range_clamped", "[SETION7]\nRATE=15\n[SETION8]\nVOLUME=-3\n", 10, 0, "sit/cmn", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The engine starts once per process, so its failure (here: an installation without its data) runs in a
// process of its own. That process ends without the program's exit routines, so its folder goes first.
TEST(VoiceSetupDeathTest, ACreationFailureIsLoggedAndTheProgramGoesOnWithoutAVoice) {
  // This style runs the test program anew for the child, so the engine has not been started there
  // by earlier tests.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        bool ok = false;
        {
          logtest::LogFolder dir;
          SuperLog::Start();
          qputenv("ESPEAK_DATA_PATH", dir.path().toUtf8());  // an empty folder
          const StartupVoice v = SetUpStartupVoice(dir.file("Quorbel.ini"));
          ok = !v.voice && !v.startupToken && dir.waitFor(QStringLiteral("获取ISpVoice接口失败"));
        }
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
