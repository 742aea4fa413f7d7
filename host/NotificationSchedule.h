#pragma once
// The desktop host's scheduled notifications, kept in "notifications.json" in the data directory (as a
// phone's system keeps an app's): written atomically after every change and read back at the next
// start. A damaged file is set aside as "notifications.json.bad" with a warning; the schedule starts
// empty.
//
// Daily notifications repeat at the same local time every day (across daylight-saving changes too). One
// whose time of day has already passed when it is added starts tomorrow, so leaving the game at 12:03
// does not bring the 12:00 reminder at once; one missed by more than kGraceMs while scheduled (the
// machine slept, the game was in front) is not shown late but waits for its next day, so a player never
// gets a burst of stale reminders. A one-time notification is shown once, up to kStaleMs late, then
// dropped.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace host {

struct ScheduledNotification {
  std::string title;
  std::string message;
  std::int64_t timeMs = 0;  // the next time it is due, milliseconds since the Unix epoch
  bool repeatDaily = false;
};

class NotificationSchedule {
 public:
  static constexpr const char* kFileName = "notifications.json";
  static constexpr std::int64_t kDayMs = 86'400'000;
  static constexpr std::int64_t kGraceMs = 5 * 60'000;
  static constexpr std::int64_t kStaleMs = kDayMs;
  // A phone caps an app's pending notifications too; past this the earliest added is dropped.
  static constexpr std::size_t kMaxEntries = 64;
  static constexpr std::size_t kMaxTitleBytes = 256;
  static constexpr std::size_t kMaxMessageBytes = 1024;

  // Reads the file when it exists; writes nothing until the first change.
  explicit NotificationSchedule(std::filesystem::path file);

  // Adds one, at nowMs; texts longer than their bound are cut (at a character boundary). A time of 0 or
  // less is refused (logged).
  void Add(ScheduledNotification notification, std::int64_t nowMs);
  void Clear();
  // What is due at nowMs, in time order: one-time ones leave the schedule, daily ones move on to their
  // next day after now. Daily ones more than kGraceMs late and one-time ones more than kStaleMs late
  // are not returned.
  std::vector<ScheduledNotification> TakeDue(std::int64_t nowMs);

  // The first time after nowMs at the local time of day of timeMs, whole days on from it.
  static std::int64_t NextDaily(std::int64_t timeMs, std::int64_t nowMs);

  const std::vector<ScheduledNotification>& entries() const { return entries_; }
  const std::filesystem::path& file() const { return file_; }

 private:
  void Load();
  void Persist();

  std::filesystem::path file_;
  std::vector<ScheduledNotification> entries_;
  bool fullLogged_ = false;
  bool writeLogged_ = false;
};

}  // namespace host
