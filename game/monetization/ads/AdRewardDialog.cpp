/*
 * Offers gems for a rewarded video: Show lays the dialog over the menu, OnUIShow writes the reward
 * into the text, and BtnOK hands the video to the ads module, which calls back to close the dialog
 * once the video was watched.
 */
#include "game/monetization/ads/AdRewardDialog.h"

#include <string>
#include <vector>

#include "game/client/LocalizedUtil.h"
#include "game/monetization/ads/AdsModule.h"
#include "game/ui/Modules.h"
#include "game/ui/Widgets.h"

namespace GameUI {

using ZynPlugin::Localization::LocalizedUtil;

void AdRewardDialog::Show() {
  if (ModMenu::Ins) ModMenu::Ins->Overlay(std::vector<std::string>{"UI/Menu/AlphaBG", "UI/Menu/AdRewardDialog"});
}

void AdRewardDialog::DeclareBindings(engine::TemplateBindings& bindings) {
  bindings.Bind("txtDes", txtDes);
  bindings.Handler("BtnOK", [this] { BtnOK(); });
}

void AdRewardDialog::OnUIShow(const ZynUI::UIArgs& /*args*/) {
  GameClient::AdsModule* ads = Ads();
  // Without an ads module the text still shows the base reward of 25.
  const int gems = ads ? ads->VideoRewardGems() : GameClient::AdsModule::kRewardGems;
  if (txtDes) txtDes->text = LocalizedUtil::t("AdRewardDialog_Des", gems);
}

void AdRewardDialog::BtnOK() {
  GameClient::AdsModule* ads = Ads();
  // The callback tests self again because the dialog may be gone by the time the video ends.
  engine::Ref<AdRewardDialog> self = this;
  const bool started = ads && ads->WatchRewardDialogVideo([self] {
    if (self) self->CloseSelf();
  });
  if (!started) CommonTip::Show(LocalizedUtil::t("Video_ad_is_not_ready"));
}

}  // namespace GameUI
