/*
 * Creates the speech voice and then applies the saved settings to it; a failed creation returns
 * early, before any setting is read, with both members of the result empty.
 */
#include "station/VoiceSetup.h"

#include "core/Config.h"
#include "core/SuperLog.h"

StartupVoice SetUpStartupVoice(const QString& iniPath) {
  StartupVoice result;
  result.voice = platform::SpeechVoice::Create();
  if (!result.voice) {
    SuperLog::Write(1, QStringLiteral("获取ISpVoice接口失败"));
    return result;
  }
  result.voice->SetRate(config::Read(config::kRate, iniPath));
  result.voice->SetVolume(config::Read(config::kVolume, iniPath));
  result.startupToken = result.voice->TokenFromId(config::Read(config::kVoice, iniPath));
  result.voice->SetVoice(result.startupToken);
  return result;
}
