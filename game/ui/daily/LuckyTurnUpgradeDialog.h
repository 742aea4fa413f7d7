#pragma once
// The wheel's multiplier shop: the multiplier now and after one more upgrade (+0.5, up to 3.0) and
// its price of 5 gems.

#include "engine/canvas/Text.h"
#include "engine/core/Ref.h"
#include "game/ui/stack/UIBehaviour.h"

namespace GameUI {

class LuckyTurnUpgradeDialog : public ZynUI::SingleUiBehaviour<LuckyTurnUpgradeDialog> {
 public:
  engine::Ref<engine::Text> txtBefore;
  engine::Ref<engine::Text> txtAfter;
  engine::Ref<engine::Text> txtCost;

  // Overlays "UI/Menu/AlphaBG" and "UI/Menu/LuckyTurnUpgradeDialog" on ModMenu; nothing while open.
  static void Show();
  // "x" and the multiplier before and after ("x1", "x1.5"; the same at the ceiling), and "x5".
  void Refresh();
  // Refused with a tip (nothing spent): fewer than 5 gems ("UI_LUCKYTURNUPGRADEDIALOG_BTNOK"), the
  // ceiling reached ("..._BTNOK_1"), or no spin left today to use it on ("UI_LUCKYTURNITEM_BTNADS":
  // the multiplier would only fall back at the rollover). Otherwise the dialog closes, 5 gems buy
  // +0.5, the wheel shows it, and the tip "..._BTNOK_2" names the bonus now applied.
  void BtnOK();

  void DeclareBindings(engine::TemplateBindings& bindings) override;
  void OnUIShow(const ZynUI::UIArgs& args) override;
};

}  // namespace GameUI
