#pragma once
// Click sounds. An AutoAudioBtn sits on an object with a Button (added before or after it) and plays
// AudioClipPath on its family's effects player each time the button is clicked; PlaySfxOnEnable plays
// its clip on the shared screens' effects player each time its object becomes active. Without the
// family's audio manager they play nothing. A path that loads no clip logs an error; for the game
// family the player's missing-clip error is logged by the button's event, and the click's other
// listeners still run.

#include <string>
#include <utility>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Button;
}

namespace GameUI {

// Listens to the Button on its object from the first of Awake, OnEnable and Start that finds it, until
// it is destroyed.
class ClickSoundBase : public engine::Component {
 public:
  std::string AudioClipPath;

 protected:
  explicit ClickSoundBase(std::string clipPath) : AudioClipPath(std::move(clipPath)) {}
  void Awake() override { Listen(); }
  void OnEnable() override { Listen(); }
  void Start() override { Listen(); }
  void OnDestroy() override;
  virtual void PlayClick() = 0;

 private:
  void Listen();

  engine::Ref<engine::Button> button_;
  int listener_ = 0;
};

class AutoAudioBtn final : public ClickSoundBase {
 public:
  static constexpr const char* kDefaultClip = "Audio/Audio_BtnClick";
  explicit AutoAudioBtn(std::string clipPath = kDefaultClip) : ClickSoundBase(std::move(clipPath)) {}

 protected:
  // On GameUI::AudioManager::Ins->SfxPlayer.
  void PlayClick() override;
};

}  // namespace GameUI

namespace UI {

class AutoAudioBtn final : public GameUI::ClickSoundBase {
 public:
  static constexpr const char* kDefaultClip = "Audio/btndown";
  explicit AutoAudioBtn(std::string clipPath = kDefaultClip) : ClickSoundBase(std::move(clipPath)) {}

 protected:
  // On UI::AudioManager::Ins->SfxPlayer.
  void PlayClick() override;
};

class PlaySfxOnEnable final : public engine::Component {
 public:
  // The resource path of the clip, e.g. "Audio/btndown"; empty plays nothing.
  std::string clip;

  explicit PlaySfxOnEnable(std::string clipPath = {}) : clip(std::move(clipPath)) {}

 protected:
  void OnEnable() override;
};

}  // namespace UI
