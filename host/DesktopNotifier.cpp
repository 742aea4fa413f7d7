/*
 * Keeps the game's local notifications in a schedule and shows those that fall due while the game
 * is in the background. Schedule and Clean change the schedule; OnApplicationPause sets the
 * background flag, and Update then hands due entries to the sink. Configure comes first, since it
 * sets the directory the schedule is opened from.
 */
#include "host/DesktopNotifier.h"

#include <exception>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/services/analytics/NotificationModule.h"

namespace host {

DesktopNotifier* DesktopNotifier::Ensure(engine::Engine& engine) {
  for (DesktopNotifier* notifier : engine.FindObjectsOfType<DesktopNotifier>()) {
    if (!notifier->gameObject().isDestroying()) return notifier;
  }
  engine::GameObject* object = engine.CreateObject("DesktopHostNotifier");
  engine.DontDestroyOnLoad(object);
  return object->AddComponent<DesktopNotifier>();
}

void DesktopNotifier::Configure(std::filesystem::path dataDir, std::shared_ptr<NotificationSink> sink) {
  dataDir_ = std::move(dataDir);
  sink_ = std::move(sink);
  // Drops a schedule opened from an earlier directory, so the next use opens it from the new one.
  schedule_.reset();
  configured_ = true;
}

NotificationSchedule& DesktopNotifier::schedule() {
  if (!schedule_) schedule_.emplace(dataDir_ / NotificationSchedule::kFileName);
  return *schedule_;
}

std::int64_t DesktopNotifier::NowMs() const {
  const double local = engine().clock().LocalSeconds();
  return GameClient::NotificationTime::LocalToUnixSeconds(local) * 1000;
}

void DesktopNotifier::Schedule(const std::string& title, const std::string& message, std::int64_t timeMs,
                               bool repeatDaily) {
  schedule().Add({title, message, timeMs, repeatDaily}, NowMs());
}

void DesktopNotifier::Clean() { schedule().Clear(); }

void DesktopNotifier::OnApplicationPause(bool paused) {
  background_ = paused;
  // Look at once when the game leaves, then once a second.
  lastCheck_ = -1;
}

void DesktopNotifier::Update() {
  if (!background_ || !schedule_ || schedule_->entries().empty()) return;
  const double now = engine().time().realtimeSinceStartup;
  // The -1 set by a pause skips this wait, so the first frame after it looks at once. After a look
  // at 12.0, frames before 13.0 return here.
  if (lastCheck_ >= 0 && now - lastCheck_ < kCheckSeconds) return;
  lastCheck_ = now;
  for (const ScheduledNotification& due : schedule_->TakeDue(NowMs())) {
    if (!sink_) continue;
    // A failing Show is logged and the loop goes on with the next due entry.
    try {
      sink_->Show(due.title, due.message);
    } catch (const std::exception& e) {
      engine::Log::Exception(std::string("[DesktopHost]Showing a notification failed: ") + e.what());
    }
  }
}

}  // namespace host
