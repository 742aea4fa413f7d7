/*
 * Keeps a list of timed notifications in memory and mirrors it to a JSON file. The constructor
 * loads the file; Add, Clear and TakeDue change the list and call Persist, which rewrites the
 * whole document. The caller passes in the current time and polls TakeDue, as nothing here runs a
 * timer. NextDaily moves daily entries on, both when they are added and when they fall due.
 */
#include "host/NotificationSchedule.h"

#include <algorithm>
#include <ctime>
#include <fstream>
#include <iterator>
#include <utility>

#include "engine/core/Log.h"
#include "engine/platform/AtomicFile.h"
#include "game/client/json/Json.h"

namespace host {

using namespace ZynPlugin::Data::Json;

namespace {

constexpr std::uintmax_t kMaxFileBytes = 256 * 1024;

// Cuts on a UTF-8 boundary: while the first dropped byte is a continuation byte, the cut moves
// back. With a limit of 4, "abcé" (5 bytes) would be split inside é, so "abc" remains.
std::string Cut(std::string text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0u) == 0x80u) --end;
  text.resize(end);
  return text;
}

}  // namespace

NotificationSchedule::NotificationSchedule(std::filesystem::path file) : file_(std::move(file)) { Load(); }

// A time still ahead is returned unchanged. Otherwise, with 12:00 given and 12:03 now, days is
// 180000 / 86400000 + 1 = 1, which gives tomorrow at 12:00.
std::int64_t NotificationSchedule::NextDaily(std::int64_t timeMs, std::int64_t nowMs) {
  if (timeMs > nowMs) return timeMs;
  const std::int64_t millis = timeMs % 1000;
  std::time_t seconds = static_cast<std::time_t>(timeMs / 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  // Whole days by the calendar, so the local time of day stays when the offset changes.
  std::int64_t days = (nowMs - timeMs) / kDayMs + 1;
  // One try may not be enough: across a day of 23 hours, noon to 12:30 the next day is only 23.5
  // hours, so days is 1 and the candidate, that day's noon, is already past. The next try adds a
  // day.
  for (int attempt = 0; attempt < 3; ++attempt, ++days) {
    std::tm next = local;
    next.tm_mday += static_cast<int>(days);
    // Lets mktime work out whether daylight saving applies on the new date instead of carrying
    // over the old date's flag. It also normalises a tm_mday beyond the month's end.
    next.tm_isdst = -1;
    const std::int64_t candidate = static_cast<std::int64_t>(std::mktime(&next)) * 1000 + millis;
    if (candidate > nowMs) return candidate;
  }
  // Reached when no calendar result lies after now, for instance if mktime fails with -1. Plain
  // 24-hour steps still give a time in the future.
  return timeMs + ((nowMs - timeMs) / kDayMs + 1) * kDayMs;
}

void NotificationSchedule::Add(ScheduledNotification notification, std::int64_t nowMs) {
  if (notification.timeMs <= 0) {
    engine::Log::Warning("[DesktopHost]A notification without a time was refused");
    return;
  }
  if (notification.repeatDaily) notification.timeMs = NextDaily(notification.timeMs, nowMs);
  notification.title = Cut(std::move(notification.title), kMaxTitleBytes);
  notification.message = Cut(std::move(notification.message), kMaxMessageBytes);
  // Drops by order of adding, not by due time, and makes room before the push so the list stays
  // within kMaxEntries. The warning comes once per object.
  if (entries_.size() >= kMaxEntries) {
    entries_.erase(entries_.begin());
    if (!fullLogged_) {
      fullLogged_ = true;
      engine::Log::Warning("[DesktopHost]More than 64 notifications were scheduled; the earliest added are dropped");
    }
  }
  entries_.push_back(std::move(notification));
  Persist();
}

void NotificationSchedule::Clear() {
  // An empty list with a file still on disk is written out anyway, so the file ends up without
  // entries too.
  if (entries_.empty() && !std::filesystem::exists(file_)) return;
  entries_.clear();
  Persist();
}

std::vector<ScheduledNotification> NotificationSchedule::TakeDue(std::int64_t nowMs) {
  std::vector<ScheduledNotification> due;
  bool changed = false;
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->timeMs > nowMs) {
      ++it;
      continue;
    }
    changed = true;
    const std::int64_t late = nowMs - it->timeMs;
    if (it->repeatDaily) {
      // The copy is taken before the entry moves on, so it keeps the time it was due, which the
      // sort below uses. Noon's reminder polled at 12:04 is 240000 ms late, within the 300000
      // allowed; at 12:06 it is skipped and only rescheduled.
      if (late <= kGraceMs) due.push_back(*it);
      it->timeMs = NextDaily(it->timeMs, nowMs);
      ++it;
    } else {
      if (late <= kStaleMs) due.push_back(*it);
      it = entries_.erase(it);
    }
  }
  if (changed) Persist();
  // Stable, so entries due at the same moment keep the order in which they were added.
  std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a.timeMs < b.timeMs; });
  return due;
}

