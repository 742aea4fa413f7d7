/*
 * Picks the stored switch to show from the object's own name and reads the store again on each
 * activation, so a change made while the object stays active appears only at its next one.
 */
#include "game/ui/audio/AudioSettingsUI.h"

#include "engine/core/GameObject.h"
#include "game/ui/audio/AudioSettings.h"

void AudioSettingsUI::OnEnable() {
  using GameUI::AudioSettings;
  const std::string& name = gameObject().name();
  const bool music = name == "MusicOn";
  if (!music && name != "SoundOn") return;
  if (!music) AudioSettings::ApplyMixer(engine());
  engine::Transform* mark = transform().GetChild(0);
  if (!mark) return;
  const bool off = music ? !AudioSettings::IsMusicOn(engine()) : !AudioSettings::IsSoundOn(engine());
  mark->gameObject().SetActive(off);
}
