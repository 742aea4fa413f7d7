#pragma once
// The stored sound settings and the switches of the settings and pause dialogs.
//
// Sound state lives in three places that these functions keep in step: the game players' volumes
// (each stored under its saveKey), the preferences "Sound" (int, 1 on / 0 off) and "Music" (float,
// 1.0 on / 0.0 off), and InitScript::sound / InitScript::music. The mixer's "soundVolume" follows
// "Sound": 1.0 dB when it is not 0, else -80 dB (silent).
//
// Every function works without an audio manager (only the store and the mixer change then) and
// without a Platform system (nothing is stored; one warning).

#include <string_view>

namespace engine {
class Engine;
class GameObject;
class Preferences;
}  // namespace engine

namespace GameUI {

class AudioSettings {
 public:
  static constexpr std::string_view kSoundKey = "Sound";
  static constexpr std::string_view kMusicKey = "Music";
  static constexpr float kSoundOnDecibels = 1.0f;
  static constexpr float kSoundOffDecibels = -80.0f;

  // The engine's preferences store, or nullptr (and one warning per call) without a Platform system.
  static engine::Preferences* Store(engine::Engine& engine);

  // Stored "Sound" is not 0 (a missing key reads 0).
  static bool IsSoundOn(engine::Engine& engine);
  // Stored "Music" is not 0.0 (a missing key reads 0.0).
  static bool IsMusicOn(engine::Engine& engine);
  // Sets the mixer's "soundVolume" from the stored "Sound".
  static void ApplyMixer(engine::Engine& engine);

  // The sound switch: the effects player's Vol = 1 or 0, InitScript::sound, "Sound" = that Vol as an
  // integer, the mixer from it, and the store flushed. Returns `on`.
  static bool SetSound(engine::Engine& engine, bool on);
  // The music switch: the music player's Vol = 1 or 0, InitScript::music, PlayMenuMusic() (at volume 0
  // it starts nothing and a playing piece goes on silently; on, it restarts the menu music from its
  // start), "Music" = that Vol, and the store flushed. Returns `on`.
  static bool SetMusic(engine::Engine& engine, bool on);

  // The dialogs' sound button (one button toggles): sound goes on when offFace is active, else off;
  // the faces show the new state. A null offFace toggles from the stored "Sound"; null faces are skipped.
  static void SoundOff(engine::Engine& engine, engine::GameObject* onFace, engine::GameObject* offFace);
  // The dialogs' music button, the same way over "Music".
  static void MusicOff(engine::Engine& engine, engine::GameObject* onFace, engine::GameObject* offFace);
  // The settings dialog on becoming active: the music faces from the stored "Music"; the mixer and the
  // sound faces from the stored "Sound". Null faces are skipped.
  static void ShowStoredState(engine::Engine& engine, engine::GameObject* soundOn, engine::GameObject* soundOff,
                              engine::GameObject* musicOn, engine::GameObject* musicOff);

  // Start-up (InitScript, once the first-launch defaults are stored): the music player's Vol = music and
  // the effects player's Vol = sound. Nothing without an audio manager. Fits ProgressLinks::SetVolumes.
  static void ApplyVolumes(float music, float sound);
  // A level's start (the session controller): the effects player's Vol = stored "Sound", and the mixer.
  static void ApplyStoredSound(engine::Engine& engine);
};

}  // namespace GameUI
