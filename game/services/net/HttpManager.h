#pragma once
// The game's HTTP request queue: every web call of the game (log-in, game centre, in-house ads, hot
// update) goes through it.
//
//   auto& http = ZynPlugin::HttpManager::Instance(engine());
//   http.SimplePost(url, {{"A", action}, {"P", params}},
//                   [](const std::optional<std::string>& error, const engine::HttpTransfer& t) {
//                     if (error) ShowTip(*error); else Read(t.text());
//                   }, {}, this);
//
// One instance, a component on the persistent object "HttpManager(Auto)" (it survives scene loads
// and has nothing to show), made on first use by Instance. Each request keeps its transfer, its
// completion callback, an optional progress callback, the real time it was added
// (realtimeSinceStartup of the engine) and its time-out in seconds (0 or less: none).
//
// Every frame, in Update, each request is examined in the order it was added:
//   1. a finished transfer is removed and completes with its error text, or with nothing on success;
//   2. an unfinished one whose time-out has passed completes with the error text "TimeOut" and is
//      removed (its transfer is stopped once the callback returns);
//   3. then the progress callback is called with the transfer's progress (so a request that just
//      completed reports its last progress, 1 for a success, after its completion).
// The transfers themselves complete earlier in the same frame (engine::Http, in BeginFrame), so an
// answer is handed over in the frame it arrived.
//
// SimplePost and SimpleGet use a time-out of 20 seconds. Update traffic (the update check and patch
// downloads) goes through Post/Get/AddRequest with a time-out of 0: none.
//
// Lifetime: the transfer handed to a callback is valid for that call only. A request added with an
// owner is dropped silently, transfer stopped, once the owner is freed; Cancel does the same by id.
// Destroying the manager drops every request without a call. Callbacks may add and cancel requests:
// one added during the pass is first examined in the next frame. An exception a callback throws is
// logged and the queue goes on. Without the engine's transfer system every request fails at the
// next frame with the error "No transfer service".

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/net/Http.h"

namespace engine {
class Engine;
}

namespace ZynPlugin {

class HttpManager final : public engine::Component {
 public:
  using RequestId = std::uint64_t;
  // error: nothing on success; the transfer's error text or "TimeOut" otherwise.
  using DoneCallback =
      std::function<void(const std::optional<std::string>& error, const engine::HttpTransfer& transfer)>;
  using ProgressCallback = std::function<void(float progress)>;

  static constexpr float kSimpleTimeOut = 20.0f;
  static constexpr const char* kObjectName = "HttpManager(Auto)";
  static constexpr const char* kTimeOutError = "TimeOut";

  struct RequestDef {
    // Seconds of real time; 0 or less: none.
    float timeOut = 0;
    DoneCallback onDone{};
    ProgressCallback onProgress{};
    // When set, the request is dropped without a call once this component is freed.
    engine::Ref<engine::Component> owner{};
  };

  // The live instance, or nullptr. Valid for the current call only, like any raw pointer.
  static HttpManager* Ins;
  // Ins when it belongs to this engine and is not being destroyed; otherwise makes the object.
  static HttpManager& Instance(engine::Engine& engine);

  // A URL-encoded form POST (fields in this order) / a GET, with the 20-second time-out.
  RequestId SimplePost(std::string url, engine::FormFields form, DoneCallback onDone, ProgressCallback onProgress = {},
                       engine::Ref<engine::Component> owner = {});
  RequestId SimpleGet(std::string url, DoneCallback onDone, ProgressCallback onProgress = {},
                      engine::Ref<engine::Component> owner = {});
  // The same with a time-out of the caller's choosing (update traffic: 0, none).
  RequestId Post(std::string url, engine::FormFields form, RequestDef def);
  RequestId Get(std::string url, RequestDef def);
  // Queues a transfer the caller started; the queue owns it from now on.
  RequestId AddRequest(engine::HttpTransfer transfer, RequestDef def);

  // Drops the request without a call and stops its transfer. False when no such request is queued.
  bool Cancel(RequestId id);
  // Requests queued and not yet completed.
  std::size_t Count() const;

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  struct Request {
    RequestId id = 0;
    engine::HttpTransfer transfer;
    DoneCallback onDone{};
    ProgressCallback onProgress{};
    double addedAt = 0;
    float timeOut = 0;
    bool hasOwner = false;
    engine::Ref<engine::Component> owner{};
    // Completed or cancelled: erased after the pass.
    bool finished = false;
  };

  engine::HttpTransfer StartTransfer(engine::HttpRequestDef def);
  void Complete(Request& request, const std::optional<std::string>& error);

  std::vector<Request> requests_;
  // Added while the pass runs; they join the list after it.
  std::vector<Request> incoming_;
  bool examining_ = false;
  RequestId nextId_ = 1;
};

}  // namespace ZynPlugin
