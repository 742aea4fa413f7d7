/*
 * Decides from the time of the last sign-in whether today's gems can be collected, and pays them
 * through InitScript. LastSignTime alone drives Status, while DayNum picks the reward, so signing
 * has to update both. The cycle reset and the red dot are derived from Status and must run again
 * after either value changes or the day turns.
 */
#include "game/progress/daily/DailySignModule.h"

#include "engine/core/Log.h"
#include "game/client/Client.h"
#include "game/client/DateTimeExt.h"
#include "game/client/SaveEntry.h"
#include "game/client/SystemModule.h"
#include "game/progress/GameModule.h"
#include "game/progress/InitScript.h"

namespace GameClient {

using ZynPlugin::Data::Json::JObject;
using ZynPlugin::Data::Json::JObjectPtr;

namespace {

constexpr int kRewards[DailySignModule::kCycleDays] = {10, 15, 20, 25, 30, 35, 88};

std::int64_t NowTimeStamp() {
  if (Client::Ins && Client::Ins->System) return Client::Ins->System->NowTimeStamp();
  return DateTimeExt::NowTimeStamp();
}

std::int64_t TodayStart() { return DateTimeExt::GetDayStart(NowTimeStamp()); }

}  // namespace

void DailySignModule::Install() { Client::UseModule<DailySignModule>(ModuleSlot::Sign, &Client::Sign); }

void DailySignModule::Init(const JObjectPtr& json, InitCallback cb) {
  if (rolloverListener_ == 0) {
    // The id doubles as a flag, so a repeated Init does not register a second listener.
    rolloverListener_ =
        GameModule::EventOnTomorrow.Register([this](const ClientEvent&, const ClientEvent::Args&) { RefreshInfo(); });
  }
  GemReward.clear();
  for (int day = 1; day <= kCycleDays; ++day) GemReward[day] = kRewards[day - 1];
  const SaveEntry entry = SaveEntry::Of(json, "DailySign");
  LastSignTime = entry.Long("LastSignTime", 0);
  DayNum = entry.Int("SignDayNum", 0, 0, kCycleDays);
  // Needs both stored values, as the reset depends on the day count and on Status.
  CheckSign();
  CheckNotify();
  cb();
}

void DailySignModule::Destroy() {
  if (rolloverListener_ != 0) GameModule::EventOnTomorrow.Remove(rolloverListener_);
  rolloverListener_ = 0;
  NotifyMark.Reset();
}

JObjectPtr DailySignModule::ToJsonValue() {
  JObjectPtr out = JObject::New();
  out->Add("LastSignTime", LastSignTime.Get());
  out->Add("SignDayNum", DayNum.Get());
  return out;
}

DailyStatus DailySignModule::Status() const {
  if (LastSignTime == 0) return DailyStatus::CanGet;
  const std::int64_t today = TodayStart();
  // Any time from today's start on counts as signed, even one in the future after the clock was
  // set back. With today starting at 864000, a sign-in at 777600 is exactly one day old and gives
  // CanGet, while 777599 gives Break.
  if (LastSignTime >= today) return DailyStatus::AlreadyGet;
  if (today - LastSignTime <= OneDay) return DailyStatus::CanGet;
  return DailyStatus::Break;
}

int DailySignModule::GetReward(int dayNum) const {
  auto it = GemReward.find(dayNum);
  return it == GemReward.end() ? 0 : it->second;
}

int DailySignModule::Sign(bool isAdSign) {
  if (!CanSign()) {
    engine::Log::Warning("[DailySign]Today's reward was collected already; nothing is paid");
    return 0;
  }
  // A cycle completed on an earlier day starts again here too, not only when the dialog opens.
  CheckSign();
  // Stamped only after CheckSign: once Status says AlreadyGet, a full cycle would stay at 7 and
  // day 8 would pay 0.
  LastSignTime = NowTimeStamp();
  // DayNum is still the count before this sign-in: at 6 it picks day 7, so 88 gems, or 176 with an
  // ad.
  const int reward = GetReward(DayNum + 1) * (isAdSign ? 2 : 1);
  InitScript::waitedPurchaseGems = reward;
  InitScript::PurchaseSucceded();
  DayNum += 1;
  CheckNotify();
  if (Client::Ins) Client::Ins->Save();
  return reward;
}

void DailySignModule::CheckSign() {
  if (DayNum >= kCycleDays && Status() != DailyStatus::AlreadyGet) DayNum = 0;
}

void DailySignModule::CheckNotify() { NotifyMark.ChangeNotify(Status() != DailyStatus::AlreadyGet); }

}  // namespace GameClient
