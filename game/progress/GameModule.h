#pragma once
// The player's progress and wallet: best stars and scores of the 300 map levels, gems, lives, the level
// being played, and the day rollover that the sign-in and lucky wheel listen to. Saved under "Game".
//
// Save entry: {"Level": {"<n>": {"Star": int, "Score": int}, ...}, "IsNewPlayer": bool, "Gems": int,
// "Stamina": {"Value", "RestoreStart"}, "LastExitGameTime": long}, keys and levels in this order; only
// levels with at least one star are written (a score without stars is not kept).

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "game/client/AutoRestoreValue.h"
#include "game/client/BaseModule.h"
#include "game/client/ClientEvent.h"

namespace GameClient {

struct LevelInfo {
  int Index = 0;
  int StarCount = 0;  // best stars, 0 = never won
  int Score = 0;      // best score, 0 = none
};

enum class LevelEnterState { CanEnter = 1, LevelLock = 2, AdUnlock = 3, VipUnlock = 4 };

// What progress asks of the ads module and the sound players, which belong to later subsystems. Unset
// members read as: not VIP, levels unlocked up to 100, no interstitial, no sound.
struct ProgressLinks {
  std::function<bool()> IsVip;
  std::function<int()> AdUnlockLevel;
  std::function<void(const std::string& placement)> ShowInterstitial;
  std::function<void()> PlayCoinSound;
  std::function<void(float musicVolume, float soundVolume)> SetVolumes;

  bool Vip() const { return IsVip && IsVip(); }
  int UnlockedByAds() const { return AdUnlockLevel ? AdUnlockLevel() : 100; }
};

class GameModule final : public BaseModule {
 public:
  static constexpr int LvMaxNum = 300;
  // Fired once when a new calendar day is detected.
  static ClientEvent EventOnTomorrow;
  static ProgressLinks& Links();
  // Registers this module in the client's Game slot for the clients created from now on.
  static void Install();

  // Settings come from the level-editor settings object (CapOfLife, FirstGems; 5 and 20 without one).
  // Never throws: the entry is read member by member (SaveEntry), so one unusable member is logged and
  // takes its default, and everything else loads. A stored level that is not an object is skipped; one
  // whose "Star" cannot be read keeps 1 star (only won levels are written). Numbers read clamped to their
  // field (stars and scores from 0). A stored but unreadable "IsNewPlayer" reads as false, so it cannot
  // replace the stored gems with the first gems.
  void Init(const ZynPlugin::Data::Json::JObjectPtr& json, InitCallback cb) override;
  void Destroy() override;
  std::string ToJsonKey() const override { return "Game"; }
  ZynPlugin::Data::Json::JObjectPtr ToJsonValue() override;
  // On pause (not on resume) and on quit: the rollover check, today's end stamped, a save.
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;

  // 1 + the number of consecutive levels from level 1 with a score, at most LvMaxNum.
  int ClearLevel() const;
  // nullptr for a level outside 1..LvMaxNum.
  LevelInfo* GetLevelInfo(int index);
  const LevelInfo* GetLevelInfo(int index) const;
  // The best stars, at most 3; 0 for a level that does not exist.
  int GetLevelStar(int index) const;
  // index >= 2 and the previous level has no stars.
  bool IsLevelLock(int index) const;
  LevelEnterState GetLevelEnterState(int index) const;
  // Keeps the better stars and the better score of the level, then asks for a save; unknown levels are
  // ignored.
  void WinLevel(int level, int star, int score);
  // An interstitial "complete" for players without ad removal, then a save request.
  void CompleteLevel();
  // True (once per new day): today's end is stamped, EventOnTomorrow fires, then a save is asked for.
  bool isTomorrow();

  // The end (23:59:59) of the current calendar day, as a client timestamp.
  static std::int64_t EndOfToday();

  int CurrentLevel = 0;
  std::int64_t TodayTime235959 = 0;
  int Gems = 0;
  bool IsNewPlayer = true;
  GameClient::Stamina Stamina;
  std::map<int, LevelInfo> LevelInfoDic;

 private:
  void Stamp();

  int timerId_ = 0;
};

}  // namespace GameClient
