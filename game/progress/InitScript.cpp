/*
 * Applies gem, life and level-star changes to the progress module of the current client and sets
 * up settings and volumes when the scene component awakes. A changing operation looks the module
 * up afresh, returns early when there is none, edits it in place and then triggers the client's
 * save event, so the request always follows the change. Gem rewards can also travel through the
 * waitedPurchaseGems slot, which PurchaseSucceded pays out.
 */
#include "game/progress/InitScript.h"

#include <algorithm>
#include <limits>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/Preferences.h"
#include "engine/runtime/Platform.h"
#include "game/board/LevelEditorBase.h"
#include "game/client/Client.h"
#include "game/progress/GameModule.h"

InitScript* InitScript::Instance = nullptr;
int InitScript::waitedPurchaseGems = 0;
int InitScript::CapOfLife = 5;
int InitScript::openLevel = 0;
bool InitScript::sound = false;
bool InitScript::music = false;
bool InitScript::boostPurchased = false;

namespace {

using GameClient::Client;
using GameClient::GameModule;

// The owner is created on first use and lives until the process ends, so the settings outlive the
// scene component that made them.
std::unique_ptr<LevelEditorBase>& Settings() {
  static std::unique_ptr<LevelEditorBase> settings;
  return settings;
}

GameModule* Game(const char* what) {
  GameModule* game = Client::Ins ? Client::Ins->Game : nullptr;
  if (!game) engine::Log::Error(std::string("InitScript.") + what + ": no progress module");
  return game;
}

void RequestSave() { Client::EventOnSaveData.Trigger(); }

// A balance read from the save may sit at the end of the int range: it stays there rather than wrap.
int SaturatedSum(int gems, long long change) {
  // The sum is done in long long because change has that type: 2147483640 gems plus 100 gives
  // 2147483740, which is then held at 2147483647.
  return static_cast<int>(
      std::clamp<long long>(gems + change, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

LevelEditorBase* InitScript::OwnedSettings() { return Settings().get(); }

void InitScript::SpendGems(int count) {
  GameModule* game = Game("SpendGems");
  if (!game) return;
  if (const auto& coin = GameModule::Links().PlayCoinSound) coin();
  // The cast comes before the minus sign, since negating the lowest int as an int would overflow.
  // The balance may go negative: 3 gems less 5 leaves -2.
  game->Gems = SaturatedSum(game->Gems, -static_cast<long long>(count));
  RequestSave();
}

void InitScript::AddGems(int count) {
  GameModule* game = Game("AddGems");
  if (!game) return;
  game->Gems = SaturatedSum(game->Gems, count);
  RequestSave();
}

void InitScript::SpendLife(int count) {
  GameModule* game = Game("SpendLife");
  if (!game) return;
  game->Stamina.ChangeValue(-count, true);
  RequestSave();
}

void InitScript::AddLife(int count) {
  GameModule* game = Game("AddLife");
  if (!game) return;
  game->Stamina.ChangeValue(count, true);
  RequestSave();
}

void InitScript::RestoreLifes() {
  GameModule* game = Game("RestoreLifes");
  if (!game) return;
  // The maximum is passed as a change, not as a target: with 3 lives of 5 this asks for 5 more,
  // not 2.
  game->Stamina.ChangeValue(game->Stamina.MaxValue(), false);
  RequestSave();
}

void InitScript::PurchaseSucceded() {
  AddGems(waitedPurchaseGems);
  // Emptying the slot after paying makes a repeated call add 0 instead of the same reward again.
  waitedPurchaseGems = 0;
}

void InitScript::Awake() {
  Instance = this;
  auto* platform = engine().GetSystem<engine::Platform>();
  if (!LevelEditorBase::THIS) {
    Settings() = std::make_unique<LevelEditorBase>();
    if (platform) {
      LoadResult loaded = Settings()->LoadFromResources(platform->paths().ResourcesDir());
      if (!loaded) engine::Log::Warning("InitScript: the shipped settings did not load; using the built-in ones");
    }
  }
  // Read through THIS rather than the owned object, so settings that already existed before this
  // component are used too. With none, the defaults in the header stay.
  if (const LevelEditorBase* settings = LevelEditorBase::THIS) {
    TotalTimeForRestLifeHours = settings->TotalTimeForRestLifeHours;
    TotalTimeForRestLifeMin = settings->TotalTimeForRestLifeMin;
    TotalTimeForRestLifeSec = settings->TotalTimeForRestLifeSec;
  }
  if (platform) {
    engine::Preferences& prefs = platform->preferences();
    // The key must keep this exact spelling: under another one, existing installs would count as
    // first launches and have their stored volumes overwritten.
    if (prefs.GetInt("Lauched", 0) == 0) {
      prefs.SetInt("Lauched", 1);
      prefs.SetFloat("Music", 1.0f);
      prefs.SetInt("Sound", 1);
      prefs.Save();
    }
    if (const auto& setVolumes = GameModule::Links().SetVolumes) {
      setVolumes(prefs.GetFloat("Music", 0), static_cast<float>(prefs.GetInt("Sound", 0)));
    }
  }
  boostPurchased = false;
}

void InitScript::OnDestroy() {
  // A newer InitScript may already have taken over Instance, and destroying the older one must not
  // clear it.
  if (Instance == this) Instance = nullptr;
}

int MapProgressStore::LoadLevelStarsCount(int level) {
  // Looked up without Game(), so merely reading stars logs no error when there is no module.
  GameModule* game = Client::Ins ? Client::Ins->Game : nullptr;
  const GameClient::LevelInfo* info = game ? game->GetLevelInfo(level) : nullptr;
  return info ? info->StarCount : 0;
}

void MapProgressStore::SaveLevelStarsCount(int level, int stars) {
  GameModule* game = Game("SaveLevelStarsCount");
  GameClient::LevelInfo* info = game ? game->GetLevelInfo(level) : nullptr;
  if (!info) return;
  info->StarCount = stars;
  RequestSave();
}

void MapProgressStore::ClearLevelProgress(int level) {
  GameModule* game = Game("ClearLevelProgress");
  GameClient::LevelInfo* info = game ? game->GetLevelInfo(level) : nullptr;
  if (!info) return;
  info->StarCount = 0;
  // The score goes too because ClearLevel counts scores, not stars: with levels 1 to 10 scored,
  // clearing level 4 drops it from 11 to 4.
  info->Score = 0;
  RequestSave();
}
