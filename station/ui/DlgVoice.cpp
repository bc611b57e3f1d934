#include "station/ui/DlgVoice.h"

#include <QComboBox>
#include <QSlider>
#include <cstdint>

#include "core/Config.h"

using namespace platform;

CDlgVoice::CDlgVoice(SpeechVoice* voice, QWidget* parent) : CDialog(IDD, parent), m_voice(voice) {
  MapControl(IDC_VOICE_LIST, CBN_SELCHANGE, [this] { OnVoiceChanged(); });
  // The sliders report whenever they change or are shown, so the values follow the thumbs.
  MapControl(IDC_VOLUME_SLIDER, NM_CUSTOMDRAW, [this] { m_nVolume = DlgItem<QSlider>(IDC_VOLUME_SLIDER)->value(); });
  MapControl(IDC_RATE_SLIDER, NM_CUSTOMDRAW, [this] { m_nRate = DlgItem<QSlider>(IDC_RATE_SLIDER)->value(); });
}

bool CDlgVoice::OnInitDialog() {
  m_strIniPath = config::MainIniPath();
  if (!m_voice) return true;  // without a voice the list and the sliders stay empty
  FillVoiceList();

  auto* rate = DlgItem<QSlider>(IDC_RATE_SLIDER);
  rate->setRange(-10, 10);
  rate->setTickInterval(1);
  const int savedRate = config::Read(config::kRate, m_strIniPath);
  rate->setValue(savedRate);
  m_voice->SetRate(savedRate);

  const int savedVolume = config::Read(config::kVolume, m_strIniPath);
  DlgItem<QSlider>(IDC_VOLUME_SLIDER)->setValue(savedVolume);
  m_voice->SetVolume(savedVolume);

  const int position = config::Read(config::kIVoice, m_strIniPath);
  if (position >= 0) {
    auto* list = DlgItem<QComboBox>(IDC_VOICE_LIST);
    list->setCurrentIndex(position < list->count() ? position : -1);  // a position beyond the list selects none
    m_chosenToken = TokenAt(list->currentIndex());
    m_voice->SetVoice(m_chosenToken);  // none: the engine's default voice
  }
  return true;
}

void CDlgVoice::FillVoiceList() {
  auto* list = DlgItem<QComboBox>(IDC_VOICE_LIST);
  bool first = true;
  for (const VoiceToken& token : m_voice->Voices()) {
    const int index = AddString(IDC_VOICE_LIST, token.description, token.id);
    if (first) list->setCurrentIndex(index);  // the first voice added (Mandarin) is selected
    first = false;
  }
}

std::optional<VoiceToken> CDlgVoice::TokenAt(int index) const {
  if (index < 0 || !m_voice) return std::nullopt;
  return m_voice->TokenFromId(DlgItem<QComboBox>(IDC_VOICE_LIST)->itemData(index).toString());
}

void CDlgVoice::OnVoiceChanged() {
  auto* list = DlgItem<QComboBox>(IDC_VOICE_LIST);
  m_strVoiceName = list->currentText();
  m_chosenToken = TokenAt(list->currentIndex());
}

void CDlgVoice::ApplyVoiceSettings() {
  auto* list = DlgItem<QComboBox>(IDC_VOICE_LIST);
  const int position = list->currentIndex();
  if (position < 0) return;
  m_strVoiceName = list->itemText(position);
  if (!m_voice) {
    MessageBox(this, QStringLiteral("设置失败"));
    return;
  }
  // Every chosen voice is stored by its id, so that it speaks again after a restart.
  if (m_chosenToken) config::Write(config::kVoice, m_chosenToken->id, m_strIniPath);
  m_voice->SetVolume(static_cast<uint16_t>(m_nVolume));
  config::Write(config::kVolume, m_nVolume, m_strIniPath);
  m_voice->SetRate(m_nRate);
  config::Write(config::kRate, m_nRate, m_strIniPath);
  config::Write(config::kIVoice, position, m_strIniPath);
  m_voice->SetVoice(m_chosenToken);
  MessageBox(this, QStringLiteral("设置成功"));
  DestroyWindow();
}
