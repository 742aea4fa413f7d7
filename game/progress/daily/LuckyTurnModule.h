#pragma once
// The lucky wheel's counters (slot "LuckyTurn"): up to three spins a day, each paid for by a watched
// rewarded video; a prize multiplier bought in steps of 0.5 for 5 gems up to 3.0, back to 1.0 after
// every prize and at the day rollover; six sectors whose prizes are gems, lives or another spin.
//
// Saved under "LuckyTurn": {"TodayTurnTimes": int, "LastTurnTime": long, "UpgradeTimes": float,
// "isFirstOpenToday": bool}, read with defaults 0, 0, 1.0 and true, plus "PendingPrize": {"Type": int,
// "UpgradeTimes": float} while a counted spin has not paid yet. The prize is chosen and kept the
// moment the spin is counted (the video was watched), so a game closed mid-spin pays it at the next
// start instead of losing it; an entry without the member has none. Bad members are logged and take
// their defaults; counts and the multiplier are clamped to their ranges.
//
// The red-dot NotifyMark is on while a spin is left today and a rewarded video is ready: refreshed
// every 2 to 3 s (TimerModule) and at once after a spin, a prize and the rollover.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/client/BaseModule.h"
#include "game/client/Guarded.h"
#include "game/client/NotifyMark.h"

namespace engine {
class Random;
}

namespace GameClient {

enum class LuckyTurnItemType {
  CoinX15 = 1,
  StaminaX2 = 2,
  FreeAgain_1 = 3,
  StaminaX1 = 4,
  FreeAgain_2 = 5,
  CoinX99 = 6
};

// "CoinX15", ...; nullopt for any other name or value.
std::optional<LuckyTurnItemType> LuckyTurnItemTypeFromName(std::string_view name);
std::optional<LuckyTurnItemType> LuckyTurnItemTypeFromValue(int value);
std::string_view ToString(LuckyTurnItemType type);

// What one prize pays: gems, lives, or one more spin today.
struct LuckyTurnPrize {
  LuckyTurnItemType type = LuckyTurnItemType::CoinX15;
  int gems = 0;
  int lives = 0;
  bool spinAgain = false;
};

class LuckyTurnModule final : public BaseModule {
 public:
  static constexpr int MaxTurnTimes = 3;
  static constexpr int UpgradeCost = 5;
  static constexpr float UpgradeValue = 0.5f;
  static constexpr float MaxUpgradeTimes = 3.0f;
  static constexpr int TurnNum = 5;
  static constexpr float maxLerpRotationTime = 4.0f;
  static constexpr float kMarkRefreshSeconds = 2.0f;

  // Registers the module in the client's LuckyTurn slot for the clients created from now on.
  static void Install();

  // The sector a spin lands on: r uniform in 0..99, then the first sector, in order, whose range
  // [sum of the weights before it, that sum plus its own weight) holds r; -1 when none does (weights
  // summing to less than 100).
  static int GetRandomValue(const std::vector<int>& probabilities, engine::Random& random);
  // The prize of a sector at multiplier m (amounts truncate): 15 m or 99 m gems, 2 m or m lives, or a
  // spin more.
  static LuckyTurnPrize PrizeOf(LuckyTurnItemType type, float m);

  // Listens to the rollover, refreshes the mark every 2 s, reads "LuckyTurn"; finishes at once.
  void Init(const ZynPlugin::Data::Json::JObjectPtr& json, InitCallback cb) override;
  // Pays a prize left unpaid by a game that closed mid-spin (logged).
  void Ready() override;
  // Stops the listeners and resets the mark.
  void Destroy() override;
  std::string ToJsonKey() const override { return "LuckyTurn"; }
  ZynPlugin::Data::Json::JObjectPtr ToJsonValue() override;

  int TurnsLeft() const;
  // Counts a paid spin: LastTurnTime now, TodayTurnTimes + 1, the prize (when the sector has one) kept
  // unpaid at the current multiplier; a save.
  void Turn(std::optional<LuckyTurnItemType> prize = std::nullopt);
  // Pays the unpaid prize at the multiplier it was won with (gems through InitScript's hand-over, lives
  // through InitScript, a spin more by one less counted, never below 0), then the multiplier goes back
  // to 1.0; the mark is refreshed and the game saved. nullopt when no prize waits.
  std::optional<LuckyTurnPrize> GetReward();
  // Spends 5 gems for +0.5 on the multiplier. Refused (false, nothing changes) with fewer than 5 gems
  // or at the ceiling.
  bool Upgrade();
  // The day rollover: isFirstOpenToday, no spins used, multiplier 1.0.
  void RefreshInfo();
  // The dialog was opened today.
  void CheckNotify() { isFirstOpenToday = false; }
  // The mark: a spin left and a video ready.
  void RefreshNotify();

  GameClient::NotifyMark NotifyMark;
  Guarded<std::int32_t> TodayTurnTimes = 0;
  Guarded<std::int64_t> LastTurnTime = 0;
  Guarded<float> UpgradeTimes = 1.0f;
  bool isFirstOpenToday = true;
  // The prize of a counted spin not paid yet, and the multiplier it was won with.
  std::optional<LuckyTurnItemType> PendingPrize;
  float PendingUpgradeTimes = 1.0f;

 private:
  int rolloverListener_ = 0;
  int markTimer_ = 0;
};

}  // namespace GameClient
