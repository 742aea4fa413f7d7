/*
 * Checks the game's sound through two manager families, GameUI::AudioManager and UI::AudioManager,
 * which AudioHost sets up together. A test starts sounds through a manager or one of its players,
 * lets the host run for a while and then reads the mixer's voices, so it judges what would be
 * heard and not just which call was made. The families differ on purpose in how they treat missing
 * clips, stored volumes and video ads, and several tests set them side by side. Managers are
 * reached through static pointers that last across scene loads, and volumes go through the host's
 * preferences.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "game/progress/GameModule.h"
#include "game/ui/audio/AudioClips.h"
#include "tests/game/ui/audio/AudioTestKit.h"

namespace {

using audiotest::AudioHost;
using audiotest::AudioTest;
using GameUI::AudioManager;
using GameUI::Clip;
using GameUI::ClipList;

// The generated file behind every catalogue field, written out by hand from the sound catalogue.
const std::vector<std::pair<Clip AudioManager::*, std::string>> kSingleFields = {
    {&AudioManager::click, "click"},
    {&AudioManager::powerup_fill, "powerup_fill"},
    {&AudioManager::bug, "bug"},
    {&AudioManager::bugDissapier, "bugDissapier"},
    {&AudioManager::boiling, "boiling"},
    {&AudioManager::alert, "alert"},
    {&AudioManager::Boom, "Boom"},
    {&AudioManager::lightning, "lightning"},
    {&AudioManager::character, "character"},
    {&AudioManager::pops, "pops"},
    {&AudioManager::hit, "hit"},
    {&AudioManager::kreakWheel, "kreakWheel"},
    {&AudioManager::spark, "spark"},
    {&AudioManager::winSound, "winSound"},
    {&AudioManager::aplauds, "aplauds"},
    {&AudioManager::OutOfMoves, "OutOfMoves"},
    {&AudioManager::gameOver, "gameOver"},
    {&AudioManager::scoringStar, "scoringStar"},
    {&AudioManager::scoring, "scoring"},
    {&AudioManager::black_hole, "black_hole"},
    {&AudioManager::coins, "coins"},
    {&AudioManager::bubble_cannon, "bubble_cannon"},
    {&AudioManager::leaf, "leaf"},
    {&AudioManager::wave, "wave"},
};
// The order counts: entry i of a list must be the i-th file. File names count from 1 and indices
// from 0, so combo[2] is combo_3.
const std::vector<std::pair<ClipList AudioManager::*, std::vector<std::string>>> kListFields = {
    {&AudioManager::powerup_click, {"powerup_click_1", "powerup_click_2"}},
    {&AudioManager::combo, {"combo_1", "combo_2", "combo_3", "combo_4", "combo_5"}},
    {&AudioManager::swish, {"swish_1", "swish_2"}},
    {&AudioManager::scoreEff, {"scoreEff_1", "scoreEff_2", "scoreEff_3", "scoreEff_4", "scoreEff_5"}},
    {&AudioManager::baby, {"baby_1", "baby_2", "baby_3"}},
};

// The ASSERT leaves only this helper, not the calling test. It guards the dereferences below, and
// the caller goes on to the next clip.
void ExpectGeneratedClip(const Clip& clip, const std::string& name) {
  ASSERT_TRUE(clip) << name;
  EXPECT_EQ(clip->name(), name);
  EXPECT_TRUE(std::filesystem::is_regular_file(clip->path())) << clip->path();
  EXPECT_GT(clip->duration(), 0.0f) << name;
}

TEST_F(AudioTest, EveryCatalogueFieldAndMusicPieceIsAGeneratedClip) {
  // Created before the host, so that messages logged while the managers load their catalogue are
  // counted too.
  engine::LogCapture log;
  AudioHost h;
  ASSERT_NE(h.audio, nullptr);
  for (const auto& [field, name] : kSingleFields) ExpectGeneratedClip(h.audio->*field, name);
  for (const auto& [field, names] : kListFields) {
    const ClipList& list = h.audio->*field;
    // Has to be fatal: with a shorter list the loop below would index past its end.
    ASSERT_EQ(list.size(), names.size()) << names.front();
    for (std::size_t i = 0; i < names.size(); ++i) ExpectGeneratedClip(list[i], names[i]);
  }
  ASSERT_EQ(h.audio->MusicList.size(), 2u);
  // Music lists hold resource paths and not loaded clips, so each entry is loaded here. Index 0 is
  // the menu piece and index 1 the level piece.
  ExpectGeneratedClip(GameUI::AudioClips::Load(h.engine(), h.audio->MusicList[0]), "Music_Menu");
  ExpectGeneratedClip(GameUI::AudioClips::Load(h.engine(), h.audio->MusicList[1]), "Music_Game");
  for (const std::string& path : h.uiAudio->MusicList) EXPECT_TRUE(GameUI::AudioClips::Load(h.engine(), path)) << path;
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0u);
}

TEST_F(AudioTest, ManagersAreBuiltOnceAndSurviveSceneLoadsUntilDestroyed) {
  AudioHost h;
  // The scene installs the audio again when it loads, so the checks below cover both surviving the
  // load and not being built twice.
  h.engine().RegisterScene("Game", [](engine::Engine& e) { GameUI::InstallAudio(e); });
  ASSERT_TRUE(h.host->LoadScene("Game"));
  EXPECT_EQ(AudioManager::Ins, h.audio);
  EXPECT_EQ(UI::AudioManager::Ins, h.uiAudio);
  EXPECT_EQ(AudioManager::Create(h.engine()), h.audio);
  // The music channel is the scene object the win sequence looks for.
  EXPECT_EQ(h.engine().Find("Music"), &h.audio->MusicPlayer->gameObject());
  EXPECT_TRUE(h.audio->SfxPlayer && h.audio->VoicePlayer && h.uiAudio->MusicPlayer && h.uiAudio->SfxPlayer &&
              h.uiAudio->VoicePlayer);

  h.engine().Destroy(&h.audio->gameObject());
  h.engine().Destroy(&h.uiAudio->gameObject());
  h.host->Step();
  // The pointers must be cleared with their objects, otherwise later code would find a manager
  // that no longer exists.
  EXPECT_EQ(AudioManager::Ins, nullptr);
  EXPECT_EQ(UI::AudioManager::Ins, nullptr);
}

TEST_F(AudioTest, MenuMusicLoopsAndGivesWayToTheLevelMusic) {
  engine::TestHostDef def;
  // Frames of a quarter second cover the 50 s below in 200 steps.
  def.frame = 0.25f;
  AudioHost h(def);
  h.audio->PlayMenuMusic();
  h.host->RunFor(50);  // longer than the 42.7 s piece
  std::vector<engine::AudioVoice> voices = h.VoicesOf(h.Music());
  // Exactly one voice after the piece has wrapped around: the loop continues the same voice and
  // does not stack a second one.
  ASSERT_EQ(voices.size(), 1u);
  EXPECT_EQ(voices[0].clip->name(), "Music_Menu");
  EXPECT_TRUE(voices[0].loop);
  EXPECT_GT(voices[0].volume, 0.0f);
  EXPECT_TRUE(h.Music()->isPlaying());

  h.audio->PlayGameMusic();
  h.host->RunFor(1);
  voices = h.VoicesOf(h.Music());
  ASSERT_EQ(voices.size(), 1u);
  EXPECT_EQ(voices[0].clip->name(), "Music_Game");
  EXPECT_TRUE(voices[0].loop);
  // The level piece starts from its beginning. The tolerance is a little more than one frame of
  // 0.25 s.
  EXPECT_NEAR(voices[0].time, 1.0f, 0.3f);
}

TEST_F(AudioTest, MusicSilencedByTheWinSequenceComesBackWithTheNextPiece) {
  AudioHost h;
  h.audio->PlayGameMusic();
  // Switches off the whole object and not just the source, so starting the next piece has to
  // activate it again before anything can be heard.
  h.engine().Find("Music")->SetActive(false);
  EXPECT_TRUE(h.NamesOn(h.Music()).empty());

  h.audio->PlayMenuMusic();
  EXPECT_EQ(h.NamesOn(h.Music()), std::vector<std::string>{"Music_Menu"});
}

TEST_F(AudioTest, CatalogueEffectsPlayOnceOverEachOtherAndNotAtVolumeZero) {
  AudioHost h;
  h.audio->SfxPlayer->Play(h.audio->combo[2]);
  h.audio->SfxPlayer->Play(h.audio->winSound);
  std::vector<engine::AudioVoice> voices = h.VoicesOf(h.Sfx());
  ASSERT_EQ(voices.size(), 2u);
  EXPECT_EQ(voices[0].clip, h.audio->combo[2]);
  EXPECT_EQ(voices[0].clip->name(), "combo_3");
  EXPECT_TRUE(voices[0].oneShot);
  EXPECT_FALSE(voices[0].loop);
  EXPECT_EQ(voices[1].clip->name(), "winSound");
  h.host->RunFor(0.5f);  // the combo pop (0.35 s) has ended, the fanfare goes on
  EXPECT_EQ(h.NamesOn(h.Sfx()), std::vector<std::string>{"winSound"});

  // Volume zero keeps new effects from starting but does not end a running one, so the fanfare is
  // still the only voice.
  h.audio->SfxPlayer->SetVol(0);
  h.audio->SfxPlayer->Play(h.audio->pops);
  EXPECT_EQ(h.NamesOn(h.Sfx()), std::vector<std::string>{"winSound"});
}

// In the game family a clip that cannot be found raises ArgumentNullError, whichever way it was
// asked for. The shared family and PlaySfx log and carry on instead.
TEST_F(AudioTest, AMissingClipRaisesForTheGameFamilyOnlyAndThePlaySfxRouteLogs) {
  AudioHost h;
  struct Case {
    const char* what;
    std::function<void()> play;
  };
  const Case raising[] = {
      {"no clip", [&] { h.audio->SfxPlayer->Play(Clip{}); }},
      {"unknown path", [&] { h.audio->SfxPlayer->Play("Audio/no_such_sound"); }},
      {"path leaving the resources", [&] { h.audio->SfxPlayer->Play("../Audio/click"); }},
      {"music list entry that loads nothing",
       [&] {
         // Entry 1 is the one PlayGameMusic reads. The path is resolved on playing, so the change
         // takes effect without rebuilding the manager.
         h.audio->MusicList[1] = "Audio/missing_music";
         h.audio->PlayGameMusic();
       }},
  };
  for (const Case& c : raising) {
    try {
      c.play();
      // Reached only when nothing was thrown. It records the failure and lets the remaining cases
      // run.
      ADD_FAILURE() << c.what << ": nothing was raised";
    } catch (const GameUI::ArgumentNullError& e) {
      EXPECT_EQ(e.paramName(), "clip") << c.what;
    }
  }
  // Starts after the raising cases, so that the messages found below come from the calls that only
  // log.
  engine::LogCapture log;
  EXPECT_NO_THROW(h.uiAudio->SfxPlayer->Play(Clip{}));
  EXPECT_NO_THROW(h.uiAudio->SfxPlayer->Play("Audio/no_such_sound"));
  EXPECT_NO_THROW(h.audio->PlaySfx(nullptr));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Audio/no_such_sound"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "catalogue clip is missing"));
  // None of the failed attempts, raising or logging, may leave a voice behind.
  EXPECT_TRUE(h.mixer().voices().empty());
}

// Both families read the same key and fall back to the default of 0.6 from the definition. They
// differ in the emitter: the shared player applies the volume to its source when it is added,
// while the game player leaves the source at 1.
TEST_F(AudioTest, PlayersReadTheirStoredVolumeAndOnlyTheSharedFamilySetsTheEmitter) {
  AudioHost h;
  h.prefs().SetFloat("TestVol", 0.25f);
  struct Case {
    bool shared;
    const char* key;
    float vol;
    float emitter;
  };
  const Case cases[] = {{false, "TestVol", 0.25f, 1.0f},
                        {true, "TestVol", 0.25f, 0.25f},
                        {false, "Unstored", 0.6f, 1.0f},
                        {true, "Unstored", 0.6f, 0.6f}};
  for (const Case& c : cases) {
    engine::GameObject* o = h.engine().CreateObject("Channel");
    // The source is added first, and the player must adopt it, as the Source() check shows.
    auto* source = o->AddComponent<engine::AudioSource>();
    GameUI::AudioPlayerDef def{c.key, 0.6f};
    // The two branches have unrelated pointer types, so one is cast to the common base to give the
    // conditional a single type.
    GameUI::AudioPlayerBase* player = c.shared
                                          ? static_cast<GameUI::AudioPlayerBase*>(o->AddComponent<UI::AudioPlayer>(def))
                                          : o->AddComponent<GameUI::AudioPlayer>(def);
    EXPECT_FLOAT_EQ(player->Vol(), c.vol) << c.key << " shared " << c.shared;
    EXPECT_FLOAT_EQ(source->volume(), c.emitter) << c.key << " shared " << c.shared;
    EXPECT_EQ(player->Source(), source);
  }
  // Setting the volume reaches the emitter and the store, but not the disk.
  h.audio->VoicePlayer->SetVol(0.5f);
  EXPECT_FLOAT_EQ(h.audio->VoicePlayer->Source()->volume(), 0.5f);
  EXPECT_FLOAT_EQ(h.prefs().GetFloat("VoiceVol", -1), 0.5f);
  // Reread loads the store afresh from disk. The fallback of -1 is no possible volume, so getting
  // it back means the key was not saved.
  EXPECT_FLOAT_EQ(h.Reread().GetFloat("VoiceVol", -1), -1);
}

TEST_F(AudioTest, NamedSoundsCoverFieldsListsAndGeneratedFiles) {
  AudioHost h;
  // Covers the ways a name resolves: a list name gives its first clip, a numbered name gives that
  // very file, wall_tick is a generated file outside the catalogue tables above, and a leading
  // Audio/ is accepted.
  const std::pair<const char*, const char*> cases[] = {{"swish", "swish_1"},
                                                       {"swish_2", "swish_2"},
                                                       {"coins", "coins"},
                                                       {"wall_tick", "wall_tick"},
                                                       {"combo", "combo_1"},
                                                       // The screens name their click by its resource path.
                                                       {"Audio/Audio_BtnClick", "Audio_BtnClick"},
                                                       {"Audio/swish_2", "swish_2"}};
  for (const auto& [name, file] : cases) {
    ASSERT_TRUE(h.audio->PlayNamed(name)) << name;
    // Earlier sounds may still be playing on this channel, so only the newest voice is compared.
    EXPECT_EQ(h.NamesOn(h.Sfx()).back(), file) << name;
  }
  engine::LogCapture log;
  EXPECT_FALSE(h.audio->PlayNamed("no_such_sound"));
  // Names that resolve to nothing return false and do not raise, unlike the same paths given
  // straight to the game family's player.
  EXPECT_FALSE(h.audio->PlayNamed(""));
  EXPECT_FALSE(h.audio->PlayNamed("Audio/no_such_sound"));
  EXPECT_FALSE(h.audio->PlayNamed("../Audio/coins"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "no_such_sound"));
}

TEST_F(AudioTest, ProgressPlaysTheCoinSoundThroughItsLink) {
  AudioHost h;
  const auto& coin = GameClient::GameModule::Links().PlayCoinSound;
  // The link is a callable that installing the audio fills in; calling it while empty would throw,
  // hence the fatal check.
  ASSERT_TRUE(coin);
  coin();
  EXPECT_EQ(h.NamesOn(h.Sfx()), std::vector<std::string>{"coins"});
  // A missing coin clip must not stop the spending that plays it.
  h.audio->coins = nullptr;
  EXPECT_NO_THROW(coin());
}

TEST_F(AudioTest, VideoAdsPauseTheGameMusicAndSilenceTheSharedMusic) {
  AudioHost h;
  h.audio->MusicPlayer->SetVol(1);
  h.audio->PlayMenuMusic();
  h.host->RunFor(1);
  h.audio->VideoPlayStart();
  EXPECT_TRUE(h.audio->musicIsOn);
  EXPECT_TRUE(h.Music()->isPaused());
  h.host->RunFor(1);
  h.audio->VideoPlayCancel();
  EXPECT_TRUE(h.Music()->isPlaying());
  // The second spent paused does not count, so the piece resumes at about 1 s and not at 2 s.
  EXPECT_NEAR(h.Music()->time(), 1.0f, 0.1f);

  h.audio->MusicPlayer->SetVol(0.5f);
  h.audio->VideoPlayStart();
  // At volume 0.5 the same call leaves musicIsOn false and the music playing, so a cancel would
  // have nothing to resume.
  EXPECT_FALSE(h.audio->musicIsOn);
  EXPECT_TRUE(h.Music()->isPlaying());

  h.uiAudio->MusicPlayer->SetVol(1);
  h.uiAudio->VideoPlayStart();
  EXPECT_TRUE(h.uiAudio->musicIsOn);
  // The shared family does not pause: it stores a volume of 0 for the length of the ad. Cancelling
  // brings the earlier volume back and starts a piece, which may be either one, hence the two
  // accepted names.
  EXPECT_FLOAT_EQ(h.prefs().GetFloat("UIMusicVol", -1), 0.0f);
  h.uiAudio->VideoPlayCancel();
  EXPECT_FLOAT_EQ(h.uiAudio->MusicPlayer->Vol(), 1.0f);
  std::vector<std::string> names = h.NamesOn(h.uiAudio->MusicPlayer->Source());
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(names[0] == "Music_Menu" || names[0] == "Music_Game") << names[0];
}

TEST_F(AudioTest, RandomSharedMusicReachesEveryPieceOfTheList) {
  AudioHost h;
  std::set<std::string> heard;
  // If both pieces are equally likely, 40 draws miss one of them with a chance of 2 / 2^40, so the
  // test does not fail by bad luck.
  for (int i = 0; i < 40; ++i) {
    h.uiAudio->PlayRandomMusic();
    std::vector<std::string> names = h.NamesOn(h.uiAudio->MusicPlayer->Source());
    // A new piece replaces the one before it, so the voices do not pile up over the 40 rounds.
    ASSERT_EQ(names.size(), 1u);
    heard.insert(names[0]);
  }
  EXPECT_EQ(heard, (std::set<std::string>{"Music_Menu", "Music_Game"}));
  // An empty list leaves nothing to draw an index from, and the call must return quietly.
  h.uiAudio->MusicList.clear();
  EXPECT_NO_THROW(h.uiAudio->PlayRandomMusic());
}

}  // namespace
