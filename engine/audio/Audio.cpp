/*
 * Keeps a list of logical voices, one per clip playing on a source, and mirrors each onto a mixing
 * channel when a device is open. AudioSource calls add, stop or pause voices; BeginFrame advances
 * their clocks and drops those that end. Without a device the same bookkeeping runs alone, so
 * playback still progresses and finishes. A voice does not store its final volume: VolumeOf works
 * it out from source, group and mixer settings, and a change to those must be pushed with a
 * Refresh call.
 */
#include "engine/audio/Audio.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <utility>

#include "engine/audio/AudioSource.h"
#include "engine/audio/MixerDevice.h"
#include "engine/audio/SoundFile.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

// A clip counts as finished this close to its end, so sums of frame times that land on the end
// do not leave it playing for one more frame.
constexpr double kEndSlack = 1e-6;

}  // namespace

// A null device_ is what marks the silent back end, so a failed open needs no further handling
// here.
Audio::Audio(AudioDef def) {
  if (def.backend != AudioBackend::Mixer) return;
  std::string whyNot;
  device_ = detail::MixerDevice::Open({.frequency = def.frequency,
                                       .channels = def.channels,
                                       .maxChannels = def.maxChannels,
                                       .bufferSamples = def.bufferSamples},
                                      whyNot);
  if (!device_) Log::Warning("Audio: cannot open the sound device (" + whyNot + "); sound is silent");
}

Audio::~Audio() {
  // Voices hold clips too, so they go before the cache is emptied; otherwise clearing clips_ would
  // not drop the last references.
  voices_.clear();
  // Clips nobody else holds are freed while the device they were decoded for is still open.
  clips_.clear();
  device_.reset();
}

AudioBackend Audio::backend() const { return device_ ? AudioBackend::Mixer : AudioBackend::Silent; }

std::shared_ptr<AudioClip> Audio::LoadClip(const std::string& path) {
  if (path.empty()) {
    Log::Error("Audio: cannot load a clip from an empty path");
    return nullptr;
  }
  // The key is normalised as text only, so "sfx/./a.wav" and "sfx/a.wav" share one clip, which
  // keeps the path of the first load.
  const std::string key = std::filesystem::path(path).lexically_normal().string();
  if (auto it = clips_.find(key); it != clips_.end()) return it->second;

  std::string error;
  std::shared_ptr<AudioClip> clip;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    error = "no such file";
  } else if (device_) {
    if (auto chunk = device_->Load(path, error)) {
      clip = std::make_shared<AudioClip>(path, chunk->duration, std::move(chunk->native));
    }
  } else {
    // Without a device only the length is needed, to time the voice; the clip gets no native
    // sound.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      error = "cannot be opened";
    } else if (auto info = ReadSoundFileInfo(in, error)) {
      clip = std::make_shared<AudioClip>(path, info->duration);
    }
  }
  if (!clip) {
    Log::Error("Audio: cannot load clip \"" + path + "\": " + error);
    return nullptr;
  }
  clips_.emplace(key, clip);
  return clip;
}

bool Audio::SetFloat(std::string_view name, float value) {
  if (name != kSoundVolume) {
    Log::Warning("Audio.SetFloat: no mixer parameter named \"" + std::string(name) + "\"");
    return false;
  }
  // Tested before the clamp, which would let NaN through and into the effects volumes.
  if (std::isnan(value)) {
    Log::Warning("Audio.SetFloat: \"" + std::string(name) + "\" must be a number");
    return false;
  }
  soundVolumeDb_ = std::clamp(value, kSilentDecibels, kMaxDecibels);
  RefreshAllVolumes();
  return true;
}

bool Audio::GetFloat(std::string_view name, float& value) const {
  if (name != kSoundVolume) return false;
  value = soundVolumeDb_;
  return true;
}

// Converts decibels to linear gain: -20 gives 0.1 and 20 gives 10. The floor is handled apart
// because the formula would still give 0.0001 at -80.
float Audio::masterGain() const {
  if (soundVolumeDb_ <= kSilentDecibels) return 0;
  return std::pow(10.0f, soundVolumeDb_ / 20.0f);
}

void Audio::SetGroupVolume(AudioGroup group, float volume) {
  if (std::isnan(volume)) return;
  (group == AudioGroup::Music ? musicVolume_ : effectsVolume_) = std::clamp(volume, 0.0f, 1.0f);
  RefreshAllVolumes();
}

float Audio::groupVolume(AudioGroup group) const { return group == AudioGroup::Music ? musicVolume_ : effectsVolume_; }

std::vector<AudioVoice> Audio::voices() const {
  std::vector<AudioVoice> out;
  out.reserve(voices_.size());
  for (const Voice& v : voices_) {
    // A voice whose source is gone stays listed until the next BeginFrame sweeps it out.
    if (!v.source) continue;
    out.push_back(
        {v.source.get(), v.clip, v.oneShot, v.loop, v.paused, static_cast<float>(v.time), VolumeOf(v), v.channel});
  }
  return out;
}

