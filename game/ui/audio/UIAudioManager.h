#pragma once
// The shared screens' audio manager: music, effects and voice players and a music list, without a
// mixer or a catalogue. One process-wide instance, Ins, registered when created and cleared when
// destroyed. Create builds it once per engine as a persistent object:
//   "UIAudioManager"     this component
//     "UIMusic"          AudioSource (Music group, loops) + UI::AudioPlayer, saveKey "UIMusicVol"
//     "UISfx"            AudioSource (Effects group) + UI::AudioPlayer, saveKey "UISfxVol"
//     "UIVoice"          AudioSource (Effects group) + UI::AudioPlayer, saveKey "UIVoiceVol"
// (its channels are not named "Music", so the win sequence's "Music" is always the game's).

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/ui/audio/AudioPlayer.h"

namespace engine {
class Engine;
}

namespace UI {

class AudioManager final : public engine::Component {
 public:
  // The live instance, or nullptr. Valid for the current call only.
  static AudioManager* Ins;

  // Ins when it belongs to this engine and is not being destroyed; otherwise builds the objects above.
  static AudioManager* Create(engine::Engine& engine);

  engine::Ref<AudioPlayer> MusicPlayer;
  engine::Ref<AudioPlayer> SfxPlayer;
  engine::Ref<AudioPlayer> VoicePlayer;
  // Resource paths of the pieces PlayRandomMusic chooses from.
  std::vector<std::string> MusicList{"Audio/Music_Menu", "Audio/Music_Game"};
  bool musicIsOn = false;

  // Plays a uniformly random element of MusicList (the engine's random numbers); nothing when empty.
  void PlayRandomMusic();
  // Below full music volume only musicIsOn = false; otherwise musicIsOn = true and the music player's
  // Vol = 0 (stored). Cancel: when musicIsOn, Vol = 1, then PlayRandomMusic().
  void VideoPlayStart();
  void VideoPlayCancel();

 protected:
  void Awake() override;
  void OnDestroy() override;
};

}  // namespace UI
