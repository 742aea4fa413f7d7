#include "game/progress/daily/DailyAds.h"

#include "game/client/Client.h"
#include "game/client/json/Json.h"
#include "game/monetization/ads/AdsModule.h"

namespace GameClient::DailyAds {

namespace {

using ZynPlugin::Data::Json::JObjectPtr;

AdsModule* Ads() { return Client::Ins ? Client::Ins->Ads : nullptr; }

// The ads module's own rule for a paid video: the finish answer's "Status" is the boolean true.
bool Watched(const JObjectPtr& answer) {
  if (!answer) return false;
  const ZynPlugin::Data::Json::JTokenPtr status = (*answer)["Status"];
  return status->Type() == ZynPlugin::Data::Json::JType::Bool && status->AsBool();
}

}  // namespace

bool IsVideoReady() {
  AdsModule* ads = Ads();
  return ads && ads->IsVideoReady("");
}

void ShowVideoAds(std::function<void()> onWatched, std::function<void()> onNotWatched) {
  AdsModule* ads = Ads();
  if (!ads) {
    if (onNotWatched) onNotWatched();
    return;
  }
  if (!onNotWatched) {
    ads->ShowVideoAds(std::move(onWatched));
    return;
  }
  // The raw answer, so that a video that did not pay still frees the screen's button.
  ads->ShowVideo(
      "default", [](const JObjectPtr&) {},
      [onWatched = std::move(onWatched), onNotWatched = std::move(onNotWatched)](const JObjectPtr& answer) {
        if (Watched(answer)) {
          if (onWatched) onWatched();
        } else {
          onNotWatched();
        }
      });
}

void ShowBannerAds() {
  if (AdsModule* ads = Ads()) ads->ShowBannerAds();
}

void HideBannerAds() {
  if (AdsModule* ads = Ads()) ads->HideBannerAds();
}

}  // namespace GameClient::DailyAds
