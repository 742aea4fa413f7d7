/*
 * Runs a single overlay whose opacity is driven by a coroutine. Show creates the instance on
 * demand through the toast module and hands over to Begin, which activates it and starts FadeIn.
 * The routine id fade_ marks a wait in progress; OnDisable clears it together with the opacity, so
 * the next showing starts from clear.
 */
#include "game/services/login/WaitTip.h"

#include <algorithm>

#include "engine/canvas/Template.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/ui/Modules.h"

namespace UI {

WaitTip* WaitTip::Ins = nullptr;

void WaitTip::DeclareBindings(engine::TemplateBindings& bindings) { bindings.Bind("canvasGroup", canvasGroup); }

void WaitTip::Awake() {
  Ins = this;
  if (!canvasGroup) canvasGroup = GetComponent<engine::CanvasGroup>();
  if (!canvasGroup) canvasGroup = gameObject().AddComponent<engine::CanvasGroup>();
}

void WaitTip::OnDisable() {
  fade_ = {};
  if (canvasGroup) canvasGroup->alpha = 0;
}

void WaitTip::OnDestroy() {
  if (Ins == this) Ins = nullptr;
}

void WaitTip::Show() {
  if (!Ins) {
    if (!GameUI::ModTip::Ins) {
      engine::Log::Error("WaitTip: no toast module to show the busy indicator on");
      return;
    }
    GameUI::ModTip::Ins->Spawn(kPrefab);
    // Awake sets Ins while the prefab is being spawned, so a null here means no instance came up.
    if (!Ins) {
      engine::Log::Error("WaitTip: the busy indicator could not be made");
      return;
    }
  }
  Ins->Begin();
}

void WaitTip::Hide() {
  if (Ins) Ins->gameObject().SetActive(false);
}

bool WaitTip::IsShown() { return Ins && Ins->gameObject().activeSelf(); }

float WaitTip::Alpha() { return Ins && Ins->canvasGroup ? Ins->canvasGroup->alpha : 0.0f; }

void WaitTip::Begin() {
  // Shown already: its wait goes on (a screen and its request may both ask for it).
  if (gameObject().activeSelf() && fade_) return;
  // FadeIn clears fade_ when it finishes, so full opacity is what identifies a completed fade that
  // must not restart.
  if (gameObject().activeSelf() && canvasGroup && canvasGroup->alpha >= 1) return;
  gameObject().SetActive(true);
  gameObject().SetAsFirstSibling();
  if (canvasGroup) canvasGroup->alpha = 0;
  fade_ = StartRoutine(FadeIn());
}

engine::Routine WaitTip::FadeIn() {
  co_await engine::RealSeconds(kDelaySeconds);
  float elapsed = 0;
  while (elapsed < kFadeSeconds) {
    // With kFadeSeconds at 0.1, an elapsed 0.05 gives alpha 0.5. The loop can end on a long frame
    // before reaching 1, so full opacity is set after it.
    if (canvasGroup) canvasGroup->alpha = std::min(1.0f, elapsed / kFadeSeconds);
    co_await engine::NextFrame();
    elapsed += engine().time().unscaledDeltaTime;
  }
  if (canvasGroup) canvasGroup->alpha = 1;
  fade_ = {};
}

}  // namespace UI