void NotificationSchedule::Load() {
  std::error_code ec;
  if (!std::filesystem::exists(file_, ec)) return;
  std::string why;
  JObjectPtr json;
  const std::uintmax_t size = std::filesystem::file_size(file_, ec);
  if (ec) {
    why = ec.message();
  } else if (size > kMaxFileBytes) {
    why = "it is larger than 256 KiB";
  } else {
    std::ifstream in(file_, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
      json = JObject::Parse(text);
      if (!json) why = "it is not a JSON object";
    } catch (const std::exception& e) {
      why = e.what();
    }
  }
  if (!json) {
    std::filesystem::path aside = file_;
    aside += ".bad";
    // Renaming keeps the unreadable content, as the next Persist writes to the original path.
    std::filesystem::rename(file_, aside, ec);
    engine::Log::Warning("[DesktopHost]The notification schedule " + file_.string() + " cannot be read (" + why +
                         "); it was set aside as " + aside.filename().string());
    return;
  }
  int skipped = 0;
  const JArrayPtr scheduled = (*json)["scheduled"]->OptArray();
  // Times already past are loaded as they are; the first TakeDue decides whether they are shown,
  // moved on or dropped. Entries beyond kMaxEntries count as skipped.
  for (const JTokenPtr& token : *scheduled) {
    JObjectPtr entry = token->GetObject();
    if (!entry || (*entry)["title"]->Type() != JType::String || (*entry)["message"]->Type() != JType::String ||
        (*entry)["time"]->Type() != JType::Number || (*entry)["time"]->OptLong(0) <= 0 ||
        entries_.size() >= kMaxEntries) {
      ++skipped;
      continue;
    }
    entries_.push_back({Cut((*entry)["title"]->AsString(), kMaxTitleBytes),
                        Cut((*entry)["message"]->AsString(), kMaxMessageBytes), (*entry)["time"]->OptLong(0),
                        (*entry)["repeat"]->OptBool(false)});
  }
  if (skipped > 0) {
    engine::Log::Warning("[DesktopHost]" + std::to_string(skipped) + " unusable entries of " + file_.string() +
                         " were left out");
  }
}

void NotificationSchedule::Persist() {
  JArrayPtr scheduled = JArray::New();
  for (const ScheduledNotification& entry : entries_) {
    JObjectPtr json = JObject::New();
    json->Set("title", entry.title);
    json->Set("message", entry.message);
    json->Set("time", entry.timeMs);
    json->Set("repeat", entry.repeatDaily);
    scheduled->Add(json);
  }
  JObjectPtr document = JObject::New();
  document->Set("version", 1);
  document->Set("scheduled", scheduled);
  std::string reason;
  if (engine::WriteFileAtomically(file_, document->ToFormatString() + "\n", &reason)) {
    // Rearms the warning: a run of failed writes logs once, and a failure after a successful write
    // logs again. The list in memory is unaffected either way.
    writeLogged_ = false;
  } else if (!writeLogged_) {
    writeLogged_ = true;
    engine::Log::Warning("[DesktopHost]The notification schedule " + file_.string() + " cannot be written (" + reason +
                         "); it is kept for this run");
  }
}

}  // namespace host
