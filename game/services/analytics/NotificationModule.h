#pragma once
// The notification module (slot "Notification"): local notifications scheduled through the native
// host while the app is in the background. Two daily reminders (12:00 and 20:00) and, when lives are
// missing, a message for the moment they are full again.
//
//   Init       Clean(): nothing left from an earlier run fires
//   Ready      the two daily reminders, titles "NotificationModule_4" / "_5", messages "_1" / "_2"
//   pause      (the client's hook, after its save) lives below the maximum: a one-time message, title
//              "NotificationModule_6", message "_3", at now + the time until all lives are back; then
//              Register(): every daily reminder, repeating
//   resume     Clean()
//
// Everything reaches the host as "localNotification"(title, message, fire time in Unix milliseconds,
// repeat every day) and "cleanNotification"() (NativeModule). The module saves nothing.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/client/BaseModule.h"

namespace GameClient {

struct NotificationTime {
  static constexpr int kUnset = -1;
  int Hour = kUnset;
  int Minute = kUnset;
  int Second = kUnset;
  // Seconds from now; 0: not used (the time of day above counts).
  int AddSecond = 0;

  // The fire time in milliseconds since the Unix epoch, for the local wall time `localNow` (seconds of
  // the local clock, engine::Clock). Without AddSecond: today at Hour:Minute:Second, every unset part
  // filled in and written back (the hour with the current hour, minute and second with 0); the result
  // may lie earlier today, and the host repeats daily reminders from it. With AddSecond: now plus that
  // many seconds. Out-of-range parts are clamped to the day (hour 0..23, minute and second 0..59).
  std::int64_t FireTime(double localNow);

  // Seconds since the Unix epoch of a local wall time, with that moment's offset from UTC (the time
  // zone's daylight saving included).
  static std::int64_t LocalToUnixSeconds(double localSeconds);
};

struct NotificationInfo {
  std::string Title;
  std::string Message;
  NotificationTime Time;
};

class NotificationModule final : public BaseModule {
 public:
  using InfoPtr = std::shared_ptr<NotificationInfo>;

  // Registers the module in the Notification slot for the clients created from now on.
  static void Install();

  void Init(const ZynPlugin::Data::Json::JObjectPtr& json, InitCallback cb) override;
  void Ready() override;
  void OnApplicationPause(bool paused) override;

  // Adds info to the daily reminders unless that same object is there already.
  void AddRepeat(const InfoPtr& info);
  // A one-time notification.
  void Send(NotificationInfo& info);
  void Schedule(const std::string& title, const std::string& message, NotificationTime& time, bool isRepeatDay);
  // Schedules every daily reminder, repeating.
  void Register();
  // Removes every scheduled notification.
  void Clean();

  std::vector<InfoPtr> RepeatDayMessage;
};

}  // namespace GameClient
