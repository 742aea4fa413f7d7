#pragma once
// The SDL_mixer back end: the only code that talks to SDL's audio. Internal to engine/audio.
//
// Every sound is a chunk on a mixing channel, music included, so one path serves both. Channels are
// lent to voices (ids chosen by Audio); a channel keeps the chunk it plays alive until it has run
// out, and a call naming a voice that no longer owns the channel does nothing, so a channel that was
// reused by another voice is never touched by mistake.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine::detail {

struct MixerConfig {
  int frequency = 44100;
  int channels = 32;
  int maxChannels = 256;
  int bufferSamples = 1024;
};

class MixerDevice {
 public:
  using VoiceId = std::uint64_t;
  struct Chunk {
    std::shared_ptr<void> native;
    float duration = 0;
  };

  // Opens the sound device (stereo, 16-bit). nullptr with the reason in whyNot when SDL's audio or the
  // device cannot be opened, or another MixerDevice is open (SDL_mixer has one device per process).
  static std::unique_ptr<MixerDevice> Open(const MixerConfig& config, std::string& whyNot);
  // Halts every channel and closes the device.
  ~MixerDevice();
  MixerDevice(const MixerDevice&) = delete;
  MixerDevice& operator=(const MixerDevice&) = delete;

  // Decodes a WAV or Ogg file into the device's format. nullopt with the reason in error.
  std::optional<Chunk> Load(const std::string& path, std::string& error);

  // Starts native on a free channel at volume 0..1, allocating more channels when all are busy (up
  // to maxChannels). The channel, or -1 when none could be had.
  int Start(VoiceId voice, const std::shared_ptr<void>& native, bool loop, float volume);
  // Cuts the channel off at once.
  void Halt(int channel, VoiceId voice);
  // Forgets the voice but lets the channel play to its natural end (the logical clip ended first).
  void Release(int channel, VoiceId voice);
  // Holds the channel where it is, or lets it go on. Pausing in the millisecond when SDL's clock reads
  // 0 (just after SDL started, or when the count wraps) waits for the clock to move on, about 1 ms.
  void SetPaused(int channel, VoiceId voice, bool paused);
  void SetVolume(int channel, VoiceId voice, float volume);
  // Frees the channels whose sound has run out. Once per frame.
  void Poll();

  int channelCount() const { return static_cast<int>(slots_.size()); }
  int frequency() const { return frequency_; }

 private:
  struct Slot {
    VoiceId voice = 0;  // 0: no voice owns it (free, or playing out a released sound)
    std::shared_ptr<void> native;
    int volume = -1;
  };
  MixerDevice() = default;
  Slot* Owned(int channel, VoiceId voice);
  int FreeChannel();

  std::vector<Slot> slots_;
  int maxChannels_ = 256;
  int frequency_ = 0;
  int bytesPerFrame_ = 0;
};

}  // namespace engine::detail
