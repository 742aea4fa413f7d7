/*
 * Sells the next ten levels past the ad-unlock limit, for a video or for gems. Both dialogs take
 * the range they show from the module's AdUnlockLevel, and the module alone raises it. The video
 * dialog closes as soon as the video is requested, while the gems dialog closes only after a
 * successful purchase, which uncovers the first one and makes it refresh.
 */
#include "game/monetization/ads/UnlockLevelsDialog.h"

#include <string>
#include <vector>

#include "game/client/Client.h"
#include "game/client/LocalizedUtil.h"
#include "game/monetization/ads/AdsModule.h"
#include "game/ui/Modules.h"
#include "game/ui/ScreenLinks.h"
#include "game/ui/Widgets.h"

namespace GameUI {

using GameClient::AdsModule;
using ZynPlugin::Localization::LocalizedUtil;

namespace {

int UnlockedLevel() {
  AdsModule* ads = AdDialog::Ads();
  return ads ? ads->AdUnlockLevel.Get() : AdsModule::kDefaultAdUnlockLevel;
}

// The limit is the last open level, so the range starts one above it: 100 gives 101 to 110, and
// after one unlock 111 to 120.
std::string RangeText(const char* key) {
  const int unlocked = UnlockedLevel();
  return LocalizedUtil::t(key, unlocked + 1, unlocked + AdsModule::kUnlockStep);
}

}  // namespace

ZynUI::UIGroupPtr UnlockLevelsDialog::Group;

void UnlockLevelsDialog::Show() {
  // Without the menu module Group keeps its earlier value.
  if (!ModMenu::Ins) return;
  Group = ModMenu::Ins->Overlay(
      std::vector<std::string>{"UI/Menu/AlphaBG", "UI/Menu/UnlockLevelsDialog", "UI/Menu/TopBoard"});
}

void UnlockLevelsDialog::DeclareBindings(engine::TemplateBindings& bindings) {
  bindings.Bind("txtTip", txtTip);
  bindings.Handler("BtnWatch", [this] { BtnWatch(); });
  bindings.Handler("BtnShop", [this] { BtnShop(); });
}

void UnlockLevelsDialog::Refresh() {
  if (txtTip) txtTip->text = RangeText("PayToUnlocked_Level");
}

void UnlockLevelsDialog::BtnWatch() {
  AdsModule* ads = Ads();
  if (!ads || !ads->IsVideoReady("")) {
    CommonTip::Show(LocalizedUtil::t("Video_ad_is_not_ready"));
    return;
  }
  // No callback is passed because the dialog does not wait for the result. The module raises the
  // limit itself when the video was watched, so closing here loses nothing.
  ads->ShowAdUnlockLevel();
  CloseSelf();
}

void UnlockLevelsDialog::BtnShop() { UnlockLevelsShopDialog::Show(); }

void UnlockLevelsShopDialog::Show() {
  if (!ModMenu::Ins) return;
  ModMenu::Ins->Overlay(
      std::vector<std::string>{"UI/Menu/AlphaBG", "UI/Menu/UnlockLevelsShopDialog", "UI/Menu/TopBoard"});
}

void UnlockLevelsShopDialog::DeclareBindings(engine::TemplateBindings& bindings) {
  bindings.Bind("txtTip", txtTip);
  bindings.Bind("txtPrice", txtPrice);
  bindings.Handler("BtnUnlock", [this] { BtnUnlock(); });
}

void UnlockLevelsShopDialog::Refresh() {
  if (txtTip) txtTip->text = RangeText("Unlocked_Level");
  // The same constant is charged in BtnUnlock, so the price shown and the price paid stay equal.
  if (txtPrice) txtPrice->text = std::to_string(AdsModule::kUnlockPrice);
}

void UnlockLevelsShopDialog::BtnUnlock() {
  AdsModule* ads = Ads();
  if (!ads) return;
  // The module checks the gems and spends them in one call, so false means nothing was taken and
  // the dialog can stay open for another try after the shop.
  if (!ads->BuyToUnlockLevel(AdsModule::kUnlockPrice)) {
    Open(Links().MenuCurrencyShop);
    CommonTip::Show(LocalizedUtil::t("UI_LUCKYTURNUPGRADEDIALOG_BTNOK"));
    return;
  }
  CommonTip::Show(LocalizedUtil::t("Unlocked_successfully"));
  CloseSelf();
}

}  // namespace GameUI
