#pragma once
// The game layer's audio manager: the music, effects and voice players, the two music pieces and the
// named sound catalogue that every part of the game plays from:
//
//   if (auto* audio = GameUI::AudioManager::Ins) audio->SfxPlayer->Play(audio->winSound);
//
// One process-wide instance, Ins, registered when the component is created and cleared when it is
// destroyed; nothing creates it on demand. Create builds it once per engine as a persistent object
// (it survives scene loads, so the map, the level and the "Empty" scene share it):
//   "AudioManager"       this component
//     "Music"            AudioSource (Music group, loops) + AudioPlayer, saveKey "MusicVol"
//     "Sfx"              AudioSource (Effects group) + AudioPlayer, saveKey "SfxVol"
//     "Voice"            AudioSource (Effects group) + AudioPlayer, saveKey "VoiceVol"
// The music channel is the scene object "Music" that the win sequence deactivates to silence the level.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/ui/audio/AudioClips.h"
#include "game/ui/audio/AudioPlayer.h"

namespace engine {
class Audio;
class Engine;
}  // namespace engine

namespace GameUI {

using ClipList = std::vector<Clip>;

class AudioManager final : public engine::Component {
 public:
  // The live instance, or nullptr. Valid for the current call only, like any raw pointer.
  static AudioManager* Ins;

  // Ins when it belongs to this engine and is not being destroyed; otherwise builds the objects above,
  // loads MusicList's defaults and every catalogue clip (a missing file leaves its field empty, with
  // one error logged), and returns the new instance. Scene builders may call it every time.
  static AudioManager* Create(engine::Engine& engine);

  engine::Ref<AudioPlayer> MusicPlayer;
  engine::Ref<AudioPlayer> SfxPlayer;
  engine::Ref<AudioPlayer> VoicePlayer;
  // Resource paths of the music: element 0 the menu (map) music, element 1 the level music.
  std::vector<std::string> MusicList{"Audio/Music_Menu", "Audio/Music_Game"};
  // The mixer holding "soundVolume": the engine's Audio system (nullptr without one).
  engine::Audio* mixer() const;

  // The sound catalogue, one generated clip per field; list fields take the numbered files in order.
  Clip click;
  ClipList powerup_click;
  Clip powerup_fill;
  ClipList combo;
  ClipList swish;
  Clip bug;
  Clip bugDissapier;
  Clip boiling;
  Clip alert;
  Clip Boom;
  Clip lightning;
  Clip character;
  Clip pops;
  Clip hit;
  Clip kreakWheel;
  Clip spark;
  Clip winSound;
  Clip aplauds;
  Clip OutOfMoves;
  Clip gameOver;
  Clip scoringStar;
  Clip scoring;
  Clip black_hole;
  Clip coins;
  ClipList scoreEff;
  ClipList baby;
  Clip bubble_cannon;
  Clip leaf;
  Clip wave;

  bool musicIsOn = false;

  // Start the map music (MusicList[0]) and the level music (MusicList[1]) on the music player. Each
  // first reactivates the music channel when a win sequence switched it off, so the next piece is
  // heard again. A MusicList too short for the piece logs an error and plays nothing.
  void PlayMenuMusic();
  void PlayGameMusic();

  // Around a video ad: below full music volume only musicIsOn = false; otherwise musicIsOn = true and
  // the music is paused. Cancel: when musicIsOn, the music plays on from where it was paused (or
  // starts again when it was not paused).
  void VideoPlayStart();
  void VideoPlayCancel();

  // The catalogue clip called `name`: a field name (a list field gives its first clip), a generated
  // file name such as "swish_2" or "wall_tick" (loaded from "Audio/<name>"), or a resource path such as
  // "Audio/Audio_BtnClick" (what the screens pass). nullptr when there is none.
  Clip Named(std::string_view name);
  // Plays a clip once on the effects player like SfxPlayer->Play, but a missing clip logs a warning
  // instead of throwing: for callers whose own work must go on (spending gems, the board).
  void PlaySfx(const Clip& clip);
  // PlaySfx(Named(name)); false (and a warning) when there is no such clip.
  bool PlayNamed(std::string_view name);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void PlayMusic(std::size_t index);
  void LoadCatalogue();
};

}  // namespace GameUI
