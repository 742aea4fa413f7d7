// Where the ads module meets the rest of the game: the Ads slot, what progress and the screens ask of
// ads (their link tables), and the module's three dialogs.

#include <string>

#include "engine/canvas/Template.h"
#include "game/client/Client.h"
#include "game/monetization/ads/AdRewardDialog.h"
#include "game/monetization/ads/AdsModule.h"
#include "game/monetization/ads/UnlockLevelsDialog.h"
#include "game/progress/GameModule.h"
#include "game/ui/ScreenLinks.h"
#include "game/ui/UIRoot.h"

namespace GameClient {

namespace {

// Looked up again at each call instead of being kept, so the links below follow whichever client
// is current. Each link has to cope with nullptr, which comes back while there is no client or its
// Ads slot is empty.
AdsModule* Ads() { return Client::Ins ? Client::Ins->Ads : nullptr; }

}  // namespace

// Progress and the screens reach ads through these link tables, so they need no ads header. Each
// link checks for the module when it is called, which lets Install run before a client exists.
void AdsModule::Install() {
  Client::UseModule<AdsModule>(ModuleSlot::Ads, &Client::Ads);
  // One registrar covers all three dialogs, although it carries the name of the first.
  GameUI::AddScreenRegistrar("AdRewardDialog", [](engine::TemplateRegistry& r) {
    r.RegisterBehaviour<GameUI::AdRewardDialog>("AdRewardDialog");
    r.RegisterBehaviour<GameUI::UnlockLevelsDialog>("UnlockLevelsDialog");
    r.RegisterBehaviour<GameUI::UnlockLevelsShopDialog>("UnlockLevelsShopDialog");
  });

  ProgressLinks& progress = GameModule::Links();
  progress.IsVip = [] {
    AdsModule* ads = Ads();
    return ads && ads->IsVip;
  };
  // With no module the limit is the default 100, so the map stays limited instead of opening
  // fully.
  progress.AdUnlockLevel = [] {
    AdsModule* ads = Ads();
    return ads ? ads->AdUnlockLevel.Get() : kDefaultAdUnlockLevel;
  };
  progress.ShowInterstitial = [](const std::string& placement) {
    if (AdsModule* ads = Ads()) ads->ShowInterAds(placement);
  };

  GameUI::ScreenLinks& screens = GameUI::Links();
  screens.ShowBannerAds = [] {
    if (AdsModule* ads = Ads()) ads->ShowBannerAds();
  };
  screens.HideBannerAds = [] {
    if (AdsModule* ads = Ads()) ads->HideBannerAds();
  };
  // The rectangle arrives here by value, so the module's branch for a missing rectangle is not
  // taken through this link.
  screens.ShowNative = [](engine::Rect screenRect, const std::string& placement) {
    if (AdsModule* ads = Ads()) ads->ShowNative(screenRect, placement);
  };
  screens.HideNative = [] {
    if (AdsModule* ads = Ads()) ads->HideNative();
  };
  // Readiness is asked with an empty placement.
  screens.IsVideoReady = [] {
    AdsModule* ads = Ads();
    return ads && ads->IsVideoReady("");
  };
  // Without a module onWatched is dropped and never runs, so the caller must not wait for it.
  screens.ShowVideoAds = [](std::function<void()> onWatched) {
    if (AdsModule* ads = Ads()) ads->ShowVideoAds(std::move(onWatched));
  };
  screens.ShowInterAds = [](const std::string& placement) {
    if (AdsModule* ads = Ads()) ads->ShowInterAds(placement);
  };
  screens.AdAddScore = [] {
    AdsModule* ads = Ads();
    return ads ? ads->AddScore.Get() : 0;
  };
  // 0 means that no cool-down is running, which is also the answer without a module.
  screens.NoPayAdsTime = [] {
    AdsModule* ads = Ads();
    return ads ? ads->NoPayAdsTime : 0.0f;
  };
  screens.AdRewardDialog = &GameUI::AdRewardDialog::Show;
  screens.UnlockLevelsDialog = &GameUI::UnlockLevelsDialog::Show;
}

// A link added to Install has to be emptied here too, or its function stays behind in the table
// after the module's factory is gone.
void AdsModule::Uninstall() {
  Client::SetModuleFactory(ModuleSlot::Ads, {});
  ProgressLinks& progress = GameModule::Links();
  progress.IsVip = {};
  progress.AdUnlockLevel = {};
  progress.ShowInterstitial = {};
  GameUI::ScreenLinks& screens = GameUI::Links();
  screens.ShowBannerAds = {};
  screens.HideBannerAds = {};
  screens.ShowNative = {};
  screens.HideNative = {};
  screens.IsVideoReady = {};
  screens.ShowVideoAds = {};
  screens.ShowInterAds = {};
  screens.AdAddScore = {};
  screens.NoPayAdsTime = {};
  screens.AdRewardDialog = {};
  screens.UnlockLevelsDialog = {};
}

}  // namespace GameClient
