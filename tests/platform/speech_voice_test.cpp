/*
 * Drives speech synthesis through the real engine and looks at what comes out. Most tests have the
 * samples delivered to memory: Speak queues a text, WaitUntilDone waits for the queue to finish,
 * and LastSpoken then gives the text, voice, settings and samples of the latest one. That order
 * matters, since before the wait ends LastSpoken may not show the text yet. The scale and cutting
 * functions are tested without a voice, and playback to a sound device runs in a child process.
 */
#include <gtest/gtest.h>

#include <QSet>
#include <algorithm>
#include <cstdlib>

#include "platform/codepage.h"
#include "platform/speech/voice.h"

using namespace platform;

namespace {

constexpr int kSpeakWaitMs = 60000;  // synthesis takes milliseconds; the bound only stops a hang

class SpeechVoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The output is chosen before the voice is created, because the engine keeps the output it was
    // first started with.
    SetSpeechOutputForTests(SpeechOutput::Retrieval);
    voice = SpeechVoice::Create();
    ASSERT_TRUE(voice);
  }
  // Speaks `text` and waits until the sink has it.
  SpokenAudio SpeakAndWait(const QString& text) {
    // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(voice->Speak(text));
    EXPECT_TRUE(voice->WaitUntilDone(kSpeakWaitMs));
    return voice->LastSpoken();
  }
  std::unique_ptr<SpeechVoice> voice;
};

// Rates outside -10 to 10 count as the nearest end. In between, the expected numbers grow by equal
// ratios and not equal steps, from 80 to 175 at rate 0 and on to 450: rate 5 is the square root of
// 175 * 450, about 280.6, which rounds to 281.
TEST(SpeechScale, RateMapsOntoWordsPerMinute) {
  struct {
    int rate, wpm;
  } cases[] = {{-20, 80}, {-10, 80}, {-5, 118}, {-1, 162}, {0, 175}, {1, 192}, {5, 281}, {10, 450}, {11, 450}};
  for (auto c : cases) EXPECT_EQ(EngineWordsPerMinute(c.rate), c.wpm) << "rate " << c.rate;
  // Rounding must not make two neighbouring rates equal. The loop stops at 9 because each step
  // also looks at r + 1.
  for (int r = -10; r < 10; ++r) EXPECT_LT(EngineWordsPerMinute(r), EngineWordsPerMinute(r + 1)) << r;
}

TEST(SpeechScale, VolumeMapsOntoAmplitude) {
  struct {
    int volume, amplitude;
  } cases[] = {{-1, 0}, {0, 0}, {1, 1}, {50, 50}, {100, 100}, {101, 100}, {65535, 100}};
  for (auto c : cases) EXPECT_EQ(EngineAmplitude(c.volume), c.amplitude) << "volume " << c.volume;
}

// The limit counts bytes in code page 936, while the expected lengths count UTF-16 units. In the
// last case 1022 letters and one "?" fill the 1023 bytes, so the first emoji stays whole with its
// two units, giving 1024, and the second is dropped.
TEST(SpokenText, IsCutAtACharacterBoundaryWithin1023Bytes) {
  const QString hanzi = QString::fromUtf8("好");          // 2 bytes in code page 936
  const QString emoji = QString::fromUtf8("\U0001F600");  // no such character: one '?', two UTF-16 units
  struct {
    const char* name;
    QString text;
    qsizetype expectedLength;
  } cases[] = {
      {"short", QString::fromUtf8("下午好"), 3},
      {"ascii_at_limit", QString(1023, 'a'), 1023},
      {"ascii_over", QString(1024, 'a'), 1023},
      {"hanzi_over", hanzi.repeated(600), 511},                   // 1022 bytes: a 512th would need 1024
      {"odd_start_fills_limit", 'a' + hanzi.repeated(600), 512},  // 1 + 511 * 2 = 1023
      {"surrogate_pair_not_split", QString(1022, 'a') + emoji + emoji, 1024},
  };
  for (const auto& c : cases) {
    const QString cut = CutSpokenText(c.text);
    EXPECT_EQ(cut.size(), c.expectedLength) << c.name;
    EXPECT_TRUE(c.text.startsWith(cut)) << c.name;
    EXPECT_LE(ToAnsi(cut).size(), 1023u) << c.name;
  }
}

