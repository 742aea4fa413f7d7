#pragma once
// The advertising the sign-in and the lucky wheel use, through the ads module (AdsModule): whether a
// rewarded video is ready, the video itself (paying only when watched to the end) and the banner shown
// while their dialogs are open. Without a client or an ads module nothing is ready and nothing shows.

#include <functional>

namespace GameClient::DailyAds {

// A rewarded video is ready (asked with an empty placement). False without a client.
bool IsVideoReady();
// Plays the rewarded video "default"; onWatched runs when, and only when, the host says it was watched
// to the end (its finish answer has "Status" true). Any other finish answer pays nothing and says
// nothing to the player; onNotWatched (when given) hears of it, so a screen can take the next press.
void ShowVideoAds(std::function<void()> onWatched, std::function<void()> onNotWatched = {});
// The banner "default" (not for players who removed the ads), and its hiding.
void ShowBannerAds();
void HideBannerAds();

}  // namespace GameClient::DailyAds
