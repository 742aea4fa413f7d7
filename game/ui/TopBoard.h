#pragma once
// The bar over the map and the shops: gems, lives with the time to the next life, and the ad-pause
// countdown.

#include <string>

#include "engine/canvas/Graphic.h"
#include "engine/canvas/Text.h"
#include "engine/core/Ref.h"
#include "game/ui/stack/UIBehaviour.h"

namespace GameUI {

class TopBoard : public ZynUI::UIBehaviour {
 public:
  engine::Ref<engine::Image> imgAddCoin;
  engine::Ref<engine::Image> imgAddStamina;
  engine::Ref<engine::Text> txtCoin;
  engine::Ref<engine::Text> txtLifes;
  engine::Ref<engine::Text> txtLifeTime;
  engine::Ref<engine::Text> txtCDTimer;

  // "mm:ss" below an hour, else "hh:mm:ss", from the whole seconds of time.
  static std::string GetSimpleFormatTime(float time);
  // "mm:ss" of the ad-pause countdown (whole minutes, seconds).
  static std::string CountdownText(float seconds);

  // Lives full (at CapOfLife or more): the "The_Life_is_Full" tip; else the lives shop unless it is open,
  // or, while there is no shop, a tip with the time to the next life.
  void ShowBuyLifeShop();
  // Without in-app purchases: the video-reward dialog, or the "Video_ad_is_not_ready" tip while the
  // ad pause runs or no video is ready; with them: the gem shop unless it is open.
  void BuyGems();
  // Gems, lives, "FULL" or the time to the next life, the countdown and the greyed buttons.
  void Refresh();

  void DeclareBindings(engine::TemplateBindings& bindings) override;

 protected:
  void OnEnable() override { Refresh(); }
  void Update() override { Refresh(); }
};

}  // namespace GameUI
