#pragma once
// The registry that turns the host's answers back into calls on game objects: one-shot callbacks by
// id, and standing subscriptions to named events. Owned by NativeModule; main thread only (the bridge
// delivers the host's answers here on the main thread).
//
//   int32_t id = delegate.WrapCallback([](const JObjectPtr& answer) { ... });  // 1, 2, 3 ...
//   host.Call("order", {info, id});
//   // later, from the bridge: delegate.OnCallback(id, "{\"OrderID\":\"...\"}");

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "game/client/json/Json.h"

namespace GameClient {

class NativeDelegate {
 public:
  // Receives the answer as a JSON object, or nullptr when the content was not one.
  using Callback = std::function<void(const ZynPlugin::Data::Json::JObjectPtr& answer)>;
  using EventCallback = Callback;

  // lastId: the last id handed out before this registry (ids go on from there; see NativeModule).
  explicit NativeDelegate(std::int32_t lastId = 0) : cbID_(lastId) {}

  // The id sent for "no callback".
  static constexpr std::int32_t kNoCallback = -1;
  // Content longer than this is not parsed: the callback gets nullptr (one warning). Real answers are a
  // few hundred bytes; this keeps a runaway host from stalling a frame.
  static constexpr std::size_t kMaxContentBytes = 1 << 20;

  // An empty cb gives kNoCallback and registers nothing. Otherwise the next id (the first is 1; ids are
  // never reused in a run) with cb stored under it. When the ids are used up (2^31 - 1 of them) the call
  // is logged and gets kNoCallback.
  std::int32_t WrapCallback(Callback cb);

  // The one-shot answer for id: an id that is not pending (never handed out, or answered already) is
  // dropped with one warning. Otherwise the entry is removed first (so a second answer is dropped),
  // the content is parsed leniently (not a JSON object, or too long: nullptr) and cb is called.
  void OnCallback(std::int32_t id, std::string_view content);

  // A named event: every subscriber of evt, in registration order, gets the parsed content (as for
  // OnCallback). An event nobody subscribed to is dropped silently. Subscriptions stay.
  void OnEvent(std::string_view evt, std::string_view content);

  // Adds cb to the subscribers of evt (after those already there) and returns the subscription's id,
  // for RemoveEvent. An empty cb subscribes nothing and gives 0.
  int RegisterEvent(std::string_view evt, EventCallback cb);
  // Removes one subscription; the name stays in the list (possibly with no subscriber). False when evt
  // has no such subscription. Safe from inside an event's callback: a removed subscriber that has not
  // been called yet for the current event is not called.
  bool RemoveEvent(std::string_view evt, int subscription);

  // The last id handed out (0 before the first).
  std::int32_t cbID() const { return cbID_; }
  bool IsPending(std::int32_t id) const { return cbList_.contains(id); }
  std::size_t PendingCount() const { return cbList_.size(); }
  // Subscribers of evt (0 for an unknown name), and whether the name was ever registered.
  std::size_t SubscriberCount(std::string_view evt) const;
  bool HasEventName(std::string_view evt) const;

 private:
  struct Subscription {
    int id;
    EventCallback cb;
  };

  static ZynPlugin::Data::Json::JObjectPtr ParseContent(std::string_view content, std::string_view what);

  std::map<std::string, std::vector<Subscription>, std::less<>> evtList_;
  std::map<std::int32_t, Callback> cbList_;
  std::int32_t cbID_ = 0;
  int nextSubscription_ = 1;
};

}  // namespace GameClient
