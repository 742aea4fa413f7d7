#pragma once
// What the map and level screens need from subsystems that land later: the Show entry points of their
// screens (shops, ads dialogs, sign-in, lucky wheel, settings, pause), their queries, the ads calls, the
// sound players and the play session's score. Each subsystem fills its members when it is installed.
//
// Unset members read as: the screen's button is hidden and its entry point does nothing (buttons that
// always show, like the start dialog's play without lives, the lives button and a level point past the
// free levels, tell why with a tip instead: OpenOrTell); no banner, native ad or video is ready; no
// ad-pause countdown; no sound; a score of 0.

#include <functional>
#include <string>

#include "engine/core/Math.h"

namespace GameClient {
class GameModule;
class NotifyMark;
}  // namespace GameClient

namespace GameUI {

struct ScreenLinks {
  // Screens of later work.
  std::function<void()> MenuSettings;
  std::function<void()> MenuPause;
  std::function<void()> AdblockDialog;
  std::function<void()> DailySignDialog;
  std::function<void()> LuckyTurnDialog;
  std::function<void()> UnlockLevelsDialog;
  std::function<void()> MenuLifeShop;
  std::function<void()> MenuCurrencyShop;
  std::function<void()> AdRewardDialog;
  // Whether a shop is open now (the top bar does not open it twice).
  std::function<bool()> IsLifeShopOpen;
  std::function<bool()> IsGemShopOpen;

  // Sign-in and lucky wheel: today's reward not yet taken, and the red-dot marks.
  std::function<bool()> SignRewardWaiting;
  std::function<GameClient::NotifyMark*()> SignNotifyMark;
  std::function<GameClient::NotifyMark*()> TurnNotifyMark;

  // Ads.
  std::function<void()> ShowBannerAds;
  std::function<void()> HideBannerAds;
  // A native ad placed in a screen rectangle (pixels, origin bottom-left), with its placement name.
  std::function<void(engine::Rect screenRect, const std::string& placement)> ShowNative;
  std::function<void()> HideNative;
  std::function<bool()> IsVideoReady;
  // Plays a rewarded video; onWatched runs only when it was watched to the end.
  std::function<void(std::function<void()> onWatched)> ShowVideoAds;
  // An interstitial ad for a placement ("pause", "complete").
  std::function<void(const std::string& placement)> ShowInterAds;
  // Points of the ad bonus on the complete screen (remote-configured); 0 when unset.
  std::function<int()> AdAddScore;
  // The platform's share sheet: text, second text, link.
  std::function<void(const std::string& text, const std::string& text2, const std::string& url)> Share;
  // Seconds left of the ad pause bought or rewarded; 0 when none.
  std::function<float()> NoPayAdsTime;

  // Sound: a clip by its resource name ("Audio/Audio_BtnClick", "scoreEff_1", "swish_1"), the two
  // music loops.
  std::function<void(const std::string& clip)> PlayEffect;
  std::function<void()> PlayMenuMusic;
  std::function<void()> PlayGameMusic;

  // The play session's score (the session controller's Score).
  std::function<int()> SessionScore;
};

ScreenLinks& Links();

// The current client's progress module, or nullptr.
GameClient::GameModule* Progress();
// Calls the entry point when it is set; true when it was.
bool Open(const std::function<void()>& entryPoint);
// Open, or, while the screen does not exist yet, the toast tip saying why nothing opens; true when it
// opened.
bool OpenOrTell(const std::function<void()>& entryPoint, const std::string& tip);
void PlayEffect(const std::string& clip);

}  // namespace GameUI
