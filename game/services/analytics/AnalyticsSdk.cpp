/*
 * Finds the bridge among an engine's systems and ticks its SDK once per frame, logging a
 * std::exception from the tick instead of letting it end the frame.
 */
#include "game/services/analytics/AnalyticsSdk.h"

#include <exception>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace GameClient {

AnalyticsBridge* AnalyticsBridge::Of(engine::Engine& engine) { return engine.GetSystem<AnalyticsBridge>(); }

void AnalyticsBridge::BeginFrame(engine::Engine& engine) {
  if (!sdk_) return;
  try {
    sdk_->Tick(engine);
  } catch (const std::exception& e) {
    engine::Log::Exception(std::string("[Analytics]The analytics SDK failed in its frame: ") + e.what());
  }
}

}  // namespace GameClient
