#pragma once
// The audio players: one per channel (music, effects, voice), on the same object as its AudioSource
// (added before the player). Two families with the same fields: the game layer's GameUI::AudioPlayer
// and the shared screens' UI::AudioPlayer; they differ only where the header of each says so.
//
// A player's volume (Vol) is kept in the preferences store under its saveKey. Playing: nothing while
// Vol <= 0; a looping emitter (the music channel) is stopped, given the clip and started, so music
// replaces music; any other emitter plays the clip once over what is playing, so effects overlap.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/ui/audio/AudioClips.h"

namespace GameUI {

// What Play raises for a missing clip; paramName is the name of the missing argument ("clip").
class ArgumentNullError : public std::invalid_argument {
 public:
  explicit ArgumentNullError(std::string paramName);
  const std::string& paramName() const { return paramName_; }

 private:
  std::string paramName_;
};

struct AudioPlayerDef {
  // The preference key of this player's volume.
  std::string saveKey = "Vol";
  // The volume when nothing is stored.
  float defalutVol = 1.0f;
};

// What both families share. Not added on its own.
class AudioPlayerBase : public engine::Component {
 public:
  std::string saveKey;
  float defalutVol;

  float Vol() const { return vol_; }
  // Also sets the emitter's volume and stores the value under saveKey; the store is not flushed here.
  void SetVol(float vol);
  // The emitter on this object; nullptr when the object has none.
  engine::AudioSource* Source() const { return source_.get(); }

  // Plays a clip (see the file comment); a missing clip is handled by the family.
  void Play(const Clip& clip);
  // Loads the clip at clipPath (AudioClips::Load: patch first, then built-in), then Play(clip).
  void Play(std::string_view clipPath);
  void Play(const char* clipPath) { Play(std::string_view(clipPath ? clipPath : "")); }
  void Play(std::nullptr_t) { Play(Clip{}); }

 protected:
  explicit AudioPlayerBase(AudioPlayerDef def);
  // Reads Vol from the store (saveKey, else defalutVol) and finds the emitter.
  void Awake() override;
  // The family's rule for a missing clip: throw, or return quietly.
  virtual void MissingClip() const = 0;
  // Whether creating the player also sets the emitter's volume from the stored one.
  virtual bool SetsEmitterVolumeOnCreate() const = 0;

 private:
  float vol_ = 1.0f;
  engine::Ref<engine::AudioSource> source_;
};

// The game layer's player: everything the game plays goes through these.
class AudioPlayer final : public AudioPlayerBase {
 public:
  explicit AudioPlayer(AudioPlayerDef def = {}) : AudioPlayerBase(std::move(def)) {}

 protected:
  // Throws ArgumentNullError("clip"): a path that loads no clip raises it too.
  void MissingClip() const override;
  // Creating it leaves the emitter's volume as it is.
  bool SetsEmitterVolumeOnCreate() const override { return false; }
};

}  // namespace GameUI

namespace UI {

// The shared screens' player.
class AudioPlayer final : public GameUI::AudioPlayerBase {
 public:
  explicit AudioPlayer(GameUI::AudioPlayerDef def = {}) : AudioPlayerBase(std::move(def)) {}

 protected:
  // A missing clip plays nothing and raises nothing.
  void MissingClip() const override {}
  // Creating it also sets the emitter's volume to the stored one.
  bool SetsEmitterVolumeOnCreate() const override { return true; }
};

}  // namespace UI
