#pragma once
// AudioSource: the component that plays clips from its object.
//
// A source has one main clip (Play, Stop, Pause, UnPause, isPlaying, time) and any number of
// overlapping one-shots (PlayOneShot). Everything it plays stops when the component is disabled,
// its object is deactivated, or it is destroyed. It plays through the engine's Audio system; without
// one it logs a warning (once per source) and stays silent.

#include <memory>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"

namespace engine {

struct AudioSourceDef {
  std::shared_ptr<AudioClip> clip;
  AudioGroup group = AudioGroup::Effects;
  bool loop = false;
  float volume = 1;
  bool mute = false;
  // Plays the clip each time the source is enabled (a source without a clip then does nothing).
  bool playOnAwake = true;
};

class AudioSource : public Component {
 public:
  explicit AudioSource(AudioSourceDef def = {});

  const std::shared_ptr<AudioClip>& clip() const { return clip_; }
  // Setting a different clip stops the main clip (one-shots go on); the new one waits for Play().
  void SetClip(std::shared_ptr<AudioClip> clip);
  bool loop() const { return loop_; }
  // Read when the main clip starts: changing it does not alter a clip that is already playing.
  void SetLoop(bool loop) { loop_ = loop; }
  float volume() const { return volume_; }
  // Clamped to 0..1; applies at once to everything the source plays.
  void SetVolume(float volume);
  bool mute() const { return mute_; }
  // A muted source goes on playing (its time runs) at volume 0.
  void SetMute(bool mute);
  bool playOnAwake() const { return playOnAwake_; }
  void SetPlayOnAwake(bool playOnAwake) { playOnAwake_ = playOnAwake; }
  AudioGroup group() const { return group_; }
  void SetGroup(AudioGroup group);

  // Starts the main clip from its beginning, replacing the one playing or paused. A warning and
  // nothing else when there is no clip or the source is not active and enabled.
  void Play();
  // Stops the main clip and every one-shot.
  void Stop();
  // Holds the main clip and the one-shots where they are; UnPause goes on from there.
  void Pause();
  void UnPause();
  // Plays clip once over whatever is playing, at volume × volumeScale (clamped to 0..1). A warning
  // and nothing else for a null clip or a source that is not active and enabled.
  void PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale = 1);

  // The main clip is playing and not paused.
  bool isPlaying() const;
  bool isPaused() const;
  // Seconds into the main clip; 0 when it is not playing.
  float time() const;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  Audio* audio();
  const Audio* audio() const;
  bool CanPlay(const char* what);

  std::shared_ptr<AudioClip> clip_;
  AudioGroup group_;
  bool loop_;
  float volume_;
  bool mute_;
  bool playOnAwake_;
  bool warnedNoAudio_ = false;
};

}  // namespace engine
