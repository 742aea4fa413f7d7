#pragma once
// Audio: the engine's sound service. Loads clips, plays the voices of AudioSource components, and
// holds the mixer: the "soundVolume" parameter and one volume per output group.
//
// The program adds it once: engine.AddSystem<Audio>(AudioDef{...}); components reach it with
// engine().GetSystem<Audio>(). Two back ends: Mixer (SDL_mixer) and Silent (no device). When the
// device cannot be opened, Audio falls back to Silent with one warning in the log.
//
// Both back ends keep the same logical state: which clips play on which source, for how long, looped,
// paused, at what volume. Play time advances at the start of each frame by the frame's unscaled
// duration (sound does not slow down with the time scale), and a clip that does not loop ends after
// its duration. That state is what the game and the tests reason about; the device follows it.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Ref.h"
#include "engine/core/System.h"

namespace engine {

class AudioSource;
namespace detail {
class MixerDevice;
}

enum class AudioBackend { Mixer, Silent };

// Where a source's sound goes; each group has its own volume.
enum class AudioGroup { Music, Effects };

struct AudioDef {
  AudioBackend backend = AudioBackend::Mixer;
  int frequency = 44100;
  // Mixing channels at start; more are allocated when all are busy, up to maxChannels.
  int channels = 32;
  int maxChannels = 256;
  int bufferSamples = 1024;
};

// One clip playing on a source: its main clip or one of its one-shots.
struct AudioVoice {
  const AudioSource* source = nullptr;  // valid for the current call only
  std::shared_ptr<AudioClip> clip;
  bool oneShot = false;
  bool loop = false;
  bool paused = false;
  float time = 0;    // seconds into the clip
  float volume = 0;  // what is heard, 0..1: source, one-shot scale, group and "soundVolume" together
  int channel = -1;  // the device's mixing channel; -1 for the silent back end
};

class Audio : public EngineSystem {
 public:
  // The name of the mixer's exposed parameter, in decibels.
  static constexpr std::string_view kSoundVolume = "soundVolume";
  // At or below this level the mixer is silent.
  static constexpr float kSilentDecibels = -80;
  static constexpr float kMaxDecibels = 20;

  explicit Audio(AudioDef def = {});
  ~Audio() override;
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  // The back end in use: Silent when asked for, or when the device could not be opened.
  AudioBackend backend() const;

  // The clip at path (WAV; Ogg when the decoder is there), loaded once and then shared from the cache.
  // nullptr and an error naming the file when it is missing or cannot be decoded (failures are not
  // cached, so a file that appears later loads).
  std::shared_ptr<AudioClip> LoadClip(const std::string& path);

  // Sets a mixer parameter; false (and a warning) for an unknown name or a value that is not a number.
  // "soundVolume" is in decibels, kept within -80..20: -80 is silent, 0 is full volume, and the gain
  // applied to every channel is 10^(dB/20).
  bool SetFloat(std::string_view name, float value);
  // Reads a mixer parameter into value; false for an unknown name (value untouched).
  bool GetFloat(std::string_view name, float& value) const;
  // The linear gain of "soundVolume": 0 at -80 dB, 1 at 0 dB. It applies to the Effects group only,
  // so switching sound effects off leaves the music alone.
  float masterGain() const;

  // Linear volume of a group, clamped to 0..1 (NaN is ignored); applies at once to what plays.
  void SetGroupVolume(AudioGroup group, float volume);
  float groupVolume(AudioGroup group) const;

  // Everything playing or paused now, in the order it started.
  std::vector<AudioVoice> voices() const;
  // Mixing channels allocated on the device; 0 for the silent back end.
  int channelCount() const;

  void BeginFrame(Engine& engine) override;
  void ComponentRemoved(Component& component) override;

 private:
  friend class AudioSource;
  using VoiceId = std::uint64_t;
  struct Voice {
    VoiceId id = 0;
    Ref<AudioSource> source;
    const AudioSource* owner = nullptr;  // for matching during the sweep, never dereferenced
    std::shared_ptr<AudioClip> clip;
    bool oneShot = false;
    bool loop = false;
    bool paused = false;
    double time = 0;
    float scale = 1;
    int channel = -1;
  };

  // The calls behind AudioSource: each acts on the voices of that source.
  void PlayMain(AudioSource& source, std::shared_ptr<AudioClip> clip, bool loop);
  void PlayOneShot(AudioSource& source, std::shared_ptr<AudioClip> clip, float scale);
  void StopMain(const AudioSource& source);
  void StopAll(const AudioSource& source);
  void SetPaused(const AudioSource& source, bool paused);
  void RefreshVolumes(const AudioSource& source);
  const Voice* MainVoice(const AudioSource& source) const;

  void Start(AudioSource& source, std::shared_ptr<AudioClip> clip, bool oneShot, bool loop, float scale);
  void Halt(Voice& voice);
  float VolumeOf(const Voice& voice) const;
  void RefreshAllVolumes();

  std::unique_ptr<detail::MixerDevice> device_;
  std::unordered_map<std::string, std::shared_ptr<AudioClip>> clips_;
  std::vector<Voice> voices_;
  VoiceId nextVoice_ = 1;
  float soundVolumeDb_ = 0;
  float musicVolume_ = 1;
  float effectsVolume_ = 1;
};

}  // namespace engine
