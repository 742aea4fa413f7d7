/*
 * Runs the state of the lucky wheel from counted spin to paid prize. Turn records the prize
 * together with the multiplier of that moment and saves; GetReward later pays that record and
 * resets the multiplier. Between the two the prize lives in PendingPrize, which is also written to
 * the save, so Init can restore it and Ready can pay it after a restart. Upgrade raises the
 * multiplier for a coming spin, and the day rollover resets the counters but leaves an owed prize
 * alone.
 */
#include "game/progress/daily/LuckyTurnModule.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "game/client/Client.h"
#include "game/client/DateTimeExt.h"
#include "game/client/SaveEntry.h"
#include "game/client/SystemModule.h"
#include "game/client/TimerModule.h"
#include "game/progress/GameModule.h"
#include "game/progress/InitScript.h"
#include "game/progress/daily/DailyAds.h"

namespace GameClient {

using ZynPlugin::Data::Json::JObject;
using ZynPlugin::Data::Json::JObjectPtr;
using ZynPlugin::Data::Json::JTokenPtr;

namespace {

// The order must match the enum, because a name at index i stands for value i + 1: "StaminaX1" at
// index 3 is value 4. The size also sets the highest value accepted from a save.
constexpr std::array<std::string_view, 6> kTypeNames = {"CoinX15",   "StaminaX2",   "FreeAgain_1",
                                                        "StaminaX1", "FreeAgain_2", "CoinX99"};
constexpr int kPercent = 100;

std::int64_t NowTimeStamp() {
  if (Client::Ins && Client::Ins->System) return Client::Ins->System->NowTimeStamp();
  return DateTimeExt::NowTimeStamp();
}

// A stored multiplier: a number (or number text) within 1..3; anything else is logged.
float ReadMultiplier(const SaveEntry& entry, std::string_view key) {
  constexpr float kDefault = 1.0f;
  if (!entry.Has(key)) return kDefault;
  const JTokenPtr value = (*entry.object())[key];
  // NaN as the fallback marks a value that cannot be read, which no valid multiplier can be
  // confused with; the finite check then rejects it along with infinities.
  const float stored = value->OptFloat(std::numeric_limits<float>::quiet_NaN());
  if (!std::isfinite(stored)) {
    entry.ReportBad(key, value, "it reads as 1");
    return kDefault;
  }
  // A stored 5 becomes 3 and a stored 0.5 becomes 1, both reported; values between the steps, such
  // as 1.7, are kept.
  const float clamped = std::clamp(stored, kDefault, LuckyTurnModule::MaxUpgradeTimes);
  if (clamped != stored) entry.ReportBad(key, value, "out of range, it reads as " + std::to_string(clamped));
  return clamped;
}

}  // namespace

std::optional<LuckyTurnItemType> LuckyTurnItemTypeFromName(std::string_view name) {
  for (std::size_t i = 0; i < kTypeNames.size(); ++i) {
    if (kTypeNames[i] == name) return static_cast<LuckyTurnItemType>(i + 1);
  }
  return std::nullopt;
}

std::optional<LuckyTurnItemType> LuckyTurnItemTypeFromValue(int value) {
  if (value < 1 || value > static_cast<int>(kTypeNames.size())) return std::nullopt;
  return static_cast<LuckyTurnItemType>(value);
}

std::string_view ToString(LuckyTurnItemType type) {
  const int index = static_cast<int>(type) - 1;
  return index >= 0 && index < static_cast<int>(kTypeNames.size()) ? kTypeNames[static_cast<std::size_t>(index)] : "?";
}

void LuckyTurnModule::Install() { Client::UseModule<LuckyTurnModule>(ModuleSlot::LuckyTurn, &Client::LuckyTurn); }

int LuckyTurnModule::GetRandomValue(const std::vector<int>& probabilities, engine::Random& random) {
  const int r = random.Range(0, kPercent);
  int sum = 0;
  for (std::size_t i = 0; i < probabilities.size(); ++i) {
    const int before = sum;
    sum += probabilities[i];
    // With weights 30, 20 and 50, a roll of 30 skips the first range (0 to 29) and lands in the
    // second (30 to 49). A weight of 0 gives an empty range that never matches, and sectors
    // starting at a sum of 100 or more cannot be reached.
    if (r >= before && r < sum) return static_cast<int>(i);
  }
  return -1;
}

LuckyTurnPrize LuckyTurnModule::PrizeOf(LuckyTurnItemType type, float m) {
  LuckyTurnPrize prize;
  prize.type = type;
  switch (type) {
    case LuckyTurnItemType::CoinX15:
      // The cast drops the fraction: 1.5 times 15 is 22.5 and pays 22 gems.
      prize.gems = static_cast<int>(m * 15);
      break;
    case LuckyTurnItemType::CoinX99:
      prize.gems = static_cast<int>(m * 99);
      break;
    case LuckyTurnItemType::StaminaX2:
      prize.lives = static_cast<int>(m + m);
      break;
    case LuckyTurnItemType::StaminaX1:
      // Half steps are lost here: 1.5 pays 1 life just as 1.0 does, while StaminaX2 at 1.5 pays 3.
      prize.lives = static_cast<int>(m);
      break;
    case LuckyTurnItemType::FreeAgain_1:
    case LuckyTurnItemType::FreeAgain_2:
      prize.spinAgain = true;
      break;
  }
  return prize;
}

void LuckyTurnModule::Init(const JObjectPtr& json, InitCallback cb) {
  if (rolloverListener_ == 0) {
    rolloverListener_ =
        GameModule::EventOnTomorrow.Register([this](const ClientEvent&, const ClientEvent::Args&) { RefreshInfo(); });
  }
  // Without a timer module the mark is refreshed only by spins, prizes and the rollover.
  if (markTimer_ == 0 && Client::Ins && Client::Ins->Timer) {
    markTimer_ = Client::Ins->Timer->AddUpdateTimer(kMarkRefreshSeconds, [this] { RefreshNotify(); });
  }
  const SaveEntry entry = SaveEntry::Of(json, "LuckyTurn");
  TodayTurnTimes = entry.Int("TodayTurnTimes", 0, 0, MaxTurnTimes);
  LastTurnTime = entry.Long("LastTurnTime", 0);
  UpgradeTimes = ReadMultiplier(entry, "UpgradeTimes");
  isFirstOpenToday = entry.Bool("isFirstOpenToday", true);
  // Cleared before reading, so a prize from an earlier Init cannot survive into a save that has
  // none.
  PendingPrize.reset();
  PendingUpgradeTimes = 1.0f;
  if (const SaveEntry pending = entry.Entry("PendingPrize")) {
    // A missing or unreadable type becomes 0, which matches no sector, so the entry is reported
    // and nothing is owed.
    const int stored = pending.Int("Type", 0);
    PendingPrize = LuckyTurnItemTypeFromValue(stored);
    if (PendingPrize) {
      PendingUpgradeTimes = ReadMultiplier(pending, "UpgradeTimes");
    } else {
      pending.ReportBad("Type", (*pending.object())["Type"], "no prize is paid");
    }
  }
  cb();
}

void LuckyTurnModule::Ready() {
  if (!PendingPrize) return;
  // Copied now because GetReward empties PendingPrize, and the log line still needs the type.
  const LuckyTurnItemType type = *PendingPrize;
  std::optional<LuckyTurnPrize> paid = GetReward();
  if (paid) {
    engine::Log::Info(
        "[LuckyTurn]The prize of a spin the game closed during is paid now: " + std::string(ToString(type)) + " (" +
        std::to_string(paid->gems) + " gems, " + std::to_string(paid->lives) + " lives)");
  }
}

void LuckyTurnModule::Destroy() {
  if (rolloverListener_ != 0) GameModule::EventOnTomorrow.Remove(rolloverListener_);
  rolloverListener_ = 0;
  if (markTimer_ != 0 && Client::Ins && Client::Ins->Timer) {
    // The interval has to be the one the timer was added with, since it is passed along with the
    // id.
    Client::Ins->Timer->RemoveUpdateTimer(kMarkRefreshSeconds, markTimer_);
  }
  markTimer_ = 0;
  NotifyMark.Reset();
}

JObjectPtr LuckyTurnModule::ToJsonValue() {
  JObjectPtr out = JObject::New();
  out->Add("TodayTurnTimes", TodayTurnTimes.Get());
  out->Add("LastTurnTime", LastTurnTime.Get());
  out->Add("UpgradeTimes", UpgradeTimes.Get());
  out->Add("isFirstOpenToday", isFirstOpenToday);
  // Written only while a prize is owed; its absence tells the next Init that nothing waits.
  if (PendingPrize) {
    JObjectPtr pending = JObject::New();
    pending->Add("Type", static_cast<int>(*PendingPrize));
    pending->Add("UpgradeTimes", PendingUpgradeTimes);
    out->Add("PendingPrize", pending);
  }
  return out;
}

int LuckyTurnModule::TurnsLeft() const { return std::max(0, MaxTurnTimes - TodayTurnTimes); }

void LuckyTurnModule::Turn(std::optional<LuckyTurnItemType> prize) {
  // A spin never replaces a prize still owed.
  if (PendingPrize) GetReward();
  LastTurnTime = NowTimeStamp();
  TodayTurnTimes += 1;
  PendingPrize = prize;
  // A snapshot, so a rollover that resets UpgradeTimes during the spin does not shrink the prize
  // already won.
  PendingUpgradeTimes = UpgradeTimes;
  RefreshNotify();
  // Saved with the prize already recorded, so closing the game during the spin loses neither the
  // count nor the prize.
  if (Client::Ins) Client::Ins->Save();
}

std::optional<LuckyTurnPrize> LuckyTurnModule::GetReward() {
  if (!PendingPrize) return std::nullopt;
  // Computed before the record is cleared, as both the type and the multiplier come from it.
  const LuckyTurnPrize prize = PrizeOf(*PendingPrize, PendingUpgradeTimes);
  // Cleared first: whatever happens below, this prize is paid once.
  PendingPrize.reset();
  PendingUpgradeTimes = 1.0f;
  if (prize.gems > 0) {
    InitScript::waitedPurchaseGems = prize.gems;
    InitScript::PurchaseSucceded();
  }
  if (prize.lives > 0) InitScript::AddLife(prize.lives);
  // After a rollover during the spin the count is 0 already: the extra spin cannot go below it.
  if (prize.spinAgain) TodayTurnTimes = std::max(0, TodayTurnTimes - 1);
  // The multiplier is used up by another-spin prizes too, although they pay no amount it could
  // raise.
  UpgradeTimes = 1.0f;
  RefreshNotify();
  // Needed although the gem and life calls ask for saves themselves: those come before the
  // multiplier reset, and a prize of another spin makes no such call.
  if (Client::Ins) Client::Ins->Save();
  return prize;
}

bool LuckyTurnModule::Upgrade() {
  GameModule* game = Client::Ins ? Client::Ins->Game : nullptr;
  // The balance is checked here because SpendGems takes gems without looking at it.
  if (!game || game->Gems < UpgradeCost || UpgradeTimes >= MaxUpgradeTimes) return false;
  // Raised before the gems go: spending saves the game, and that save must hold what was bought.
  UpgradeTimes = std::min(MaxUpgradeTimes, UpgradeTimes + UpgradeValue);
  InitScript::SpendGems(UpgradeCost);
  return true;
}

// PendingPrize stays untouched, so a spin that crosses midnight still pays. No save is asked for
// here, since isTomorrow asks for one after the event.
void LuckyTurnModule::RefreshInfo() {
  isFirstOpenToday = true;
  TodayTurnTimes = 0;
  UpgradeTimes = 1.0f;
  RefreshNotify();
}

void LuckyTurnModule::RefreshNotify() {
  // Video readiness can change without any event in this class, which is why the timer keeps
  // calling this.
  NotifyMark.ChangeNotify(TodayTurnTimes < MaxTurnTimes && DailyAds::IsVideoReady());
}

}  // namespace GameClient
