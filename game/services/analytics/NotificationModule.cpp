/*
 * Hands local notifications to the native host when the app is paused and clears them at start and
 * on resume. Ready only fills the list of daily reminders; they reach the host when
 * OnApplicationPause(true) calls Register. One-time and daily messages share one path: Schedule
 * turns a NotificationTime into Unix milliseconds from the local clock and passes it on, or drops
 * the message when there is no native module.
 */
#include "game/services/analytics/NotificationModule.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "game/client/Client.h"
#include "game/client/ClientEngine.h"
#include "game/client/LocalizedUtil.h"
#include "game/progress/GameModule.h"
#include "game/services/native/NativeModule.h"

namespace GameClient {

using ZynPlugin::Localization::LocalizedUtil;

namespace {

constexpr int kNoonHour = 12;
constexpr int kEveningHour = 20;

NativeModule* Native() { return Client::Ins ? Client::Ins->Native : nullptr; }

NotificationModule::InfoPtr Reminder(const char* titleKey, const char* messageKey, int hour) {
  auto info = std::make_shared<NotificationInfo>();
  info->Title = LocalizedUtil::t(titleKey);
  info->Message = LocalizedUtil::t(messageKey);
  info->Time.Hour = hour;
  info->Time.Minute = 0;
  info->Time.Second = 0;
  return info;
}

}  // namespace

std::int64_t NotificationTime::LocalToUnixSeconds(double localSeconds) {
  const engine::LocalDateTime local = engine::Clock::ToDateTime(localSeconds);
  std::tm tm{};
  // std::tm counts years from 1900 and months from 0, so March 2024 is stored as 124 and 2.
  tm.tm_year = local.year - 1900;
  tm.tm_mon = local.month - 1;
  tm.tm_mday = local.day;
  tm.tm_hour = local.hour;
  tm.tm_min = local.minute;
  tm.tm_sec = local.second;
  // Let the zone rules decide whether daylight saving applies at that moment.
  tm.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&tm));
}

std::int64_t NotificationTime::FireTime(double localNow) {
  // The seconds are added after the conversion to Unix time, so the delay stays exact across a
  // daylight-saving change. A present moment of 1000 with AddSecond 90 gives 1090000.
  if (AddSecond != 0) return (LocalToUnixSeconds(localNow) + AddSecond) * 1000;
  engine::LocalDateTime when = engine::Clock::ToDateTime(localNow);
  // The filled-in hour stays in the object, so using it again on another day keeps the hour of the
  // first call.
  if (Hour == kUnset) Hour = when.hour;
  if (Minute == kUnset) Minute = 0;
  if (Second == kUnset) Second = 0;
  when.hour = std::clamp(Hour, 0, 23);
  when.minute = std::clamp(Minute, 0, 59);
  when.second = std::clamp(Second, 0, 59);
  return LocalToUnixSeconds(engine::Clock::FromDateTime(when)) * 1000;
}

void NotificationModule::Install() {
  Client::UseModule<NotificationModule>(ModuleSlot::Notification, &Client::Notification);
}

void NotificationModule::Init(const ZynPlugin::Data::Json::JObjectPtr& /*json*/, InitCallback cb) {
  Clean();
  cb();
}

void NotificationModule::Ready() {
  // The texts are translated here, so the reminders keep the language set at this moment; the
  // message about full lives is translated at each pause.
  AddRepeat(Reminder("NotificationModule_4", "NotificationModule_1", kNoonHour));
  AddRepeat(Reminder("NotificationModule_5", "NotificationModule_2", kEveningHour));
}

void NotificationModule::OnApplicationPause(bool paused) {
  if (!paused) {
    Clean();
    return;
  }
  GameModule* game = Client::Ins ? Client::Ins->Game : nullptr;
  if (game && game->Stamina.NowValue() < game->Stamina.MaxValue()) {
    // A value below the maximum that is not refilling (never seen in play) has no moment to announce.
    const int untilFull = game->Stamina.RestoreAllTime();
    // AddSecond 0 means "not used", so sending it would fall back to the time of day: at 14:37 the
    // message would get 14:00.
    if (untilFull > 0) {
      NotificationInfo livesFull;
      livesFull.Title = LocalizedUtil::t("NotificationModule_6");
      livesFull.Message = LocalizedUtil::t("NotificationModule_3");
      livesFull.Time.AddSecond = untilFull;
      Send(livesFull);
    }
  }
  Register();
}

void NotificationModule::AddRepeat(const InfoPtr& info) {
  if (!info) return;
  // Compares pointers, not contents: two objects with the same texts and time both stay in the
  // list.
  if (std::find(RepeatDayMessage.begin(), RepeatDayMessage.end(), info) != RepeatDayMessage.end()) return;
  RepeatDayMessage.push_back(info);
}

void NotificationModule::Send(NotificationInfo& info) { Schedule(info.Title, info.Message, info.Time, false); }

void NotificationModule::Schedule(const std::string& title, const std::string& message, NotificationTime& time,
                                  bool isRepeatDay) {
  const std::int64_t fireTime = time.FireTime(ClientEngine::Clock().LocalSeconds());
  if (NativeModule* native = Native()) native->LocalNotification(title, message, fireTime, isRepeatDay);
}

void NotificationModule::Register() {
  for (const InfoPtr& info : RepeatDayMessage) Schedule(info->Title, info->Message, info->Time, true);
}

void NotificationModule::Clean() {
  if (NativeModule* native = Native()) native->CleanNotification();
}

}  // namespace GameClient
