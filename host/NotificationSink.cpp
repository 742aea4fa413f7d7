/*
 * Sends notifications to the desktop through libnotify, or only to the log. The libnotify sink
 * starts the library on its first Show and remembers the outcome, so a failed start makes later
 * calls return false at once.
 */
#include "host/NotificationSink.h"

#include <libnotify/notify.h>

#include "engine/core/Log.h"

namespace host {
namespace {

constexpr const char* kAppName = "FizzBlast";

class LibnotifySink final : public NotificationSink {
 public:
  ~LibnotifySink() override {
    // Paired with a successful notify_init only.
    if (started_) notify_uninit();
  }

  bool Show(const std::string& title, const std::string& message) override {
    if (!tried_) {
      tried_ = true;
      started_ = notify_init(kAppName);
      if (!started_) engine::Log::Warning("[DesktopHost]The desktop's notification service cannot be started");
    }
    if (!started_) return false;
    // The body may be read as markup by the notification server: our texts are shown as text.
    gchar* body = g_markup_escape_text(message.c_str(), -1);
    NotifyNotification* notification = notify_notification_new(title.c_str(), body, nullptr);
    // The notification holds its own copy of the body, so ours can go.
    g_free(body);
    GError* error = nullptr;
    const bool shown = notify_notification_show(notification, &error);
    // Only the first failure is logged; later ones show just in the return value.
    if (!shown && !failureLogged_) {
      failureLogged_ = true;
      engine::Log::Warning(std::string("[DesktopHost]A notification could not be shown: ") +
                           (error && error->message ? error->message : "unknown reason"));
    }
    if (error) g_error_free(error);
    // Drops our reference; the notification on screen belongs to the server.
    g_object_unref(G_OBJECT(notification));
    return shown;
  }

 private:
  bool tried_ = false;
  bool started_ = false;
  bool failureLogged_ = false;
};

}  // namespace

// Answers true, so callers treat the notification as delivered.
bool LogNotificationSink::Show(const std::string& title, const std::string& /*message*/) {
  engine::Log::Info("[DesktopHost]Notification due, not shown in this run: \"" + title + "\"");
  return true;
}

std::shared_ptr<NotificationSink> MakeDesktopNotificationSink() { return std::make_shared<LibnotifySink>(); }

}  // namespace host
