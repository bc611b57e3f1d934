#pragma once
// "语音设置" (dialog 368): the operator chooses the voice among the installed ones and sets volume and rate; "设置"
// applies them at once and stores them in "Quorbel.ini" for the next start.
//
// Modeless and owning itself: the speech command creates a new one on every click without a parent window,
//   auto* dlg = new CDlgVoice(theApp.m_pVoice.get()); dlg->Create(); dlg->ShowWindow(SW_SHOW); dlg->CenterWindow();
// and it deletes itself when it closes ("设置" done, "取消", Escape or the close box).
#include <QString>
#include <optional>

#include "platform/speech/voice.h"
#include "platform/ui/dialog.h"

class CDlgVoice : public platform::CDialog {
 public:
  static constexpr int IDD = 368;
  static constexpr int IDC_VOICE_LIST = 1103;
  static constexpr int IDC_VOLUME_SLIDER = 1104;
  static constexpr int IDC_RATE_SLIDER = 1105;

  // `voice` is the application's voice; null when it could not be created (the controls then stay empty).
  explicit CDlgVoice(platform::SpeechVoice* voice, QWidget* parent = nullptr);

  // "设置": applies the chosen voice, volume and rate and stores them; nothing happens while no voice is selected.
  void ApplyVoiceSettings();

  const std::optional<platform::VoiceToken>& ChosenToken() const { return m_chosenToken; }

 protected:
  bool OnInitDialog() override;
  void OnOK() override { ApplyVoiceSettings(); }
  void OnCancel() override { DestroyWindow(); }
  void PostNcDestroy() override { deleteLater(); }

 private:
  void FillVoiceList();
  void OnVoiceChanged();
  std::optional<platform::VoiceToken> TokenAt(int index) const;  // the token of list entry `index`

  platform::SpeechVoice* const m_voice;
  QString m_strIniPath;
  QString m_strVoiceName;
  int m_nVolume = 0;
  int m_nRate = 0;
  std::optional<platform::VoiceToken> m_chosenToken;
};