TEST_F(SpeechVoiceTest, ListsInstalledVoicesWithIdsAndDescriptions) {
  const QList<VoiceToken> voices = voice->Voices();
  ASSERT_FALSE(voices.isEmpty());
  QSet<QString> ids;
  for (const VoiceToken& t : voices) {
    EXPECT_FALSE(t.id.isEmpty());
    EXPECT_FALSE(t.description.isEmpty()) << t.id.toStdString();
    ids.insert(t.id);
    EXPECT_EQ(voice->TokenFromId(t.id), t);
  }
  // A set drops duplicates, so equal sizes mean that no id occurs twice. TokenFromId could not
  // tell two voices with the same id apart.
  EXPECT_EQ(ids.size(), voices.size());
  EXPECT_TRUE(ids.contains("sit/cmn"));
  EXPECT_FALSE(voice->TokenFromId("0"));
}

TEST_F(SpeechVoiceTest, ListsTheChineseVoicesFirstWithMandarinAtTheTop) {
  QStringList ids;
  for (const VoiceToken& t : voice->Voices()) ids << t.id;
  ASSERT_GE(ids.size(), 5);
  EXPECT_EQ(ids[0], "sit/cmn");
  // The engine's other Chinese voices (Mandarin with pinyin, Cantonese, Hakka) follow, before every other one.
  const QStringList chinese{"sit/cmn-Latn-pinyin", "sit/yue", "sit/hak"};
  // Takes the furthest position of the three voices, so that everything from the second place up
  // to there can be checked for a voice that does not belong.
  qsizetype lastChinese = 0;
  for (const QString& id : chinese) {
    ASSERT_TRUE(ids.contains(id)) << id.toStdString();
    lastChinese = std::max(lastChinese, ids.indexOf(id));
  }
  // The "sit/" group is wider than Chinese: it also has Burmese, "sit/my", which must not stand
  // among these.
  for (qsizetype i = 1; i <= lastChinese; ++i)
    EXPECT_TRUE(ids[i].startsWith("sit/") && !ids[i].endsWith("/my")) << ids[i].toStdString();
  // The others keep the engine's order.
  EXPECT_LT(ids.indexOf("gmw/af"), ids.indexOf("gmw/en"));
}

TEST_F(SpeechVoiceTest, TextBecomesAudioInTheSinkWithTheSettings) {
  voice->SetRate(5);
  voice->SetVolume(80);
  const SpokenAudio a = SpeakAndWait(QString::fromUtf8("下午好，张三同学"));
  EXPECT_EQ(a.text, QString::fromUtf8("下午好，张三同学"));
  EXPECT_EQ(a.voiceId, "sit/cmn");  // the default voice
  EXPECT_EQ(a.wordsPerMinute, 281);
  EXPECT_EQ(a.amplitude, 80);
  EXPECT_GT(a.sampleRate, 0);
  EXPECT_GT(static_cast<int>(a.samples.size()), a.sampleRate / 2);  // at least half a second of speech
  // Samples are signed 16-bit values, so one above 100 in size shows that the buffer holds sound
  // and not just near silence.
  EXPECT_TRUE(std::any_of(a.samples.begin(), a.samples.end(), [](int16_t s) { return std::abs(s) > 100; }));
  // The count runs over all that a voice has spoken. This one is new and has spoken a single text,
  // so the two numbers agree.
  EXPECT_EQ(voice->SpokenSampleCount(), static_cast<int64_t>(a.samples.size()));
}

TEST_F(SpeechVoiceTest, RateAndVolumeReachTheEngine) {
  const QString text = QString::fromUtf8("老师您好，今天天气很好");
  voice->SetRate(-10);
  const size_t slow = SpeakAndWait(text).samples.size();
  voice->SetRate(10);
  const size_t fast = SpeakAndWait(text).samples.size();
  // The length in samples stands for the time taken. The nominal speeds are 80 and 450 words a
  // minute, more than five times apart, so a factor of two leaves ample room for pauses and the
  // engine's own timing.
  EXPECT_GT(slow, fast * 2);

  voice->SetVolume(0);
  const SpokenAudio silent = SpeakAndWait(text);
  EXPECT_TRUE(std::all_of(silent.samples.begin(), silent.samples.end(), [](int16_t s) { return s == 0; }));
}

