#pragma once
// The daily sign-in (slot "Sign"): once per calendar day the player collects the gems of the next day
// of a seven-day cycle, 10, 15, 20, 25, 30, 35 and 88, doubled when a rewarded video was watched for
// it. The cycle counts signed days, not consecutive ones: a missed day only shows as Break. After the
// seventh, the next collectable day starts a new cycle (when the module loads or the dialog opens).
//
// Saved under "DailySign": {"LastSignTime": long, "SignDayNum": int}, both 0 when missing. A bad member
// is logged and takes its default; a stored day count outside 0..7 is clamped.
//
// The red-dot NotifyMark is on while today's reward waits: checked at load, at the day rollover
// (GameModule::EventOnTomorrow) and after signing.

#include <cstdint>
#include <map>
#include <string>

#include "game/client/BaseModule.h"
#include "game/client/Guarded.h"
#include "game/client/NotifyMark.h"

namespace GameClient {

enum class DailyStatus { None = 0, CanGet = 1, AlreadyGet = 2, Break = 3 };

class DailySignModule final : public BaseModule {
 public:
  static constexpr std::int64_t OneDay = 86400;
  static constexpr int kCycleDays = 7;

  // Registers the module in the client's Sign slot for the clients created from now on.
  static void Install();

  // Listens to the rollover, fills the reward table, reads "DailySign", starts a new cycle when the
  // last one is complete and today's reward waits, sets the mark; finishes at once.
  void Init(const ZynPlugin::Data::Json::JObjectPtr& json, InitCallback cb) override;
  // Stops listening to the rollover and resets the mark.
  void Destroy() override;
  std::string ToJsonKey() const override { return "DailySign"; }
  ZynPlugin::Data::Json::JObjectPtr ToJsonValue() override;

  // By the client clock: never signed -> CanGet; signed today -> AlreadyGet; signed yesterday ->
  // CanGet; earlier -> Break (collectable like CanGet).
  DailyStatus Status() const;
  bool CanSign() const { return Status() != DailyStatus::AlreadyGet; }
  // Gems of the n-th signed day of a cycle; 0 outside 1..7.
  int GetReward(int dayNum) const;
  // Today's reward (doubled for an ad sign) through InitScript's hand-over, the day counted, the mark
  // off, a save. Returns the gems paid. Refused (0, logged) when today's reward was taken already, so
  // a reward is never paid twice a day.
  int Sign(bool isAdSign);
  // A complete cycle (7 days) starts again at day 0 when today's reward waits.
  void CheckSign();
  // The mark follows whether today's reward waits.
  void CheckNotify();
  void RefreshInfo() { CheckNotify(); }

  GameClient::NotifyMark NotifyMark;
  Guarded<std::int32_t> DayNum = 0;
  Guarded<std::int64_t> LastSignTime = 0;
  std::map<int, int> GemReward;

 private:
  int rolloverListener_ = 0;
};

}  // namespace GameClient
