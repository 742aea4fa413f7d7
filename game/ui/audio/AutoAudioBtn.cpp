/*
 * Turns button clicks and activations into calls on an effects player. The base class owns the
 * subscription to the button, and the two button classes differ in which manager they look up.
 * That lookup happens at the moment of the click, so a manager created or destroyed after
 * subscribing is still handled.
 */
#include "game/ui/audio/AutoAudioBtn.h"

#include <string_view>

#include "engine/canvas/Selectable.h"
#include "engine/core/GameObject.h"
#include "game/ui/audio/AudioManager.h"
#include "game/ui/audio/UIAudioManager.h"

namespace GameUI {

void ClickSoundBase::Listen() {
  // A nonzero id means the button is already subscribed; without this test the three callers would
  // each add a listener and one click would play several times.
  if (listener_ != 0) return;
  engine::Button* button = GetComponent<engine::Button>();
  if (!button) return;
  button_ = button;
  // The button may outlive this component: the listener holds a handle, not this.
  engine::Ref<ClickSoundBase> self(this);
  listener_ = button->onClick.AddListener([self] {
    if (ClickSoundBase* sound = self.get()) sound->PlayClick();
  });
}

void ClickSoundBase::OnDestroy() {
  if (engine::Button* button = button_.get(); button && listener_ != 0) button->onClick.RemoveListener(listener_);
  listener_ = 0;
}

void AutoAudioBtn::PlayClick() {
  AudioManager* audio = AudioManager::Ins;
  if (!audio || !audio->SfxPlayer) return;
  audio->SfxPlayer->Play(std::string_view(AudioClipPath));
}

}  // namespace GameUI

namespace UI {

void AutoAudioBtn::PlayClick() {
  // Inside this namespace the unqualified name means UI::AudioManager, not the game's manager used
  // by the class above.
  AudioManager* audio = AudioManager::Ins;
  if (!audio || !audio->SfxPlayer) return;
  audio->SfxPlayer->Play(std::string_view(AudioClipPath));
}

void PlaySfxOnEnable::OnEnable() {
  if (clip.empty()) return;
  AudioManager* audio = AudioManager::Ins;
  if (!audio || !audio->SfxPlayer) return;
  audio->SfxPlayer->Play(std::string_view(clip));
}

}  // namespace UI
