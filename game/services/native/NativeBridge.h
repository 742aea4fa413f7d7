#pragma once
// The engine's door to the native host: holds the host for the life of the engine and brings the host's
// answers to the main thread. Install it once, after the standard systems:
//
//   engine.AddSystem<GameClient::NativeBridge>(std::make_shared<host::DesktopHost>(...));
//
// Answers the host sends to the callback it was handed (NativeInbox, from any thread, also from inside
// the call that asked) wait in a queue. At the start of every frame, after input, the bridge delivers
// what was queued before that moment, in arrival order, to the NativeDelegate of the current client's
// NativeModule, looked up at delivery (a restarted client gets the answers from then on; answers for a
// client that is gone are dropped). Answers queued during the delivery wait for the next frame, so no
// callback ever runs inside another.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/System.h"
#include "game/services/native/NativeHost.h"

namespace engine {
class Engine;
}

namespace GameClient {

// What the host has sent and the game has not yet heard. Thread-safe.
class NativeInbox {
 public:
  struct Message {
    bool isEvent = false;
    std::int32_t id = 0;  // callbacks
    std::string evt;      // events
    std::string content;
  };

  void Post(Message message);
  // Takes everything posted so far, oldest first.
  std::vector<Message> Take();
  std::size_t size() const;

 private:
  mutable std::mutex mutex_;
  std::vector<Message> messages_;
};

class NativeBridge : public engine::EngineSystem {
 public:
  // A null host is allowed: the game then runs without one (every call is logged once and answers
  // nothing; start-up does not wait).
  explicit NativeBridge(std::shared_ptr<NativeHost> host);

  // The bridge of an engine, or nullptr when none was installed.
  static NativeBridge* Of(engine::Engine& engine);

  NativeHost* host() const { return host_.get(); }
  const std::shared_ptr<NativeInbox>& inbox() const { return inbox_; }

  // Delivers what is queued (see above).
  void Deliver();
  void BeginFrame(engine::Engine& engine) override;

 private:
  std::shared_ptr<NativeHost> host_;
  std::shared_ptr<NativeInbox> inbox_ = std::make_shared<NativeInbox>();
};

}  // namespace GameClient
