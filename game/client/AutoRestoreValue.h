#pragma once
// A counter that refills itself over real time, also while the game is closed: one unit every
// RestoreTime seconds up to MaxValue. Only `value` and `restoreStart` are stored; what has been earned
// since is counted from the clock on every read. Times are client timestamps (DateTimeExt).

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "game/client/json/Json.h"

namespace GameClient {

class AutoRestoreValue {
 public:
  using TimeSource = std::function<std::int64_t()>;

  AutoRestoreValue(bool canOverflow, int maxValue, int restoreTime);
  virtual ~AutoRestoreValue() = default;

  // Reads {"Value": int, "RestoreStart": long} as a save entry named `where` (SaveEntry): never throws.
  // A missing or unusable "Value" reads as MaxValue (full), "RestoreStart" as 0 (not restoring); a
  // negative value as 0. A start in the future (a clock set back, a save from another device's clock) is
  // logged and refills from now.
  void Init(const ZynPlugin::Data::Json::JObjectPtr& json, std::string_view where = "Stamina");
  // The stored fields (not the current value): {"Value": value, "RestoreStart": restoreStart}.
  ZynPlugin::Data::Json::JObjectPtr ToJson() const;

  // Each assigns, recomputes the restoring window, and calls OnChange(old, new) when the current value
  // changed and a listener is set. A negative value counts as 0.
  void SetValue(int value, std::int64_t restoreStart);
  void SetConfig(int maxValue, int restoreTime);
  void SetMaxValue(int maxValue);
  void SetRestoreTime(int restoreTime);

  // The current value: the stored value plus the units earned since restoreStart, up to MaxValue; a
  // value above MaxValue (bought or rewarded) is reported as it is. Whatever the clock says, a restoring
  // value stays between the stored value and MaxValue and never drops: a start in the future restarts
  // from now, and a clock set back keeps what was earned and goes on from there (see Settle). No
  // arithmetic here overflows, whatever was stored: sums, products and differences saturate.
  virtual int NowValue() const;
  bool IsRestoring() const;
  bool IsReachMax() const { return NowValue() >= MaxValue(); }
  // Seconds until the next unit; 0 when not restoring.
  int RestoreNextTime() const;
  // Seconds until full; 0 when not restoring.
  int RestoreAllTime() const;

  // Adds `delta` to the current value. Refuses (false, nothing changed) a result below 0. Without
  // canOverflow the result is capped at MaxValue unless `isCanOverflowByHand`; it never exceeds the int
  // range. Partial progress toward the next unit carries over. Calls OnChange(old, unclamped target).
  virtual bool ChangeValue(int delta, bool isCanOverflowByHand);

  int MaxValue() const { return maxValue_; }
  int RestoreTime() const { return restoreTime_; }
  bool canOverflow() const { return canOverflow_; }
  int value() const { return value_; }
  std::int64_t restoreStart() const { return restoreStart_; }
  std::int64_t restoreEnd() const { return restoreEnd_; }

  // Notified when the visible value changes: (old, new).
  std::function<void(int oldValue, int newValue)> OnChange;

  // Where "now" comes from; the default is DateTimeExt::NowTimeStamp (the bound engine's clock).
  void SetTimeSource(TimeSource now) { now_ = std::move(now); }

 protected:
  std::int64_t Now() const;

 private:
  void ReCalc();
  void Notify(int oldValue);
  // When restoring would finish if it started at `start`.
  std::int64_t EndFrom(std::int64_t start) const;
  // Makes the stored fields agree with a clock that went back: a start later than `now` moves to `now`,
  // so no read counts negative time, and when `now` is before the latest time seen, the units earned by
  // then are kept (the value takes them) with the progress toward the next. Every read and write calls it.
  void Settle(std::int64_t now) const;

  bool canOverflow_;
  int maxValue_;
  int restoreTime_;
  // Mutable for Settle: a read that finds the clock gone back restarts restoring from there.
  mutable int value_ = 0;
  mutable std::int64_t restoreStart_ = 0;
  mutable std::int64_t restoreEnd_ = 0;
  // The latest time a read or write used.
  mutable std::optional<std::int64_t> seen_;
  TimeSource now_;
};

enum class StaminaBuyState { ReachLimit = 0, NoGem = 1, CanBuy = 2 };

// The player's lives: may overflow (bought or rewarded lives exceed the maximum).
class Stamina : public AutoRestoreValue {
 public:
  static constexpr int kDefaultMaxValue = 5;  // CapOfLife unless the level settings say otherwise
  static constexpr int kRestoreTime = 900;    // 15 minutes per life
  static constexpr int BuyGemCost = 25;

  // LimitValue = maxValue when limitValue is non-zero and below maxValue, else limitValue (0 = no limit).
  Stamina(int maxValue = kDefaultMaxValue, int restoreTime = kRestoreTime, int limitValue = kDefaultMaxValue);

  int LimitValue() const { return limitValue_; }
  bool IsReachLimit() const { return limitValue_ > 0 && NowValue() >= limitValue_; }

  // The player's gems, as the progress module reports them; until it is set, 0.
  std::function<int()> Gems;

  StaminaBuyState GetBuyState() const;
  bool CanBuy() const { return GetBuyState() == StaminaBuyState::CanBuy; }
  // Refuses (onDone(false)) when the state is not CanBuy; otherwise does nothing: lives are bought in
  // the life shop, which spends the gems itself.
  void BuyStamina(const std::function<void(bool)>& onDone) const;

 private:
  int limitValue_;
};

}  // namespace GameClient
