#include "engine/audio/MixerDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

namespace engine::detail {
namespace {

// SDL_mixer keeps one device per process; a second engine in the same process plays silently.
bool deviceOpen = false;

// How long a pause waits at most for SDL's clock to leave 0; it needs one millisecond.
constexpr int kPauseRetryMs = 100;

int ToMixVolume(float volume) { return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }

}  // namespace

std::unique_ptr<MixerDevice> MixerDevice::Open(const MixerConfig& config, std::string& whyNot) {
  if (deviceOpen) {
    whyNot = "the sound device is already open in this process";
    return nullptr;
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    whyNot = SDL_GetError();
    return nullptr;
  }
  // WAV needs no decoder library; a missing Ogg decoder shows up as an error when such a file loads.
  Mix_Init(MIX_INIT_OGG);
  if (Mix_OpenAudio(config.frequency, MIX_DEFAULT_FORMAT, 2, config.bufferSamples) != 0) {
    whyNot = Mix_GetError();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  std::unique_ptr<MixerDevice> device(new MixerDevice());
  int frequency = 0;
  Uint16 format = 0;
  int channels = 0;
  Mix_QuerySpec(&frequency, &format, &channels);
  device->frequency_ = frequency;
  device->bytesPerFrame_ = channels * static_cast<int>(SDL_AUDIO_BITSIZE(format) / 8);
  device->maxChannels_ = std::max(config.maxChannels, config.channels);
  device->slots_.resize(static_cast<std::size_t>(Mix_AllocateChannels(std::max(1, config.channels))));
  deviceOpen = true;
  return device;
}

MixerDevice::~MixerDevice() {
  Mix_HaltChannel(-1);
  slots_.clear();
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  deviceOpen = false;
}

std::optional<MixerDevice::Chunk> MixerDevice::Load(const std::string& path, std::string& error) {
  Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
  if (!chunk) {
    error = Mix_GetError();
    return std::nullopt;
  }
  const double frames = bytesPerFrame_ > 0 ? static_cast<double>(chunk->alen) / bytesPerFrame_ : 0;
  const float duration = frequency_ > 0 ? static_cast<float>(frames / frequency_) : 0;
  return Chunk{std::shared_ptr<void>(chunk, [](void* c) { Mix_FreeChunk(static_cast<Mix_Chunk*>(c)); }), duration};
}

MixerDevice::Slot* MixerDevice::Owned(int channel, VoiceId voice) {
  if (voice == 0 || channel < 0 || channel >= channelCount()) return nullptr;
  Slot& slot = slots_[static_cast<std::size_t>(channel)];
  return slot.voice == voice ? &slot : nullptr;
}

int MixerDevice::FreeChannel() {
  for (int i = 0; i < channelCount(); ++i) {
    if (!Mix_Playing(i)) return i;
  }
  if (channelCount() >= maxChannels_) return -1;
  const int first = channelCount();
  const int wanted = std::min(maxChannels_, std::max(1, first * 2));
  slots_.resize(static_cast<std::size_t>(Mix_AllocateChannels(wanted)));
  return channelCount() > first ? first : -1;
}

int MixerDevice::Start(VoiceId voice, const std::shared_ptr<void>& native, bool loop, float volume) {
  if (!native) return -1;
  const int channel = FreeChannel();
  if (channel < 0) return -1;
  Slot& slot = slots_[static_cast<std::size_t>(channel)];
  // The volume goes first, so the sound never starts with the previous owner's level.
  slot.volume = ToMixVolume(volume);
  Mix_Volume(channel, slot.volume);
  if (Mix_PlayChannel(channel, static_cast<Mix_Chunk*>(native.get()), loop ? -1 : 0) < 0) return -1;
  slot.voice = voice;
  slot.native = native;
  return channel;
}

void MixerDevice::Halt(int channel, VoiceId voice) {
  if (Slot* slot = Owned(channel, voice)) {
    Mix_HaltChannel(channel);
    *slot = Slot{};
  }
}

void MixerDevice::Release(int channel, VoiceId voice) {
  if (Slot* slot = Owned(channel, voice)) slot->voice = 0;
}

void MixerDevice::SetPaused(int channel, VoiceId voice, bool paused) {
  if (!Owned(channel, voice)) return;
  if (!paused) {
    Mix_Resume(channel);
    return;
  }
  // SDL_mixer marks a paused channel with SDL_GetTicks() and reads a mark of 0 as "not paused", so a
  // pause while SDL's millisecond clock reads 0 is dropped and the sound plays on. The clock reads 0
  // in its first millisecond (a pause right after the device opened) and each time its 32-bit count
  // wraps; it moves on within a millisecond, so wait for that and pause again.
  Mix_Pause(channel);
  for (int waitedMs = 0; waitedMs < kPauseRetryMs && Mix_Playing(channel) && !Mix_Paused(channel); ++waitedMs) {
    SDL_Delay(1);
    Mix_Pause(channel);
  }
}

void MixerDevice::SetVolume(int channel, VoiceId voice, float volume) {
  Slot* slot = Owned(channel, voice);
  const int mixVolume = ToMixVolume(volume);
  if (!slot || slot->volume == mixVolume) return;
  slot->volume = mixVolume;
  Mix_Volume(channel, mixVolume);
}

void MixerDevice::Poll() {
  for (int i = 0; i < channelCount(); ++i) {
    Slot& slot = slots_[static_cast<std::size_t>(i)];
    if (slot.native && !Mix_Playing(i)) slot = Slot{};
  }
}

}  // namespace engine::detail
