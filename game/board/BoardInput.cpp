/*
 * Keeps one process-wide choice between touch and mouse, preset when the program is built, and
 * asks the interface system about the pointer on each call.
 */
#include "game/board/BoardInput.h"

#include "engine/canvas/UISystem.h"
#include "engine/core/Engine.h"

namespace {

#if defined(__ANDROID__) || defined(__APPLE__) && defined(TARGET_OS_IPHONE)
bool useTouches = true;
#else
bool useTouches = false;
#endif

}  // namespace

bool BoardUsesTouches() { return useTouches; }

void SetBoardUsesTouches(bool touches) { useTouches = touches; }

bool IsPointerOverInterface(const engine::Engine& engine) {
  const auto* ui = engine.GetSystem<engine::UISystem>();
  return ui && ui->IsPointerOverUI();
}