int Audio::channelCount() const { return device_ ? device_->channelCount() : 0; }

void Audio::BeginFrame(Engine& engine) {
  if (device_) device_->Poll();
  const double dt = engine.time().unscaledDeltaTime;
  std::erase_if(voices_, [&](Voice& v) {
    if (!v.source) {
      Halt(v);
      return true;
    }
    if (v.paused) return false;
    v.time += dt;
    const double length = v.clip->duration();
    if (v.time + kEndSlack < length) return false;
    // Wrapping keeps the overshoot: 2.25 s into a 2 s loop becomes 0.25 s. A loop of length 0 ends
    // here instead, since fmod by zero would give NaN.
    if (v.loop && length > 0) {
      v.time = std::fmod(v.time, length);
      return false;
    }
    // The device may lag the logical clock a little: let the tail play out rather than cut it.
    if (device_) device_->Release(v.channel, v.id);
    return true;
  });
}

void Audio::ComponentRemoved(Component& component) {
  const AudioSource* source = detail::ComponentAs<AudioSource>(&component);
  if (!source) return;
  std::erase_if(voices_, [&](Voice& v) {
    // Matched by the raw owner address, which works even if the source Ref no longer resolves.
    if (v.owner != source) return false;
    Halt(v);
    return true;
  });
}

void Audio::PlayMain(AudioSource& source, std::shared_ptr<AudioClip> clip, bool loop) {
  // Stopping first keeps at most one main voice per source, which MainVoice relies on; one-shots
  // play on.
  StopMain(source);
  Start(source, std::move(clip), false, loop, 1);
}

void Audio::PlayOneShot(AudioSource& source, std::shared_ptr<AudioClip> clip, float scale) {
  Start(source, std::move(clip), true, false, scale);
}

// The voice is recorded even when no channel was found: channel stays -1, the device ignores calls
// for it, and its clock still runs to the end. Source and scale must be filled in before VolumeOf
// reads them.
void Audio::Start(AudioSource& source, std::shared_ptr<AudioClip> clip, bool oneShot, bool loop, float scale) {
  Voice v;
  v.id = nextVoice_++;
  v.source = &source;
  v.owner = &source;
  v.clip = std::move(clip);
  v.oneShot = oneShot;
  v.loop = loop;
  v.scale = scale;
  if (device_) {
    if (!v.clip->native()) {
      // Loaded by another Audio, or by hand: there is nothing the device could play.
      Log::Warning("Audio: clip \"" + v.clip->path() + "\" was not loaded by this Audio; it plays silently");
    } else {
      v.channel = device_->Start(v.id, v.clip->native(), loop, VolumeOf(v));
      if (v.channel < 0) Log::Warning("Audio: no free mixing channel for \"" + v.clip->path() + "\"");
    }
  }
  voices_.push_back(std::move(v));
}

void Audio::Halt(Voice& voice) {
  if (device_) device_->Halt(voice.channel, voice.id);
}

void Audio::StopMain(const AudioSource& source) {
  std::erase_if(voices_, [&](Voice& v) {
    if (v.owner != &source || v.oneShot) return false;
    Halt(v);
    return true;
  });
}

void Audio::StopAll(const AudioSource& source) {
  std::erase_if(voices_, [&](Voice& v) {
    if (v.owner != &source) return false;
    Halt(v);
    return true;
  });
}

void Audio::SetPaused(const AudioSource& source, bool paused) {
  for (Voice& v : voices_) {
    if (v.owner != &source || v.paused == paused) continue;
    v.paused = paused;
    if (device_) device_->SetPaused(v.channel, v.id, paused);
  }
}

// The pointer leads into voices_, so it is good only until a voice is added or erased.
const Audio::Voice* Audio::MainVoice(const AudioSource& source) const {
  for (const Voice& v : voices_) {
    if (v.owner == &source && !v.oneShot && v.source) return &v;
  }
  return nullptr;
}

float Audio::VolumeOf(const Voice& voice) const {
  const AudioSource* source = voice.source.get();
  if (!source || source->mute()) return 0;
  // "soundVolume" is the effects switch: music has its own volume and is not muted by it.
  float mixer = source->group() == AudioGroup::Effects ? masterGain() : 1.0f;
  // Clamped once, after the product, so a boost can lift a quiet source: 0.05 at 20 dB is heard at
  // 0.5, while 0.5 stops at 1.
  return std::clamp(source->volume() * voice.scale * groupVolume(source->group()) * mixer, 0.0f, 1.0f);
}

void Audio::RefreshVolumes(const AudioSource& source) {
  if (!device_) return;
  for (const Voice& v : voices_) {
    if (v.owner == &source) device_->SetVolume(v.channel, v.id, VolumeOf(v));
  }
}

void Audio::RefreshAllVolumes() {
  if (!device_) return;
  for (const Voice& v : voices_) device_->SetVolume(v.channel, v.id, VolumeOf(v));
}

}  // namespace engine
