/*
 * Moves host answers from a locked inbox to the current client's delegate on the main thread.
 * BeginFrame calls Deliver, which takes the whole queue in one step and then dispatches without
 * holding the lock. Messages posted by a handler therefore land in the emptied inbox and wait for
 * the next Deliver.
 */
#include "game/services/native/NativeBridge.h"

#include <exception>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/client/Client.h"
#include "game/services/native/NativeModule.h"

namespace GameClient {

void NativeInbox::Post(Message message) {
  std::lock_guard lock(mutex_);
  messages_.push_back(std::move(message));
}

std::vector<NativeInbox::Message> NativeInbox::Take() {
  std::lock_guard lock(mutex_);
  std::vector<Message> taken;
  // Swapping keeps the lock short and leaves an empty queue behind, so no message is delivered
  // twice or lost between copying and clearing.
  taken.swap(messages_);
  return taken;
}

std::size_t NativeInbox::size() const {
  std::lock_guard lock(mutex_);
  return messages_.size();
}

NativeBridge::NativeBridge(std::shared_ptr<NativeHost> host) : host_(std::move(host)) {}

NativeBridge* NativeBridge::Of(engine::Engine& engine) { return engine.GetSystem<NativeBridge>(); }

void NativeBridge::BeginFrame(engine::Engine& /*engine*/) { Deliver(); }

void NativeBridge::Deliver() {
  // The mutex is free again once Take returns; a handler whose host call answers immediately can
  // Post without deadlocking.
  std::vector<NativeInbox::Message> messages = inbox_->Take();
  for (const NativeInbox::Message& message : messages) {
    // Looked up for every message: a callback may restart the client.
    Client* client = Client::Ins;
    NativeDelegate* delegate = client && client->Native ? client->Native->nativeDelegate.get() : nullptr;
    if (!delegate) {
      // Events nobody hears are dropped silently, as they are with a client.
      if (!message.isEvent) {
        engine::Log::Warning("[Native]The answer for callback id " + std::to_string(message.id) +
                             " came with no client to hear it");
      }
      continue;
    }
    // Caught per message, because the rest of the batch has already left the inbox and would be
    // lost if one handler's exception ended the loop.
    try {
      if (message.isEvent) {
        delegate->OnEvent(message.evt, message.content);
      } else {
        delegate->OnCallback(message.id, message.content);
      }
    } catch (const std::exception& e) {
      engine::Log::Exception(std::string("[Native]A native answer's handler failed: ") + e.what());
    } catch (...) {
      engine::Log::Exception("[Native]A native answer's handler failed");
    }
  }
}

}  // namespace GameClient
