/*
 * Plays clips on one channel's emitter and keeps that channel's volume in the preferences. Awake
 * finds the emitter and reads the stored volume, so the source has to be on the object by then.
 * The subclasses decide only what a missing clip does and whether the stored volume reaches the
 * emitter at creation.
 */
#include "game/ui/audio/AudioPlayer.h"

#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/Preferences.h"
#include "game/ui/audio/AudioSettings.h"

namespace GameUI {

ArgumentNullError::ArgumentNullError(std::string paramName)
    : std::invalid_argument("missing argument \"" + paramName + "\""), paramName_(std::move(paramName)) {}

AudioPlayerBase::AudioPlayerBase(AudioPlayerDef def) : saveKey(std::move(def.saveKey)), defalutVol(def.defalutVol) {}

void AudioPlayerBase::Awake() {
  source_ = GetComponent<engine::AudioSource>();
  if (!source_)
    engine::Log::Warning("Audio player on \"" + gameObject().name() + "\" has no AudioSource; it stays silent");
  engine::Preferences* store = AudioSettings::Store(engine());
  vol_ = store ? store->GetFloat(saveKey, defalutVol) : defalutVol;
  if (SetsEmitterVolumeOnCreate() && source_) source_->SetVolume(vol_);
}

void AudioPlayerBase::SetVol(float vol) {
  // Kept first, so Vol answers with the new value even without an emitter or a store. The value is
  // not clamped.
  vol_ = vol;
  if (engine::AudioSource* source = source_.get()) source->SetVolume(vol);
  if (engine::Preferences* store = AudioSettings::Store(engine())) store->SetFloat(saveKey, vol);
}

void AudioPlayerBase::Play(const Clip& clip) {
  // Checked before the volume, so a missing clip is reported by a muted player too.
  if (!clip) {
    MissingClip();
    return;
  }
  // NaN counts as silent too.
  if (!(vol_ > 0)) return;
  engine::AudioSource* source = source_.get();
  if (!source) return;
  if (source->loop()) {
    source->Stop();
    source->SetClip(clip);
    source->Play();
  } else {
    source->PlayOneShot(clip, 1.0f);
  }
}

void AudioPlayerBase::Play(std::string_view clipPath) { Play(AudioClips::Load(engine(), clipPath)); }

void AudioPlayer::MissingClip() const { throw ArgumentNullError("clip"); }

}  // namespace GameUI
