/*
 * Keeps a stored value and a start time, and works out the current value from the clock on each
 * read. Writers take NowValue() first, assign, let ReCalc() rebuild the restoring window, and
 * notify on a difference; ChangeValue() rebuilds the window itself. Settle() runs inside const
 * reads too and may rewrite the mutable fields when the clock has moved back. A restoreStart_ of 0
 * means nothing is restoring, and the rest of the code relies on it.
 */
#include "game/client/AutoRestoreValue.h"

#include <algorithm>
#include <limits>
#include <string>

#include "engine/core/Log.h"
#include "game/client/DateTimeExt.h"
#include "game/client/SaveEntry.h"

namespace GameClient {

using namespace ZynPlugin::Data::Json;

namespace {

using Wide = std::int64_t;
constexpr Wide kWideMax = std::numeric_limits<Wide>::max();
constexpr Wide kWideMin = std::numeric_limits<Wide>::min();

// Stored times and values come from outside: the arithmetic saturates instead of overflowing.
Wide Add(Wide a, Wide b) {
  Wide sum = 0;
  // A sum overflows only when both operands have the same sign, so the sign of b alone tells which
  // end to saturate to.
  if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? kWideMax : kWideMin;
  return sum;
}

Wide Sub(Wide a, Wide b) {
  Wide difference = 0;
  // A difference overflows only when the signs differ: subtracting a negative b runs past the top,
  // a positive one past the bottom.
  if (__builtin_sub_overflow(a, b, &difference)) return b < 0 ? kWideMax : kWideMin;
  return difference;
}

Wide Mul(Wide a, Wide b) {
  Wide product = 0;
  if (__builtin_mul_overflow(a, b, &product)) return (a < 0) != (b < 0) ? kWideMin : kWideMax;
  return product;
}

int ToInt(Wide value) {
  return static_cast<int>(std::clamp<Wide>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

AutoRestoreValue::AutoRestoreValue(bool canOverflow, int maxValue, int restoreTime)
    : canOverflow_(canOverflow), maxValue_(maxValue), restoreTime_(restoreTime) {}

std::int64_t AutoRestoreValue::Now() const { return now_ ? now_() : DateTimeExt::NowTimeStamp(); }

void AutoRestoreValue::Init(const JObjectPtr& json, std::string_view where) {
  SaveEntry entry(json, std::string(where));
  const int value = entry.Int("Value", maxValue_, 0);
  const std::int64_t restoreStart = entry.Long("RestoreStart", 0);
  // A full value is not warned about, because ReCalc() discards its start anyway.
  if (value < maxValue_ && restoreStart > Now()) {
    engine::Log::Warning("[SaveData]The save entry \"" + std::string(where) + "\" started refilling in the future (" +
                         std::to_string(restoreStart) + ", the clock moved back?); it refills from now");
  }
  SetValue(value, restoreStart);
}

JObjectPtr AutoRestoreValue::ToJson() const {
  // Settling first keeps a start later than the clock out of the save. Units earned under a normal
  // clock stay implied by RestoreStart and are not added to Value.
  Settle(Now());
  JObjectPtr out = JObject::New();
  out->Add("Value", value_);
  out->Add("RestoreStart", restoreStart_);
  return out;
}

void AutoRestoreValue::Notify(int oldValue) {
  int now = NowValue();
  if (now != oldValue && OnChange) OnChange(oldValue, now);
}

void AutoRestoreValue::SetValue(int value, std::int64_t restoreStart) {
  // The old value must be read before the fields change, since NowValue() computes from them; this
  // read also settles a clock that went back.
  int old = NowValue();
  value_ = std::max(value, 0);
  restoreStart_ = restoreStart;
  ReCalc();
  Notify(old);
}

void AutoRestoreValue::SetConfig(int maxValue, int restoreTime) {
  int old = NowValue();
  maxValue_ = maxValue;
  restoreTime_ = restoreTime;
  ReCalc();
  Notify(old);
}

void AutoRestoreValue::SetMaxValue(int maxValue) {
  int old = NowValue();
  maxValue_ = maxValue;
  ReCalc();
  Notify(old);
}

void AutoRestoreValue::SetRestoreTime(int restoreTime) {
  int old = NowValue();
  restoreTime_ = restoreTime;
  ReCalc();
  Notify(old);
}

std::int64_t AutoRestoreValue::EndFrom(std::int64_t start) const {
  // Widened before subtracting, so extreme int values cannot overflow. With maximum 5, value 2 and
  // 900 seconds per unit, a start of 1000 ends at 3700.
  return Add(start, Mul(Wide{maxValue_} - Wide{value_}, restoreTime_));
}

void AutoRestoreValue::Settle(std::int64_t now) const {
  const std::optional<std::int64_t> seen = seen_;
  // Recorded even when nothing is restoring, so the next call compares against this time.
  seen_ = now;
  if (restoreStart_ == 0) return;
  if (seen && now<*seen&& * seen> restoreStart_ && restoreTime_ > 0) {
    // The clock went back: keep the units earned by the latest time seen and the progress toward the
    // next one, as if the clock had stood still.
    const Wide elapsed = Sub(*seen, restoreStart_);
    // Example with maximum 5, value 2, start 1000 and 900 per unit: last seen at 2900, the clock
    // now says 2000. Elapsed is 1900, so two units are banked and the value becomes 4; the
    // remaining 100 seconds put the start at 1900 and the end at 2800.
    value_ = ToInt(std::min<Wide>(maxValue_, Add(value_, elapsed / restoreTime_)));
    if (value_ >= maxValue_) {
      restoreStart_ = restoreEnd_ = 0;
    } else {
      restoreStart_ = Sub(now, elapsed % restoreTime_);
      restoreEnd_ = EndFrom(restoreStart_);
    }
  } else if (restoreStart_ > now) {
    // Nothing was earned yet, so the value stays and the full wait begins at the present time.
    restoreStart_ = now;
    restoreEnd_ = EndFrom(now);
  }
}

void AutoRestoreValue::ReCalc() {
  if (!canOverflow_ && value_ > maxValue_) {
    value_ = maxValue_;
    restoreStart_ = restoreEnd_ = 0;
  } else if (value_ < maxValue_) {
    const std::int64_t now = Now();
    seen_ = now;
    // A start that is already valid is kept, because the units earned since then are counted from
    // it; only a missing or future one is replaced.
    if (restoreStart_ == 0 || restoreStart_ > now) restoreStart_ = now;
    restoreEnd_ = EndFrom(restoreStart_);
  } else {
    // At or above the maximum there is nothing to earn, and clearing both times makes NowValue()
    // return the stored value as it is.
    restoreStart_ = restoreEnd_ = 0;
  }
}

int AutoRestoreValue::NowValue() const {
  if (restoreStart_ == 0) return value_;
  const std::int64_t now = Now();
  Settle(now);
  // Testing restoreTime_ here also keeps the division below from dividing by zero.
  if (now >= restoreEnd_ || restoreTime_ <= 0) return maxValue_;
  const Wide earned = Sub(now, restoreStart_) / restoreTime_;
  return ToInt(std::min<Wide>(maxValue_, Add(value_, earned)));
}

bool AutoRestoreValue::IsRestoring() const {
  // Settle() may fill the value and clear the window after this test, which is why the end is
  // compared only afterwards.
  if (restoreStart_ == 0 || value_ >= maxValue_) return false;
  const std::int64_t now = Now();
  Settle(now);
  return now < restoreEnd_;
}

int AutoRestoreValue::RestoreNextTime() const {
  if (!IsRestoring() || restoreTime_ <= 0) return 0;
  const Wide elapsed = Sub(Now(), restoreStart_);
  // With 1900 seconds elapsed and 900 per unit, 100 belong to the unit in progress, so 800 remain.
  // The result runs from 1 to restoreTime_.
  return ToInt(Wide{restoreTime_} - elapsed % restoreTime_);
}

int AutoRestoreValue::RestoreAllTime() const {
  if (!IsRestoring()) return 0;
  // The clock is read again after IsRestoring(), so the end may have just passed; the floor keeps
  // the result from going negative.
  return ToInt(std::max<Wide>(0, Sub(restoreEnd_, Now())));
}

bool AutoRestoreValue::ChangeValue(int delta, bool isCanOverflowByHand) {
  const int old = NowValue();
  const Wide wideTarget = Wide{old} + delta;
  // Refused before value_ is assigned and without notifying, so a caller can use the result as the
  // test for having enough to spend.
  if (wideTarget < 0) return false;
  const int target = ToInt(wideTarget);
  value_ = target;
  if (!canOverflow_ && target > maxValue_) value_ = maxValue_;
  // Undoes the cap above when the caller explicitly allows going over the maximum.
  if (isCanOverflowByHand) value_ = target;
  if (value_ < maxValue_) {
    std::int64_t now = Now();
    seen_ = now;
    // Keep the phase of the unit in progress, measured from the previous start.
    if (restoreStart_ > 0 && restoreStart_ <= now && restoreTime_ > 0) now -= Sub(now, restoreStart_) % restoreTime_;
    restoreStart_ = now;
    // Example: start 1000, 900 per unit, now 2900, current value 4 of 5. Spending one stores 3 and
    // moves the start to 2800, keeping the 100 seconds of progress, so the end becomes 4600.
    restoreEnd_ = EndFrom(now);
  } else {
    restoreStart_ = restoreEnd_ = 0;
  }
  // Unlike Notify(), this does not compare the values, so a delta of 0 also reaches the listener.
  if (OnChange) OnChange(old, target);
  return true;
}

Stamina::Stamina(int maxValue, int restoreTime, int limitValue)
    : AutoRestoreValue(true, maxValue, restoreTime),
      limitValue_(limitValue != 0 && limitValue < maxValue ? maxValue : limitValue) {
  OnChange = [](int, int) {};
}

StaminaBuyState Stamina::GetBuyState() const {
  // The limit is tested before the gems, so a player at the limit gets ReachLimit even when short
  // of gems.
  if (IsReachLimit()) return StaminaBuyState::ReachLimit;
  int gems = Gems ? Gems() : 0;
  if (gems < BuyGemCost) return StaminaBuyState::NoGem;
  return StaminaBuyState::CanBuy;
}

void Stamina::BuyStamina(const std::function<void(bool)>& onDone) const {
  if (GetBuyState() != StaminaBuyState::CanBuy && onDone) onDone(false);
}

}  // namespace GameClient
