/*
 * Wires sound into an engine: it creates the managers, registers the sound components with the
 * templates and gives the progress code two callbacks. Progress code therefore needs no audio
 * manager of its own, and the coin callback looks the manager up on each call instead of keeping a
 * pointer that could go stale.
 */
#include "game/ui/audio/InstallAudio.h"

#include <functional>

#include "engine/canvas/Template.h"
#include "engine/canvas/UISystem.h"
#include "engine/core/Engine.h"
#include "game/progress/GameModule.h"
#include "game/ui/audio/AudioManager.h"
#include "game/ui/audio/AudioSettings.h"
#include "game/ui/audio/AudioSettingsUI.h"
#include "game/ui/audio/AutoAudioBtn.h"
#include "game/ui/audio/UIAudioManager.h"

namespace GameUI {

void InstallAudio(engine::Engine& engine) {
  AudioManager::Create(engine);
  UI::AudioManager::Create(engine);
  // Without a UISystem only the component registration is skipped; the managers above and the
  // links below are still set up.
  if (auto* ui = engine.GetSystem<engine::UISystem>()) RegisterAudioComponents(ui->templates());
  GameClient::ProgressLinks& links = GameClient::GameModule::Links();
  // Spending gems must go on even if the coin clip is missing, so the sound never throws here.
  links.PlayCoinSound = [] {
    if (AudioManager* audio = AudioManager::Ins) audio->PlaySfx(audio->coins);
  };
  links.SetVolumes = &AudioSettings::ApplyVolumes;
}

void RegisterAudioComponents(engine::TemplateRegistry& registry) {
  // The reader falls back to the constant that is also the constructor's default, so a button
  // built in code and one from a template without the property play the same clip.
  registry.RegisterComponent<AutoAudioBtn>("GameUI.AutoAudioBtn", [](AutoAudioBtn& c, engine::TemplateProps& props) {
    c.AudioClipPath = props.String("AudioClipPath", AutoAudioBtn::kDefaultClip);
  });
  registry.RegisterComponent<UI::AutoAudioBtn>(
      "UI.AutoAudioBtn", [](UI::AutoAudioBtn& c, engine::TemplateProps& props) {
        c.AudioClipPath = props.String("AudioClipPath", UI::AutoAudioBtn::kDefaultClip);
      });
  registry.RegisterComponent<UI::PlaySfxOnEnable>(
      "UI.PlaySfxOnEnable",
      [](UI::PlaySfxOnEnable& c, engine::TemplateProps& props) { c.clip = props.String("clip"); });
  registry.RegisterComponent<AudioSettingsUI>("AudioSettingsUI");
}

}  // namespace GameUI
