#pragma once
// The desktop's local notifications: "localNotification" and "cleanNotification" fill and empty the
// schedule (NotificationSchedule.h, kept in the data directory), and while the game is in the background
// (minimised or without focus, as the client hears it) what falls due is shown through the sink: the
// freedesktop notification service in windowed runs, a log line in headless runs and tests. Nothing is
// shown while the player is in the game; the client cleans the schedule when it comes back.
//
// A component on the persistent object "DesktopHostNotifier", made when the host is installed so that it
// hears the first pause; the schedule file is read on first use, so runs that schedule nothing leave the
// data directory alone. It looks at the schedule once per second of real time.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "host/NotificationSchedule.h"
#include "host/NotificationSink.h"

namespace engine {
class Engine;
}

namespace host {

class DesktopNotifier : public engine::Component {
 public:
  static constexpr float kCheckSeconds = 1.0f;

  // The notifier of this engine, made on first use.
  static DesktopNotifier* Ensure(engine::Engine& engine);

  // Where the schedule is kept and where due notifications go; call before the first Schedule.
  void Configure(std::filesystem::path dataDir, std::shared_ptr<NotificationSink> sink);

  void Schedule(const std::string& title, const std::string& message, std::int64_t timeMs, bool repeatDaily);
  void Clean();

  bool configured() const { return configured_; }
  bool inBackground() const { return background_; }
  NotificationSchedule& schedule();
  // Now, as the schedule counts it: milliseconds since the Unix epoch by the engine's clock.
  std::int64_t NowMs() const;

 protected:
  void OnApplicationPause(bool paused) override;
  void Update() override;

 private:
  std::filesystem::path dataDir_;
  std::shared_ptr<NotificationSink> sink_;
  std::optional<NotificationSchedule> schedule_;
  bool configured_ = false;
  bool background_ = false;
  double lastCheck_ = -1;
};

}  // namespace host
