#pragma once
// The busy indicator of the account login: one overlay above every screen, hidden when made.
//
// Show activates it at once (a Show while it is shown changes nothing), fully clear but already catching taps (so a
// second tap on a button that sent a request goes nowhere); after one second of real time it fades to fully opaque over
// 0.1 s, so short waits show nothing. Hide deactivates it at once and stops a pending fade; whenever it becomes
// inactive its opacity goes back to fully clear. Spawned on first use from "UI/Tip/WaitTip" on the toast
// module (ModTip), so toasts shown later still come above it.

#include "engine/canvas/Canvas.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "game/ui/stack/UIBehaviour.h"

namespace UI {

class WaitTip : public ZynUI::UIBehaviour {
 public:
  static constexpr const char* kPrefab = "UI/Tip/WaitTip";
  static constexpr float kDelaySeconds = 1.0f;
  static constexpr float kFadeSeconds = 0.1f;

  // The live instance, or nullptr.
  static WaitTip* Ins;

  // Nothing (logged) without a toast module or template.
  static void Show();
  // Harmless when it is not shown or was never made.
  static void Hide();
  // Shown (active), whatever its opacity.
  static bool IsShown();
  // Its opacity now, 0..1 (0 when it was never made).
  static float Alpha();

  engine::Ref<engine::CanvasGroup> canvasGroup;

  void DeclareBindings(engine::TemplateBindings& bindings) override;

 protected:
  void Awake() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void Begin();
  engine::Routine FadeIn();

  engine::RoutineId fade_;
};

}  // namespace UI
