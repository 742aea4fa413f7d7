#pragma once
// Puts the sound side of the interface into a running engine.

namespace engine {
class Engine;
class TemplateRegistry;
}  // namespace engine

namespace GameUI {

// Creates both audio managers (once per engine: a later call keeps them), registers the template
// component types below with the engine's UISystem when it has one, and links progress to the sound
// (GameClient::GameModule::Links(): PlayCoinSound plays `coins`, SetVolumes is AudioSettings::ApplyVolumes). Call it
// before InitScript is created, so that InitScript's start-up volumes reach the players.
void InstallAudio(engine::Engine& engine);

// Component types for screen templates:
//   {"type": "GameUI.AutoAudioBtn", "AudioClipPath": "Audio/Audio_BtnClick"}
//   {"type": "UI.AutoAudioBtn", "AudioClipPath": "Audio/btndown"}
//   {"type": "UI.PlaySfxOnEnable", "clip": "Audio/btndown"}
//   {"type": "AudioSettingsUI"}
// The properties are optional; they default to the values shown (PlaySfxOnEnable: no clip).
void RegisterAudioComponents(engine::TemplateRegistry& registry);

}  // namespace GameUI
