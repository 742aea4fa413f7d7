#pragma once
// The bar that shows while patches download: "Downloading update 2/5 — 40 %" in the player's
// language (text key "UpdateManager_Progress") over a fill, at the top of the screen on the toast
// module (ModTip), above every menu and the loading board, and never in the way of a touch. One
// instance, spawned from "UI/Tip/UpdateProgress" and reused.

#include <string>

#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Text.h"
#include "engine/core/Ref.h"
#include "game/ui/stack/UIBehaviour.h"

namespace ZynPlugin::Update {

class UpdateProgress : public ZynUI::UIBehaviour {
 public:
  static UpdateProgress* Ins;

  engine::Ref<engine::Text> txtProgress;
  engine::Ref<engine::RectTransform> trsFill;

  // Shows (spawning it when needed) or refreshes the bar; progress is clamped to 0..1.
  static void Show(int currentPatch, int totalPatch, float progress);
  static void Hide();
  // The text the bar shows for these numbers.
  static std::string Text(int currentPatch, int totalPatch, float progress);

  void DeclareBindings(engine::TemplateBindings& bindings) override;

 protected:
  void Awake() override;
  void OnDestroy() override;
};

}  // namespace ZynPlugin::Update
