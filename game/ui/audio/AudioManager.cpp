/*
 * Builds the three sound channels and loads the catalogue that the game plays from. Create makes
 * the channel objects first and the manager last, because the manager's Awake looks the channels
 * up by name and then fills every clip field from the two tables below. Music is started by path
 * through the music player, while effects go from a name to a clip in Named and on to the effects
 * player in PlaySfx. The video calls work as a pair, with musicIsOn carrying the decision from
 * start to cancel.
 */
#include "game/ui/audio/AudioManager.h"

#include <array>
#include <string>
#include <utility>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace GameUI {
namespace {

// Where each catalogue field's clip comes from: "Audio/<name>", or "Audio/<name>_1" ... for lists.
struct SingleField {
  // Serves both as the file name under "Audio/" and as the name that Named matches, so changing it
  // changes both.
  std::string_view name;
  Clip AudioManager::*field;
};
struct ListField {
  std::string_view name;
  ClipList AudioManager::*field;
  // Files are numbered from 1: combo with a count of 5 loads "Audio/combo_1" to "Audio/combo_5"
  // into elements 0 to 4.
  int count;
};

constexpr std::array kSingles{
    SingleField{"click", &AudioManager::click},
    SingleField{"powerup_fill", &AudioManager::powerup_fill},
    SingleField{"bug", &AudioManager::bug},
    SingleField{"bugDissapier", &AudioManager::bugDissapier},
    SingleField{"boiling", &AudioManager::boiling},
    SingleField{"alert", &AudioManager::alert},
    SingleField{"Boom", &AudioManager::Boom},
    SingleField{"lightning", &AudioManager::lightning},
    SingleField{"character", &AudioManager::character},
    SingleField{"pops", &AudioManager::pops},
    SingleField{"hit", &AudioManager::hit},
    SingleField{"kreakWheel", &AudioManager::kreakWheel},
    SingleField{"spark", &AudioManager::spark},
    SingleField{"winSound", &AudioManager::winSound},
    SingleField{"aplauds", &AudioManager::aplauds},
    SingleField{"OutOfMoves", &AudioManager::OutOfMoves},
    SingleField{"gameOver", &AudioManager::gameOver},
    SingleField{"scoringStar", &AudioManager::scoringStar},
    SingleField{"scoring", &AudioManager::scoring},
    SingleField{"black_hole", &AudioManager::black_hole},
    SingleField{"coins", &AudioManager::coins},
    SingleField{"bubble_cannon", &AudioManager::bubble_cannon},
    SingleField{"leaf", &AudioManager::leaf},
    SingleField{"wave", &AudioManager::wave},
};

constexpr std::array kLists{
    ListField{"powerup_click", &AudioManager::powerup_click, 2},
    ListField{"combo", &AudioManager::combo, 5},
    ListField{"swish", &AudioManager::swish, 2},
    ListField{"scoreEff", &AudioManager::scoreEff, 5},
    ListField{"baby", &AudioManager::baby, 3},
};

constexpr std::string_view kFolder = "Audio/";

AudioPlayer* AddChannel(engine::Engine& engine, engine::GameObject* root, const char* name, engine::AudioGroup group,
                        bool loop, const char* saveKey) {
  engine::GameObject* object = engine.CreateObject(name, root);
  engine::AudioSourceDef source;
  source.group = group;
  source.loop = loop;
  source.playOnAwake = false;
  // The source must be there before the player, whose Awake looks for it on the same object and
  // stays silent without one.
  object->AddComponent<engine::AudioSource>(std::move(source));
  return object->AddComponent<AudioPlayer>(AudioPlayerDef{saveKey});
}

}  // namespace

AudioManager* AudioManager::Ins = nullptr;

AudioManager* AudioManager::Create(engine::Engine& engine) {
  // Ins is process-wide, so it may belong to another engine or still point at an object on its way
  // out; neither may be handed back.
  if (Ins && &Ins->engine() == &engine && !Ins->gameObject().isDestroying()) return Ins;
  engine::GameObject* root = engine.CreateObject("AudioManager");
  AddChannel(engine, root, "Music", engine::AudioGroup::Music, true, "MusicVol");
  AddChannel(engine, root, "Sfx", engine::AudioGroup::Effects, false, "SfxVol");
  AddChannel(engine, root, "Voice", engine::AudioGroup::Effects, false, "VoiceVol");
  // Added after the channels: Awake finds them as children by the names given above, and a channel
  // missing at that point would leave its player empty.
  auto* manager = root->AddComponent<AudioManager>();
  engine.DontDestroyOnLoad(root);
  return manager;
}

engine::Audio* AudioManager::mixer() const { return engine().GetSystem<engine::Audio>(); }

