/*
 * Builds and runs the second audio manager, whose three channels are child objects found again by
 * name. Create makes the channels first and the manager component last, and Awake then publishes
 * the instance and fills the player references. The video calls mute the music and bring it back,
 * with musicIsOn carrying the decision between them. They have to alternate: a second start before
 * a cancel would find the volume at 0 and record the music as off.
 */
#include "game/ui/audio/UIAudioManager.h"

#include <string_view>
#include <utility>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace UI {
namespace {

void AddChannel(engine::Engine& engine, engine::GameObject* root, const char* name, engine::AudioGroup group, bool loop,
                const char* saveKey) {
  engine::GameObject* object = engine.CreateObject(name, root);
  engine::AudioSourceDef source;
  source.group = group;
  source.loop = loop;
  // Nothing sounds on creation; a channel stays silent until its player is told to play.
  source.playOnAwake = false;
  object->AddComponent<engine::AudioSource>(std::move(source));
  object->AddComponent<AudioPlayer>(GameUI::AudioPlayerDef{saveKey});
}

}  // namespace

AudioManager* AudioManager::Ins = nullptr;

AudioManager* AudioManager::Create(engine::Engine& engine) {
  // An instance that belongs to another engine or is being destroyed is not reused; the new
  // manager's Awake then takes over Ins.
  if (Ins && &Ins->engine() == &engine && !Ins->gameObject().isDestroying()) return Ins;
  engine::GameObject* root = engine.CreateObject("UIAudioManager");
  // The names must match those Awake searches for. It searches once, so a renamed channel or one
  // added after the manager would leave its reference empty.
  AddChannel(engine, root, "UIMusic", engine::AudioGroup::Music, true, "UIMusicVol");
  AddChannel(engine, root, "UISfx", engine::AudioGroup::Effects, false, "UISfxVol");
  AddChannel(engine, root, "UIVoice", engine::AudioGroup::Effects, false, "UIVoiceVol");
  auto* manager = root->AddComponent<AudioManager>();
  engine.DontDestroyOnLoad(root);
  return manager;
}

void AudioManager::Awake() {
  Ins = this;
  auto channel = [this](engine::Ref<AudioPlayer>& player, std::string_view name) {
    if (player) return;
    if (engine::GameObject* child = gameObject().FindChild(name)) player = child->GetComponent<AudioPlayer>();
  };
  channel(MusicPlayer, "UIMusic");
  channel(SfxPlayer, "UISfx");
  channel(VoicePlayer, "UIVoice");
}

void AudioManager::OnDestroy() {
  // A replacement may have taken Ins already, and the old instance must not clear it.
  if (Ins == this) Ins = nullptr;
}

void AudioManager::PlayRandomMusic() {
  if (MusicList.empty()) return;
  // The index has to stay below the list's size: the two default pieces give 0 or 1.
  const int index = engine().random().Range(0, static_cast<int>(MusicList.size()));
  if (AudioPlayer* player = MusicPlayer.get())
    player->Play(std::string_view(MusicList[static_cast<std::size_t>(index)]));
}

void AudioManager::VideoPlayStart() {
  AudioPlayer* player = MusicPlayer.get();
  if (!player) return;
  // Music that is already turned down is remembered as off, so the cancel call neither raises the
  // volume nor starts a piece.
  if (player->Vol() < 1) {
    musicIsOn = false;
    return;
  }
  musicIsOn = true;
  player->SetVol(0);
}

void AudioManager::VideoPlayCancel() {
  if (!musicIsOn) return;
  // The volume goes back up before a piece is started. That piece is drawn anew, so it may differ
  // from the one that was playing before the video.
  if (AudioPlayer* player = MusicPlayer.get()) player->SetVol(1);
  PlayRandomMusic();
}

}  // namespace UI
