#include "game/client/AutoRestoreValue.h"

#include <algorithm>

#include "game/client/DateTimeExt.h"

namespace GameClient {

using namespace ZynPlugin::Data::Json;

AutoRestoreValue::AutoRestoreValue(bool canOverflow, int maxValue, int restoreTime)
    : canOverflow_(canOverflow), maxValue_(maxValue), restoreTime_(restoreTime) {}

std::int64_t AutoRestoreValue::Now() const { return now_ ? now_() : DateTimeExt::NowTimeStamp(); }

void AutoRestoreValue::Init(const JObjectPtr& json) {
  if (!json) throw JsonException("No stored value to read (name=\"Stamina\")");
  SetValue((*json)["Value"]->AsInt(), (*json)["RestoreStart"]->AsLong());
}

JObjectPtr AutoRestoreValue::ToJson() const {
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
  int old = NowValue();
  value_ = value;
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

void AutoRestoreValue::ReCalc() {
  if (!canOverflow_ && value_ > maxValue_) {
    value_ = maxValue_;
    restoreStart_ = restoreEnd_ = 0;
  } else if (value_ < maxValue_) {
    if (restoreStart_ == 0) restoreStart_ = Now();
    restoreEnd_ = restoreStart_ + static_cast<std::int64_t>(maxValue_ - value_) * restoreTime_;
  } else {
    restoreStart_ = restoreEnd_ = 0;
  }
}

int AutoRestoreValue::NowValue() const {
  if (restoreStart_ == 0) return value_;
  std::int64_t now = Now();
  if (now >= restoreEnd_ || restoreTime_ <= 0) return maxValue_;
  std::int64_t earned = (now - restoreStart_) / restoreTime_;
  return static_cast<int>(std::min<std::int64_t>(maxValue_, value_ + earned));
}

bool AutoRestoreValue::IsRestoring() const { return restoreStart_ != 0 && value_ < maxValue_ && Now() < restoreEnd_; }

int AutoRestoreValue::RestoreNextTime() const {
  if (!IsRestoring() || restoreTime_ <= 0) return 0;
  int elapsed = static_cast<int>(Now() - restoreStart_);
  return restoreTime_ - elapsed % restoreTime_;
}

int AutoRestoreValue::RestoreAllTime() const {
  if (!IsRestoring()) return 0;
  return static_cast<int>(restoreEnd_ - Now());
}

bool AutoRestoreValue::ChangeValue(int delta, bool isCanOverflowByHand) {
  int old = NowValue();
  int target = old + delta;
  if (target < 0) return false;
  value_ = target;
  if (!canOverflow_ && target > maxValue_) value_ = maxValue_;
  if (isCanOverflowByHand) value_ = target;
  if (value_ < maxValue_) {
    std::int64_t now = Now();
    // Keep the phase of the unit in progress, measured from the previous start.
    if (restoreStart_ > 0 && restoreTime_ > 0) now -= (now - restoreStart_) % restoreTime_;
    restoreStart_ = now;
    restoreEnd_ = now + static_cast<std::int64_t>(maxValue_ - value_) * restoreTime_;
  } else {
    restoreStart_ = restoreEnd_ = 0;
  }
  if (OnChange) OnChange(old, target);
  return true;
}

Stamina::Stamina(int maxValue, int restoreTime, int limitValue)
    : AutoRestoreValue(true, maxValue, restoreTime),
      limitValue_(limitValue != 0 && limitValue < maxValue ? maxValue : limitValue) {
  OnChange = [](int, int) {};
}

StaminaBuyState Stamina::GetBuyState() const {
  if (IsReachLimit()) return StaminaBuyState::ReachLimit;
  int gems = Gems ? Gems() : 0;
  if (gems < BuyGemCost) return StaminaBuyState::NoGem;
  return StaminaBuyState::CanBuy;
}

void Stamina::BuyStamina(const std::function<void(bool)>& onDone) const {
  if (GetBuyState() != StaminaBuyState::CanBuy && onDone) onDone(false);
}

}  // namespace GameClient
