#pragma once
#include <QList>
#include <QString>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// The speech voice: one object that speaks texts, one after another, without making the caller wait.
// - Rate is -10 (slowest) to 10 (fastest), 0 normal; volume 0 (silent) to 100 (full, the normal loudness).
// - A voice is chosen by its token (an installed voice with its id and description); no token selects the
//   engine's default voice, Mandarin, since every announcement of the program is Chinese.
// - Speak queues the text and returns at once; a changed rate, volume or voice applies from the next text.
// The engine behind it keeps process-wide state: each voice runs it on a thread of its own, and voices take turns
// with it, one text at a time. The engine starts with the first voice of the process and keeps that voice's
// output for the life of the process.
namespace platform {

struct VoiceToken {
  QString id;           // the engine's identifier of the voice, e.g. "sit/cmn"
  QString description;  // what the operator sees in the voice list
  bool operator==(const VoiceToken&) const = default;
};

// Where the audio goes. Playback sends it to the sound device (dropped quietly when there is none); Retrieval
// keeps it in the voice's sink instead, so that tests can check that a text became audio.
enum class SpeechOutput { Playback, Retrieval };

// The output of the engine (tests choose Retrieval before their first voice; the program plays back).
void SetSpeechOutputForTests(SpeechOutput output);

// What the voice last spoke, with the settings it was spoken with (samples only in Retrieval).
struct SpokenAudio {
  QString text;
  QString voiceId;
  int wordsPerMinute = 0;
  int amplitude = 0;
  int sampleRate = 0;
  std::vector<int16_t> samples;
};

// The engine's scales for the two settings.
int EngineWordsPerMinute(int rate);  // -10..10 onto 80..450, 175 at 0; outside values are clamped
int EngineAmplitude(int volume);     // 0..100 onto 0..100 of 0..200 (above 100 the engine distorts)

// A text spoken by the station is at most this many bytes in code page 936; CutSpokenText cuts a longer one
// at a character boundary, so that no character is spoken half.
constexpr int kMaxSpokenAnsiBytes = 1023;
QString CutSpokenText(const QString& text);

class SpeechVoice {
 public:
  // Starts the voice's thread (and the engine, for the first voice); null when the engine cannot start.
  static std::unique_ptr<SpeechVoice> Create();
  ~SpeechVoice();  // drops what is still queued, stops the text being spoken and joins the thread
  SpeechVoice(const SpeechVoice&) = delete;
  SpeechVoice& operator=(const SpeechVoice&) = delete;

  // The installed voices: the Chinese ones first, Mandarin at 0, then the others in the engine's order.
  QList<VoiceToken> Voices() const;
  // The installed voice with this id; none when no voice has it.
  std::optional<VoiceToken> TokenFromId(const QString& id) const;

  void SetRate(int rate);  // clamped to -10..10
  int GetRate() const;
  void SetVolume(int volume);  // clamped to 0..100
  int GetVolume() const;
  // Selects the voice; none selects the default voice. False (and nothing changes) for a token that is not
  // installed.
  bool SetVoice(const std::optional<VoiceToken>& token);
  // The voice that speaks now (the default voice's token when none was chosen); none without installed voices.
  std::optional<VoiceToken> GetVoice() const;

  // Queues the text and returns at once. False when the voice refuses it: the engine has stopped or too many
  // texts are waiting.
  bool Speak(const QString& text);
  // Waits until every queued text has been spoken; false when `timeoutMs` passed first.
  bool WaitUntilDone(int timeoutMs) const;

  // The sink (Retrieval): samples produced since creation, and the last finished text.
  int64_t SpokenSampleCount() const;
  SpokenAudio LastSpoken() const;

 private:
  struct Job {
    QString text;
    QString voiceId;
    int wordsPerMinute;
    int amplitude;
  };
  explicit SpeechVoice(SpeechOutput output);
  void Run();                                   // the engine thread
  bool SpeakOne(const Job&);                    // on the engine thread
  static int StartEngine(SpeechOutput output);  // the sample rate; 0 when it cannot start
  // The engine's callback: keeps the samples of the text being spoken; false aborts the text.
  static bool TakeSamples(SpeechVoice& voice, const short* wav, int count);
  QString EffectiveVoiceIdLocked() const;
  std::optional<VoiceToken> TokenFromIdLocked(const QString& id) const;

  SpeechOutput output_;  // the engine's, once the thread has started
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool started_ = false;  // the engine thread has finished its start
  bool engineOk_ = false;
  bool stopping_ = false;
  bool busy_ = false;  // a job is being spoken
  std::deque<Job> queue_;
  QList<VoiceToken> voices_;
  QString defaultVoiceId_;
  int rate_ = 0;
  int volume_ = 100;
  QString voiceId_;  // empty: the default voice
  int sampleRate_ = 0;
  int64_t sampleCount_ = 0;
  SpokenAudio speaking_;  // samples gathered for the job being spoken (engine thread only)
  SpokenAudio last_;
  std::thread thread_;
};

}  // namespace platform
