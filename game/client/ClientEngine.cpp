/*
 * Keeps one process-wide engine pointer with a count of its bindings, through which static callers
 * reach the platform and the clock.
 */
#include "game/client/ClientEngine.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/runtime/Platform.h"

namespace GameClient {
namespace {

engine::Engine* gEngine = nullptr;
int gBindings = 0;

}  // namespace

void ClientEngine::Bind(engine::Engine& engine) {
  if (gEngine && gEngine != &engine) {
    engine::Log::Warning("[客户端]Another engine takes over the client's services");
    // Bindings of the replaced engine are void: after two binds of A and one of B the count is 1,
    // and A's later Unbind calls return early without using it up.
    gBindings = 0;
  }
  gEngine = &engine;
  ++gBindings;
}

void ClientEngine::Unbind(engine::Engine& engine) {
  if (gEngine != &engine) return;
  if (--gBindings <= 0) {
    gEngine = nullptr;
    gBindings = 0;
  }
}

engine::Engine* ClientEngine::Get() { return gEngine; }

engine::Platform* ClientEngine::Platform() { return gEngine ? gEngine->GetSystem<engine::Platform>() : nullptr; }

const engine::Clock& ClientEngine::Clock() {
  static const engine::Clock systemClock;
  return gEngine ? gEngine->clock() : systemClock;
}

}  // namespace GameClient
