/*
 * Keeps the player's saved progress: level results, gems, stamina and an end-of-day marker. Init
 * builds defaults, then overlays the stored entry, and ToJsonValue writes the same keys back. Wins
 * and day changes request a save through an event, while pause and quit stamp the marker and save
 * directly. A repeating timer calls isTomorrow to notice when the marked day is over.
 */
#include "game/progress/GameModule.h"

#include <cctype>
#include <charconv>

#include "game/board/LevelEditorBase.h"
#include "game/client/Client.h"
#include "game/client/DateTimeExt.h"
#include "game/client/SaveEntry.h"
#include "game/client/SystemModule.h"
#include "game/client/TimerModule.h"

namespace GameClient {

using ZynPlugin::Data::Json::JObject;
using ZynPlugin::Data::Json::JObjectPtr;

ClientEvent GameModule::EventOnTomorrow;

namespace {

constexpr int kDefaultCapOfLife = 5;
constexpr int kDefaultFirstGems = 20;
constexpr int kRestoreSeconds = 900;
constexpr float kRolloverCheckSeconds = 2.0f;

// A level key as an integer; anything unparsable reads as 0 (no such level).
int ParseLevelKey(const std::string& key) {
  std::size_t begin = 0;
  std::size_t end = key.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(key[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(key[end - 1]))) --end;
  // from_chars accepts no leading plus, so it is stepped over: " +12 " reads as 12, while "12a"
  // gives 0 because parsing stops before the end.
  if (begin < end && key[begin] == '+') ++begin;
  int value = 0;
  auto [ptr, ec] = std::from_chars(key.data() + begin, key.data() + end, value);
  if (ec != std::errc() || ptr != key.data() + end || begin == end) return 0;
  return value;
}

void RequestSave() { Client::EventOnSaveData.Trigger(); }

std::int64_t TodayStart() {
  // Without the System module the day start is worked out from DateTimeExt's own current time.
  if (Client::Ins && Client::Ins->System) return Client::Ins->System->TodayStart();
  return DateTimeExt::GetDayStart(DateTimeExt::NowTimeStamp());
}

}  // namespace

ProgressLinks& GameModule::Links() {
  static ProgressLinks links;
  return links;
}

void GameModule::Install() { Client::UseModule<GameModule>(ModuleSlot::Game, &Client::Game); }

std::int64_t GameModule::EndOfToday() { return TodayStart() + DateTimeExt::kOneDay - 1; }

void GameModule::Init(const JObjectPtr& json, InitCallback cb) {
  const LevelEditorBase* settings = LevelEditorBase::THIS;
  const int capOfLife = settings ? settings->CapOfLife : kDefaultCapOfLife;
  const int firstGems = settings ? settings->FirstGems : kDefaultFirstGems;

  LevelInfoDic.clear();
  // Each valid level gets a zeroed entry first, so GetLevelInfo returns null just for numbers
  // outside 1 to LvMaxNum, and stored keys outside that range are dropped.
  for (int i = 1; i <= LvMaxNum; ++i) LevelInfoDic[i] = LevelInfo{i, 0, 0};
  Stamina = GameClient::Stamina(capOfLife, kRestoreSeconds, capOfLife);
  // Bound after the assignment above, which replaces the whole Stamina object. It reads Gems at
  // call time, so the value loaded further down is seen.
  Stamina.Gems = [this] { return Gems; };
  // The id check keeps a repeated Init from adding a second timer. The callback captures this, so
  // Destroy has to remove the timer before the module goes away.
  if (Client::Ins && Client::Ins->Timer && timerId_ == 0) {
    timerId_ = Client::Ins->Timer->AddUpdateTimer(kRolloverCheckSeconds, [this] { isTomorrow(); });
  }

  const SaveEntry game = SaveEntry::Of(json, "Game");
  if (game) {
    if (const SaveEntry levels = game.Entry("Level")) {
      for (const auto& [key, value] : *levels.object()) {
        LevelInfo* info = GetLevelInfo(ParseLevelKey(key));
        if (!info) continue;
        const SaveEntry level(value->GetObject(), levels.where() + "." + key);
        if (!level) {
          levels.ReportBad(key, value, "the level is skipped");
          continue;
        }
        // Only won levels are written, so a stored level whose stars cannot be read keeps the lowest win.
        info->StarCount = level.Int("Star", level.Has("Star") ? 1 : 0, 0);
        info->Score = level.Int("Score", 0, 0);
      }
    }
    Gems = game.Int("Gems", 0);
    // The first gems replace the stored ones only for an entry that never recorded the grant: a flag
    // that is stored but unreadable was written after it.
    IsNewPlayer = game.Has("IsNewPlayer") ? game.Bool("IsNewPlayer", false) : true;
    // An entry with 50 gems but no flag therefore starts with firstGems, which is 20 without
    // settings.
    if (IsNewPlayer) Gems = firstGems;
    IsNewPlayer = false;
    // The stored marker is kept as it is, so a day that ended while the game was closed is noticed
    // by the next isTomorrow check.
    TodayTime235959 = game.Long("LastExitGameTime", EndOfToday());
    if (const SaveEntry stamina = game.Entry("Stamina")) {
      Stamina.Init(stamina.object(), stamina.where());
    } else {
      Stamina.SetValue(Stamina.MaxValue(), 0);
    }
  } else {
    Gems = firstGems;
    IsNewPlayer = false;
    Stamina.SetValue(Stamina.MaxValue(), 0);
    TodayTime235959 = EndOfToday();
  }
  cb();
}

void GameModule::Destroy() {
  if (timerId_ != 0 && Client::Ins && Client::Ins->Timer) {
    // The interval must be the one the timer was added with, as it is passed along with the id.
    Client::Ins->Timer->RemoveUpdateTimer(kRolloverCheckSeconds, timerId_);
  }
  timerId_ = 0;
}

JObjectPtr GameModule::ToJsonValue() {
  JObjectPtr out = JObject::New();
  if (!LevelInfoDic.empty()) {
    JObjectPtr levels = JObject::New();
    for (const auto& [index, info] : LevelInfoDic) {
      // Levels without a star are left out; Init gives them zeros again on load.
      if (info.StarCount < 1) continue;
      JObjectPtr entry = JObject::New();
      entry->Add("Star", info.StarCount);
      entry->Add("Score", info.Score);
      levels->Add(std::to_string(index), entry);
    }
    out->Add("Level", levels);
  }
  out->Add("IsNewPlayer", IsNewPlayer);
  out->Add("Gems", Gems);
  out->Add("Stamina", Stamina.ToJson());
  out->Add("LastExitGameTime", TodayTime235959);
  return out;
}

void GameModule::Stamp() {
  // Runs before the marker is overwritten; the other way round, a day change would be hidden and
  // its event lost.
  isTomorrow();
  TodayTime235959 = EndOfToday();
  if (Client::Ins) Client::Ins->Save();
}

void GameModule::OnApplicationPause(bool paused) {
  if (paused) Stamp();
}

void GameModule::OnApplicationQuit() { Stamp(); }

// Counts entries up to the first one without a score: if the first two are scored and the third is
// not, cleared is 2 and the result 3. With all levels scored the cap holds the result at LvMaxNum.
int GameModule::ClearLevel() const {
  int cleared = 0;
  for (const auto& [index, info] : LevelInfoDic) {
    if (info.Score < 1) break;
    ++cleared;
  }
  return std::min(1 + cleared, LvMaxNum);
}

LevelInfo* GameModule::GetLevelInfo(int index) {
  auto it = LevelInfoDic.find(index);
  return it == LevelInfoDic.end() ? nullptr : &it->second;
}

const LevelInfo* GameModule::GetLevelInfo(int index) const {
  auto it = LevelInfoDic.find(index);
  return it == LevelInfoDic.end() ? nullptr : &it->second;
}

int GameModule::GetLevelStar(int index) const {
  const LevelInfo* info = GetLevelInfo(index);
  return info ? std::min(info->StarCount, 3) : 0;
}

bool GameModule::IsLevelLock(int index) const { return index >= 2 && GetLevelStar(index - 1) == 0; }

LevelEnterState GameModule::GetLevelEnterState(int index) const {
  if (index <= 1) return LevelEnterState::CanEnter;
  // Tested first, so neither VIP nor ads can skip an unwon level. LvMaxNum + 2 also ends here,
  // because the level before it has no entry and reads as 0 stars.
  if (GetLevelStar(index - 1) == 0) return LevelEnterState::LevelLock;
  if (index <= 100) return LevelEnterState::CanEnter;
  const bool vip = Links().Vip();
  if (index > LvMaxNum) return vip ? LevelEnterState::CanEnter : LevelEnterState::VipUnlock;
  if (vip) return LevelEnterState::CanEnter;
  // With UnlockedByAds at 120, level 120 can be entered and 121 asks for an ad.
  return index > Links().UnlockedByAds() ? LevelEnterState::AdUnlock : LevelEnterState::CanEnter;
}

void GameModule::WinLevel(int level, int star, int score) {
  LevelInfo* info = GetLevelInfo(level);
  if (!info) return;
  // Stars and score keep their best values separately: 3 stars with 500, then 1 star with 900,
  // leaves 3 stars and 900.
  info->StarCount = std::max(info->StarCount, star);
  info->Score = std::max(info->Score, score);
  RequestSave();
}

void GameModule::CompleteLevel() {
  if (Links().Vip()) return;
  if (Links().ShowInterstitial) Links().ShowInterstitial("complete");
  RequestSave();
}

bool GameModule::isTomorrow() {
  // The marker is one unit before the next day's start, so the comparison first fails to return
  // false when that day begins.
  if (TodayStart() < TodayTime235959) return false;
  // Moved forward before the event fires, so a listener that checks again finds the day already
  // handled.
  TodayTime235959 = EndOfToday();
  EventOnTomorrow.Trigger();
  RequestSave();
  return true;
}

}  // namespace GameClient