void AudioManager::Awake() {
  Ins = this;
  // Players not assigned by the builder are the channels under this object.
  auto channel = [this](engine::Ref<AudioPlayer>& player, std::string_view name) {
    if (player) return;
    if (engine::GameObject* child = gameObject().FindChild(name)) player = child->GetComponent<AudioPlayer>();
  };
  channel(MusicPlayer, "Music");
  channel(SfxPlayer, "Sfx");
  channel(VoicePlayer, "Voice");
  LoadCatalogue();
}

void AudioManager::OnDestroy() {
  // A later manager may have replaced this one in Ins, and its registration must stay.
  if (Ins == this) Ins = nullptr;
}

void AudioManager::LoadCatalogue() {
  for (const SingleField& f : kSingles)
    this->*f.field = AudioClips::Load(engine(), std::string(kFolder) + std::string(f.name));
  for (const ListField& f : kLists) {
    ClipList& list = this->*f.field;
    // Emptied first so that loading again does not append a second set. A missing file still adds
    // an empty clip, which keeps element i - 1 matched to file number i.
    list.clear();
    for (int i = 1; i <= f.count; ++i) {
      list.push_back(AudioClips::Load(engine(), std::string(kFolder) + std::string(f.name) + "_" + std::to_string(i)));
    }
  }
}

void AudioManager::PlayMenuMusic() { PlayMusic(0); }

void AudioManager::PlayGameMusic() { PlayMusic(1); }

void AudioManager::PlayMusic(std::size_t index) {
  if (index >= MusicList.size()) {
    engine::Log::Error("Audio manager: MusicList has no piece " + std::to_string(index));
    return;
  }
  AudioPlayer* player = MusicPlayer.get();
  if (!player) return;
  // Done before Play, since the channel may have been switched off as a whole object and not just
  // stopped.
  if (!player->gameObject().activeSelf()) player->gameObject().SetActive(true);
  // The string_view overload loads the clip on each call. A path that gives no clip makes the
  // player throw ArgumentNullError, even at volume 0.
  player->Play(std::string_view(MusicList[index]));
}

void AudioManager::VideoPlayStart() {
  AudioPlayer* player = MusicPlayer.get();
  if (!player) return;
  // At a volume of 0.5, for example, the music is left running and the false flag makes
  // VideoPlayCancel do nothing; at 1 it is paused and the flag is set.
  if (player->Vol() < 1) {
    musicIsOn = false;
    return;
  }
  musicIsOn = true;
  if (engine::AudioSource* source = player->Source()) source->Pause();
}

void AudioManager::VideoPlayCancel() {
  if (!musicIsOn) return;
  AudioPlayer* player = MusicPlayer.get();
  engine::AudioSource* source = player ? player->Source() : nullptr;
  if (!source) return;
  // The source may no longer be paused, for instance when another piece was started in the
  // meantime; Play then starts the current clip from its beginning.
  if (source->isPaused()) {
    source->UnPause();
  } else {
    source->Play();
  }
}

Clip AudioManager::Named(std::string_view name) {
  // Fields win over files. "combo" gives the clip already loaded from "combo_1", while "combo_3"
  // matches no field and is loaded from "Audio/combo_3". A field whose file was missing returns
  // its empty clip without another try at loading.
  for (const SingleField& f : kSingles) {
    if (f.name == name) return this->*f.field;
  }
  for (const ListField& f : kLists) {
    if (f.name == name) {
      const ClipList& list = this->*f.field;
      return list.empty() ? nullptr : list.front();
    }
  }
  // An empty name would otherwise become the path "Audio/" and be looked up as a file.
  if (name.empty()) return nullptr;
  // A resource path ("Audio/Audio_BtnClick") is loaded as it is; a bare name comes from the sound folder.
  if (name.find('/') != std::string_view::npos) return AudioClips::Load(engine(), name);
  return AudioClips::Load(engine(), std::string(kFolder) + std::string(name));
}

void AudioManager::PlaySfx(const Clip& clip) {
  if (!clip) {
    engine::Log::Warning("Audio manager: a catalogue clip is missing; nothing plays");
    return;
  }
  // Without an effects player the sound is dropped silently, and PlayNamed still returns true,
  // because its result speaks only of the clip.
  if (AudioPlayer* player = SfxPlayer.get()) player->Play(clip);
}

bool AudioManager::PlayNamed(std::string_view name) {
  Clip clip = Named(name);
  if (!clip) {
    engine::Log::Warning("Audio manager: no sound named \"" + std::string(name) + "\"");
    return false;
  }
  PlaySfx(clip);
  return true;
}

}  // namespace GameUI
