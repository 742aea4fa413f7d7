/*
 * Holds one source's settings and passes its play commands to the engine's Audio system, which
 * owns the voices. No playback state is kept here: isPlaying, isPaused and time look up the main
 * voice on each call. The volume, mute and group setters store the new value before asking Audio
 * to refresh, because Audio reads it back from the source.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {

AudioSource::AudioSource(AudioSourceDef def)
    : clip_(std::move(def.clip)),
      group_(def.group),
      loop_(def.loop),
      volume_(std::clamp(def.volume, 0.0f, 1.0f)),
      mute_(def.mute),
      playOnAwake_(def.playOnAwake) {}

// Used by the calls that start sound, so a missing system is reported once; stopping and the
// setters look it up quietly.
Audio* AudioSource::audio() {
  Audio* audio = engine().GetSystem<Audio>();
  if (!audio && !warnedNoAudio_) {
    warnedNoAudio_ = true;
    Log::Warning("AudioSource on \"" + gameObject().name() + "\": the engine has no Audio system");
  }
  return audio;
}

const Audio* AudioSource::audio() const { return engine().GetSystem<Audio>(); }

bool AudioSource::CanPlay(const char* what) {
  if (!isActiveAndEnabled()) {
    Log::Warning(std::string("AudioSource.") + what + " on \"" + gameObject().name() +
                 "\": the source is disabled or its object is inactive");
    return false;
  }
  return true;
}

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
  // Setting the same clip again leaves it playing.
  if (clip == clip_) return;
  if (Audio* a = engine().GetSystem<Audio>()) a->StopMain(*this);
  clip_ = std::move(clip);
}

void AudioSource::SetVolume(float volume) {
  if (std::isnan(volume)) return;  // not a volume: keep the old one
  volume_ = std::clamp(volume, 0.0f, 1.0f);
  if (Audio* a = engine().GetSystem<Audio>()) a->RefreshVolumes(*this);
}

void AudioSource::SetMute(bool mute) {
  mute_ = mute;
  if (Audio* a = engine().GetSystem<Audio>()) a->RefreshVolumes(*this);
}

void AudioSource::SetGroup(AudioGroup group) {
  group_ = group;
  if (Audio* a = engine().GetSystem<Audio>()) a->RefreshVolumes(*this);
}

void AudioSource::Play() {
  if (!clip_) {
    Log::Warning("AudioSource.Play on \"" + gameObject().name() + "\": no clip to play");
    return;
  }
  if (!CanPlay("Play")) return;
  if (Audio* a = audio()) a->PlayMain(*this, clip_, loop_);
}

void AudioSource::Stop() {
  if (Audio* a = engine().GetSystem<Audio>()) a->StopAll(*this);
}

void AudioSource::Pause() {
  if (Audio* a = engine().GetSystem<Audio>()) a->SetPaused(*this, true);
}

void AudioSource::UnPause() {
  if (Audio* a = engine().GetSystem<Audio>()) a->SetPaused(*this, false);
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale) {
  if (!clip) {
    Log::Warning("AudioSource.PlayOneShot on \"" + gameObject().name() + "\": the clip is null");
    return;
  }
  if (!CanPlay("PlayOneShot")) return;
  // NaN would pass through the clamp below, so it plays at volume 0 instead.
  if (std::isnan(volumeScale)) volumeScale = 0;
  if (Audio* a = audio()) a->PlayOneShot(*this, clip, std::clamp(volumeScale, 0.0f, 1.0f));
}

// One-shots do not count. The answer turns false once BeginFrame drops the ended voice.
bool AudioSource::isPlaying() const {
  const Audio* a = audio();
  const auto* voice = a ? a->MainVoice(*this) : nullptr;
  return voice && !voice->paused;
}

bool AudioSource::isPaused() const {
  const Audio* a = audio();
  const auto* voice = a ? a->MainVoice(*this) : nullptr;
  return voice && voice->paused;
}

float AudioSource::time() const {
  const Audio* a = audio();
  const auto* voice = a ? a->MainVoice(*this) : nullptr;
  return voice ? static_cast<float>(voice->time) : 0;
}

void AudioSource::OnEnable() {
  // The clip test avoids Play's warning for a source that has none yet.
  if (playOnAwake_ && clip_) Play();
}

// Stop erases paused voices too, so enabling the source again never resumes them.
void AudioSource::OnDisable() { Stop(); }

// Finds nothing to stop if OnDisable already ran, which is harmless.
void AudioSource::OnDestroy() { Stop(); }

}  // namespace engine
