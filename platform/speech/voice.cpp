#include "platform/speech/voice.h"

#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>

#include "platform/codepage.h"
#include "platform/diag.h"

namespace platform {
namespace {

std::atomic<SpeechOutput> g_output{SpeechOutput::Playback};

constexpr int kNormalWordsPerMinute = 175;
constexpr int kSlowestWordsPerMinute = 80;
constexpr int kFastestWordsPerMinute = 450;
constexpr size_t kMaxQueuedTexts = 64;  // announcements come seconds apart; more waiting means a stuck device
constexpr auto kPlaybackPoll = std::chrono::milliseconds(20);

bool IsMandarin(const QString& id) { return id == "cmn" || id.endsWith("/cmn"); }

// A voice speaks Chinese when one of its languages is Chinese or one of the Chinese languages the engine has.
bool IsChinese(const espeak_VOICE& voice) {
  // The languages: each a priority byte followed by the name and its zero, until an empty name.
  for (const char* p = voice.languages; p && p[0] && p[1]; p += 1 + std::strlen(p + 1) + 1) {
    const QString name = QString::fromUtf8(p + 1).section('-', 0, 0);
    if (name == "zh" || name == "cmn" || name == "yue" || name == "hak") return true;
  }
  return false;
}

}  // namespace

void SetSpeechOutputForTests(SpeechOutput output) { g_output = output; }

int EngineWordsPerMinute(int rate) {
  // Each step changes the speed by the same factor, as the -10..10 scale means, and the ends reach the
  // engine's slowest and fastest rates.
  const int r = std::clamp(rate, -10, 10);
  const double end = r < 0 ? kSlowestWordsPerMinute : kFastestWordsPerMinute;
  return static_cast<int>(
      std::lround(kNormalWordsPerMinute * std::pow(end / kNormalWordsPerMinute, std::abs(r) / 10.0)));
}

int EngineAmplitude(int volume) { return std::clamp(volume, 0, 100); }

QString CutSpokenText(const QString& text) {
  if (ToAnsi(text).size() <= static_cast<size_t>(kMaxSpokenAnsiBytes)) return text;
  size_t bytes = 0;
  qsizetype end = 0;
  while (end < text.size()) {
    const qsizetype units =
        text[end].isHighSurrogate() && end + 1 < text.size() && text[end + 1].isLowSurrogate() ? 2 : 1;
    const size_t n = ToAnsi(text.mid(end, units)).size();
    if (bytes + n > static_cast<size_t>(kMaxSpokenAnsiBytes)) break;
    bytes += n;
    end += units;
  }
  return text.left(end);
}

namespace {

// The engine is process-wide. It cannot be started a second time in one process (its stop then hangs), so the
// first voice starts it with that voice's output and it is never stopped. Every use of it holds its mutex, so
// voices (each on its own thread) take turns and never call it at the same time.
struct Engine {
  std::mutex mutex;
  bool tried = false;
  int sampleRate = 0;  // 0: it could not start
  SpeechOutput output = SpeechOutput::Playback;
};
Engine& TheEngine() {
  static Engine engine;
  return engine;
}

}  // namespace

// Retrieval synthesises on the calling thread and hands the samples to the callback; playback goes to the
// engine's own audio thread, which drops the audio quietly when the machine has no sound device. A missing or
// broken engine installation is reported, never an end of the program.
int SpeechVoice::StartEngine(SpeechOutput output) {
  espeak_ng_InitializePath(nullptr);
  espeak_ng_ERROR_CONTEXT context = nullptr;
  const espeak_ng_STATUS status = espeak_ng_Initialize(&context);
  espeak_ng_ClearErrorContext(&context);
  if (status != ENS_OK) return 0;
  const bool retrieval = output == SpeechOutput::Retrieval;
  if (espeak_ng_InitializeOutput(retrieval ? ENOUTPUT_MODE_SYNCHRONOUS : ENOUTPUT_MODE_SPEAK_AUDIO, 0, nullptr) !=
      ENS_OK)
    return 0;
  if (retrieval) {
    // The voice whose text is being synthesised passes itself as the text's user data.
    espeak_SetSynthCallback([](short* wav, int count, espeak_EVENT* events) -> int {
      auto* voice = static_cast<SpeechVoice*>(events ? events->user_data : nullptr);
      return voice && !SpeechVoice::TakeSamples(*voice, wav, count) ? 1 : 0;  // 1 aborts the text
    });
  }
  return espeak_ng_GetSampleRate();
}

std::unique_ptr<SpeechVoice> SpeechVoice::Create() {
  std::unique_ptr<SpeechVoice> voice(new SpeechVoice(g_output.load()));
  voice->thread_ = std::thread(&SpeechVoice::Run, voice.get());
  std::unique_lock lock(voice->mutex_);
  voice->changed_.wait(lock, [&] { return voice->started_; });
  if (!voice->engineOk_) {
    lock.unlock();
    return nullptr;  // the destructor joins the thread, which has ended already
  }
  return voice;
}

SpeechVoice::SpeechVoice(SpeechOutput output) : output_(output) {}

SpeechVoice::~SpeechVoice() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    queue_.clear();
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool SpeechVoice::TakeSamples(SpeechVoice& voice, const short* wav, int count) {
  std::lock_guard lock(voice.mutex_);
  if (wav && count > 0) {
    voice.speaking_.samples.insert(voice.speaking_.samples.end(), wav, wav + count);
    voice.sampleCount_ += count;
  }
  return !voice.stopping_;
}

void SpeechVoice::Run() {
  Engine& engine = TheEngine();
  {
    std::lock_guard engineLock(engine.mutex);
    if (!engine.tried) {
      engine.tried = true;
      engine.output = output_;
      engine.sampleRate = StartEngine(output_);
    } else if (engine.output != output_) {
      Diag(1, QStringLiteral("the speech engine keeps the output it was started with"));
    }
    output_ = engine.output;
    std::lock_guard lock(mutex_);
    started_ = true;
    engineOk_ = engine.sampleRate > 0;
    sampleRate_ = engine.sampleRate;
    if (engineOk_) {
      // Every announcement is Chinese: the Chinese voices come first, Mandarin before them, then the others in
      // the engine's order, so that position 0 of a voice list is Mandarin.
      QList<VoiceToken> chinese, others;
      for (const espeak_VOICE** v = espeak_ListVoices(nullptr); v && *v; ++v) {
        const VoiceToken token{QString::fromUtf8((*v)->identifier), QString::fromUtf8((*v)->name)};
        if (IsMandarin(token.id))
          chinese.prepend(token);
        else
          (IsChinese(**v) ? chinese : others).append(token);
      }
      voices_ = chinese + others;
      const auto mandarin = std::find_if(voices_.begin(), voices_.end(), [](auto& t) { return IsMandarin(t.id); });
      defaultVoiceId_ = mandarin != voices_.end() ? mandarin->id : voices_.isEmpty() ? QString() : voices_[0].id;
    }
  }
  changed_.notify_all();
  if (!engineOk_) {
    Diag(1, QStringLiteral("the speech engine could not start"));
    return;
  }
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (stopping_) break;
      job = std::move(queue_.front());
      queue_.pop_front();
      busy_ = true;
    }
    const bool ok = SpeakOne(job);
    {
      std::lock_guard lock(mutex_);
      busy_ = false;
      if (ok) last_ = std::move(speaking_);
      speaking_ = {};
    }
    changed_.notify_all();
    if (!ok) Diag(1, QStringLiteral("the speech engine failed to speak a text"));
  }
}

