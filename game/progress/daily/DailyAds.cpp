#include "game/progress/daily/DailyAds.h"

#include "game/client/Client.h"
#include "game/client/json/Json.h"
#include "game/progress/GameModule.h"
#include "game/services/native/NativeModule.h"

namespace GameClient::DailyAds {

namespace {

NativeModule* Native() { return Client::Ins ? Client::Ins->Native : nullptr; }

}  // namespace

bool IsVideoReady() {
  NativeModule* native = Native();
  return native && native->IsVideoAdsReady("");
}

void ShowVideoAds(std::function<void()> onWatched, std::function<void()> onNotWatched) {
  NativeModule* native = Native();
  if (!native) {
    if (onNotWatched) onNotWatched();
    return;
  }
  native->ShowVideoAds("default", {},
                       [onWatched = std::move(onWatched),
                        onNotWatched = std::move(onNotWatched)](const ZynPlugin::Data::Json::JObjectPtr& answer) {
                         const bool watched = answer && (*answer)["Status"]->OptBool(false);
                         if (watched && onWatched) onWatched();
                         if (!watched && onNotWatched) onNotWatched();
                       });
}

void ShowBannerAds() {
  NativeModule* native = Native();
  if (native && !GameModule::Links().Vip()) native->ShowBannerAds("default");
}

void HideBannerAds() {
  if (NativeModule* native = Native()) native->HideBannerAds();
}

}  // namespace GameClient::DailyAds
