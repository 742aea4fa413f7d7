#pragma once
// The video-reward dialog of the top board's gem button when purchases are off: "watch a short video
// to get {0} gems". Opened over "UI/Menu/AlphaBG" on ModMenu.

#include "engine/canvas/Text.h"
#include "engine/core/Ref.h"
#include "game/monetization/ads/AdDialog.h"

namespace GameUI {

class AdRewardDialog : public AdDialog {
 public:
  engine::Ref<engine::Text> txtDes;

  // Overlays "UI/Menu/AlphaBG" and "UI/Menu/AdRewardDialog" on ModMenu.
  static void Show();

  // While the cool-down runs or no video is ready: the "Video_ad_is_not_ready" tip. Otherwise the
  // video; when it was watched the cool-down starts, the gems are credited and the dialog closes.
  void BtnOK();

  void DeclareBindings(engine::TemplateBindings& bindings) override;
  // The description with the reward of a video (doubled for VIP players).
  void OnUIShow(const ZynUI::UIArgs& args) override;
};

}  // namespace GameUI