bool SpeechVoice::SpeakOne(const Job& job) {
  std::lock_guard engineLock(TheEngine().mutex);
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return true;  // stopped while another voice was speaking
    speaking_ = {job.text, job.voiceId, job.wordsPerMinute, job.amplitude, sampleRate_, {}};
  }
  const QByteArray voiceId = job.voiceId.toUtf8();
  if (espeak_SetVoiceByName(voiceId.constData()) != EE_OK) return false;
  espeak_SetParameter(espeakRATE, job.wordsPerMinute, 0);
  espeak_SetParameter(espeakVOLUME, job.amplitude, 0);
  const QByteArray utf8 = job.text.toUtf8();
  if (espeak_Synth(utf8.constData(), utf8.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, this) != EE_OK)
    return false;
  if (output_ == SpeechOutput::Playback) {
    // Wait for the engine's audio thread here, so that texts follow each other and a stop cuts the current one.
    while (espeak_IsPlaying()) {
      {
        std::lock_guard lock(mutex_);
        if (stopping_) {
          espeak_Cancel();
          break;
        }
      }
      std::this_thread::sleep_for(kPlaybackPoll);
    }
  }
  return true;
}

QList<VoiceToken> SpeechVoice::Voices() const {
  std::lock_guard lock(mutex_);
  return voices_;
}

std::optional<VoiceToken> SpeechVoice::TokenFromIdLocked(const QString& id) const {
  for (const VoiceToken& t : voices_)
    if (t.id == id) return t;
  return std::nullopt;
}

std::optional<VoiceToken> SpeechVoice::TokenFromId(const QString& id) const {
  std::lock_guard lock(mutex_);
  return TokenFromIdLocked(id);
}

void SpeechVoice::SetRate(int rate) {
  std::lock_guard lock(mutex_);
  rate_ = std::clamp(rate, -10, 10);
}

int SpeechVoice::GetRate() const {
  std::lock_guard lock(mutex_);
  return rate_;
}

void SpeechVoice::SetVolume(int volume) {
  std::lock_guard lock(mutex_);
  volume_ = std::clamp(volume, 0, 100);
}

int SpeechVoice::GetVolume() const {
  std::lock_guard lock(mutex_);
  return volume_;
}

bool SpeechVoice::SetVoice(const std::optional<VoiceToken>& token) {
  std::lock_guard lock(mutex_);
  if (!token) {
    voiceId_.clear();
    return true;
  }
  if (!TokenFromIdLocked(token->id)) return false;
  voiceId_ = token->id;
  return true;
}

QString SpeechVoice::EffectiveVoiceIdLocked() const { return voiceId_.isEmpty() ? defaultVoiceId_ : voiceId_; }

std::optional<VoiceToken> SpeechVoice::GetVoice() const {
  std::lock_guard lock(mutex_);
  return TokenFromIdLocked(EffectiveVoiceIdLocked());
}

bool SpeechVoice::Speak(const QString& text) {
  {
    std::lock_guard lock(mutex_);
    if (!engineOk_ || stopping_ || queue_.size() >= kMaxQueuedTexts) return false;
    if (text.isEmpty()) return true;  // nothing to say is no failure
    queue_.push_back({text, EffectiveVoiceIdLocked(), EngineWordsPerMinute(rate_), EngineAmplitude(volume_)});
  }
  changed_.notify_all();
  return true;
}

bool SpeechVoice::WaitUntilDone(int timeoutMs) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return queue_.empty() && !busy_; });
}

int64_t SpeechVoice::SpokenSampleCount() const {
  std::lock_guard lock(mutex_);
  return sampleCount_;
}

SpokenAudio SpeechVoice::LastSpoken() const {
  std::lock_guard lock(mutex_);
  return last_;
}

}  // namespace platform
