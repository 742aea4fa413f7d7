/*
 * Applies the sound and music switches and keeps them in step with the preferences, the players,
 * the mixer and the InitScript flags. A toggle button goes through SoundOff or MusicOff, which
 * work out the new state, swap the button faces and hand over to SetSound or SetMusic. Sound has
 * both a player volume and a mixer level, while music is governed by its player's volume alone.
 * Without a platform nothing is stored and both settings read as off.
 */
#include "game/ui/audio/AudioSettings.h"

#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/runtime/Platform.h"
#include "game/progress/InitScript.h"
#include "game/ui/audio/AudioManager.h"

namespace GameUI {
namespace {

// The live game manager of this engine, or nullptr.
AudioManager* ManagerOf(engine::Engine& engine) {
  // Ins is shared by the whole process, so a manager built for another engine must not be changed
  // from here.
  AudioManager* manager = AudioManager::Ins;
  return manager && &manager->engine() == &engine ? manager : nullptr;
}

void SetMixer(engine::Engine& engine, int sound) {
  auto* audio = engine.GetSystem<engine::Audio>();
  if (!audio) return;
  audio->SetFloat(engine::Audio::kSoundVolume,
                  sound != 0 ? AudioSettings::kSoundOnDecibels : AudioSettings::kSoundOffDecibels);
}

void ShowFaces(engine::GameObject* onFace, engine::GameObject* offFace, bool on) {
  if (onFace) onFace->SetActive(on);
  if (offFace) offFace->SetActive(!on);
}

}  // namespace

engine::Preferences* AudioSettings::Store(engine::Engine& engine) {
  auto* platform = engine.GetSystem<engine::Platform>();
  if (!platform) {
    engine::Log::Warning("Sound settings: the engine has no platform, so nothing is stored");
    return nullptr;
  }
  return &platform->preferences();
}

bool AudioSettings::IsSoundOn(engine::Engine& engine) {
  engine::Preferences* store = Store(engine);
  return store && store->GetInt(kSoundKey, 0) != 0;
}

bool AudioSettings::IsMusicOn(engine::Engine& engine) {
  engine::Preferences* store = Store(engine);
  // Any stored volume other than 0 counts as on, so 0.3 does too; a key never written reads as
  // off.
  return store && store->GetFloat(kMusicKey, 0.0f) != 0.0f;
}

void AudioSettings::ApplyMixer(engine::Engine& engine) {
  engine::Preferences* store = Store(engine);
  SetMixer(engine, store ? store->GetInt(kSoundKey, 0) : 0);
}

bool AudioSettings::SetSound(engine::Engine& engine, bool on) {
  float vol = on ? 1.0f : 0.0f;
  if (AudioManager* manager = ManagerOf(engine); manager && manager->SfxPlayer) {
    manager->SfxPlayer->SetVol(vol);
    // Read back so that the stored setting follows what the player holds; without a player the
    // plain 1 or 0 is used.
    vol = manager->SfxPlayer->Vol();
  }
  InitScript::sound = on;
  const int sound = static_cast<int>(vol);
  if (engine::Preferences* store = Store(engine)) {
    store->SetInt(kSoundKey, sound);
    SetMixer(engine, sound);
    // Flushes this key together with the volume that SetVol wrote under the player's own saveKey,
    // since SetVol does not save.
    store->Save();
  } else {
    SetMixer(engine, sound);
  }
  return on;
}

bool AudioSettings::SetMusic(engine::Engine& engine, bool on) {
  float vol = on ? 1.0f : 0.0f;
  AudioManager* manager = ManagerOf(engine);
  if (manager && manager->MusicPlayer) {
    manager->MusicPlayer->SetVol(vol);
    vol = manager->MusicPlayer->Vol();
  }
  InitScript::music = on;
  // Must follow SetVol, because Play ignores a clip at volume 0. Switching on sets 1 and starts
  // the menu piece from the beginning; switching off sets 0, so Play returns early and the emitter
  // is muted, not stopped.
  if (manager) manager->PlayMenuMusic();
  if (engine::Preferences* store = Store(engine)) {
    store->SetFloat(kMusicKey, vol);
    store->Save();
  }
  return on;
}

void AudioSettings::SoundOff(engine::Engine& engine, engine::GameObject* onFace, engine::GameObject* offFace) {
  // The faces on screen decide, not the store: a visible off face means the sound is off, so this
  // press turns it on. Without an off face the stored setting is inverted. It has to be read
  // before ShowFaces changes it.
  const bool on = offFace ? offFace->activeSelf() : !IsSoundOn(engine);
  ShowFaces(onFace, offFace, on);
  SetSound(engine, on);
}

void AudioSettings::MusicOff(engine::Engine& engine, engine::GameObject* onFace, engine::GameObject* offFace) {
  const bool on = offFace ? offFace->activeSelf() : !IsMusicOn(engine);
  ShowFaces(onFace, offFace, on);
  SetMusic(engine, on);
}

void AudioSettings::ShowStoredState(engine::Engine& engine, engine::GameObject* soundOn, engine::GameObject* soundOff,
                                    engine::GameObject* musicOn, engine::GameObject* musicOff) {
  ShowFaces(musicOn, musicOff, IsMusicOn(engine));
  ApplyMixer(engine);
  ShowFaces(soundOn, soundOff, IsSoundOn(engine));
}

// Takes the manager of whichever engine is live. Only the player volumes change, each also written
// under its saveKey; the mixer and the InitScript flags stay as they are, and nothing is flushed.
void AudioSettings::ApplyVolumes(float music, float sound) {
  AudioManager* manager = AudioManager::Ins;
  if (!manager) return;
  if (manager->MusicPlayer) manager->MusicPlayer->SetVol(music);
  if (manager->SfxPlayer) manager->SfxPlayer->SetVol(sound);
}

void AudioSettings::ApplyStoredSound(engine::Engine& engine) {
  engine::Preferences* store = Store(engine);
  const int sound = store ? store->GetInt(kSoundKey, 0) : 0;
  if (AudioManager* manager = ManagerOf(engine); manager && manager->SfxPlayer) {
    // A stored 1 becomes volume 1.0 and a stored 0 mutes the player. SetVol also writes this over
    // the volume kept under the player's saveKey.
    manager->SfxPlayer->SetVol(static_cast<float>(sound));
  }
  SetMixer(engine, sound);
}

}  // namespace GameUI
