#pragma once
// Start-up's speech voice: created once and set to the rate, volume and voice saved in the main configuration
// file, so that announcements sound as the operator left them.
#include <QString>
#include <memory>
#include <optional>

#include "platform/speech/voice.h"

struct StartupVoice {
  std::unique_ptr<platform::SpeechVoice> voice;      // none when it could not be created
  std::optional<platform::VoiceToken> startupToken;  // the saved voice; none when its id names no installed voice
};

// Creates the voice; when that fails, logs "获取ISpVoice接口失败" and gives no voice (the program runs without
// speech). Otherwise applies [SETION7] RATE, [SETION8] VOLUME and the voice whose id is [SETION9] VOICE of
// `iniPath`, the engine's default voice when none has it.
StartupVoice SetUpStartupVoice(const QString& iniPath);