TEST_F(SpeechVoiceTest, SelectsAVoiceByTokenAndTheDefaultByNone) {
  const auto english = voice->TokenFromId("gmw/en");
  ASSERT_TRUE(english);
  ASSERT_TRUE(voice->SetVoice(english));
  EXPECT_EQ(voice->GetVoice(), english);
  EXPECT_EQ(SpeakAndWait("good afternoon").voiceId, "gmw/en");

  // An unknown token is refused and the earlier choice stays in force.
  EXPECT_FALSE(voice->SetVoice(VoiceToken{"no/such", "nothing"}));
  EXPECT_EQ(voice->GetVoice(), english);

  ASSERT_TRUE(voice->SetVoice(std::nullopt));
  // With no token set, GetVoice names the default voice itself instead of returning nothing.
  EXPECT_EQ(voice->GetVoice(), voice->TokenFromId("sit/cmn"));
  EXPECT_EQ(SpeakAndWait(QString::fromUtf8("您好")).voiceId, "sit/cmn");
}

// LastSpoken keeps only the latest text, so finding "number 4" shows that the wait covered the
// whole queue and that the text queued last was also spoken last.
TEST_F(SpeechVoiceTest, SpeakReturnsAtOnceAndTextsFollowInOrder) {
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(voice->Speak(QString("number %1").arg(i)));
  ASSERT_TRUE(voice->WaitUntilDone(kSpeakWaitMs));
  EXPECT_EQ(voice->LastSpoken().text, "number 4");
}

// The calls alternate, so texts of both voices are waiting at the same time. Each text must be
// spoken with the voice and rate of the object it was given to, whichever of the two spoke before
// it.
TEST_F(SpeechVoiceTest, TwoVoicesTakeTurnsEachWithItsOwnSettings) {
  auto other = SpeechVoice::Create();  // a voice replaced by a new one lives on until the assignment
  ASSERT_TRUE(other);
  ASSERT_TRUE(other->SetVoice(other->TokenFromId("gmw/en")));
  other->SetRate(-4);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(voice->Speak(QString::fromUtf8("您好%1").arg(i)));
    ASSERT_TRUE(other->Speak(QString("hello %1").arg(i)));
  }
  ASSERT_TRUE(voice->WaitUntilDone(kSpeakWaitMs));
  ASSERT_TRUE(other->WaitUntilDone(kSpeakWaitMs));
  EXPECT_EQ(voice->LastSpoken().text, QString::fromUtf8("您好2"));
  EXPECT_EQ(voice->LastSpoken().voiceId, "sit/cmn");
  EXPECT_EQ(other->LastSpoken().text, "hello 2");
  EXPECT_EQ(other->LastSpoken().voiceId, "gmw/en");
  EXPECT_EQ(other->LastSpoken().wordsPerMinute, EngineWordsPerMinute(-4));
  EXPECT_FALSE(other->LastSpoken().samples.empty());
}

// Each text is 140 characters long and twenty are queued, so the voice is destroyed with work
// still waiting. Creating another one afterwards shows that the engine can be started again after
// such a stop.
TEST_F(SpeechVoiceTest, StopsWithTextsQueued) {
  for (int i = 0; i < 20; ++i) voice->Speak(QString::fromUtf8("一段很长的话，").repeated(20));
  voice.reset();  // must not speak the queue out first
  EXPECT_TRUE(voice = SpeechVoice::Create());
}

// The engine keeps the output of its first start for the life of the process, so playback runs in a process
// of its own.
TEST(SpeechPlaybackDeathTest, SpeaksWithoutASoundDevice) {
  // The "threadsafe" style starts the test program afresh for the child instead of only forking
  // it. The child thus has none of the threads or engine state left by other tests, and its first
  // start of the engine is the one with playback.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // In playback the samples go to the device, so LastSpoken has the text but an empty buffer.
  // _Exit runs no destructors, hence the explicit reset before it, and the exit code carries the
  // result to the parent.
  EXPECT_EXIT(
      {
        SetSpeechOutputForTests(SpeechOutput::Playback);
        auto voice = SpeechVoice::Create();
        const bool ok = voice && voice->Speak(QString::fromUtf8("您好")) && voice->WaitUntilDone(kSpeakWaitMs) &&
                        voice->LastSpoken().text == QString::fromUtf8("您好") && voice->LastSpoken().samples.empty();
        voice.reset();
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
