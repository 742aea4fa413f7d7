#pragma once
// Where the desktop host's due notifications go. The program's windowed runs show them through the
// freedesktop notification service (libnotify); headless runs and tests use a sink that only logs (or
// one of the test's), so nothing reaches the desktop of whoever runs them.

#include <memory>
#include <string>

namespace host {

class NotificationSink {
 public:
  virtual ~NotificationSink() = default;
  // Shows one notification now; false when it could not be shown (the sink logs why, once).
  virtual bool Show(const std::string& title, const std::string& message) = 0;
};

// Logs the title of each notification instead of showing it.
class LogNotificationSink final : public NotificationSink {
 public:
  bool Show(const std::string& title, const std::string& message) override;
};

// The freedesktop notification service of the session (libnotify). Started on the first notification;
// without a session bus or a notification server, Show logs the reason once and answers false.
std::shared_ptr<NotificationSink> MakeDesktopNotificationSink();

}  // namespace host
