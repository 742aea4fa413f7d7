#pragma once
// The advertising module (slot "Ads"): the game's one door to banners, interstitials, rewarded videos,
// native and floating ads, all asked of the native host (NativeModule). It owns the remove-ads flag,
// the daily limit of the shop's gem videos, the cool-down of the reward dialog and the ad-unlock limit
// of the map.
//
//   Client::Ins->Ads->ShowVideoAds([] { /* the player watched it to the end: pay the reward */ });
//   Client::Ins->Ads->ShowInterAds("pause");   // dropped for VIP players
//
// Callers of a rewarded video ask IsVideoReady("") first and show the "Video_ad_is_not_ready" tip when
// it is not. A reward is paid only when the host's finish answer says {"Status": true}; any other
// answer (false, missing, not an object) pays nothing and says nothing. The host answers each callback
// id at most once, so one video never pays twice.
//
// Saved under "Ads": {"IsVip": bool, "WatchTimes": int, "AdUnlockLevel": int, "EndWatchTime": long};
// missing members take their defaults, and a bad member is logged and takes its default without
// costing the others (SaveEntry). RewardGems, AddScore and the cool-down start afresh at every start.
//
// Wall-clock seconds here (EndWatchTime) are the local date and time counted from 1970-01-01 00:00:00
// as if that were local time: the client clock's LocalSeconds, not the client timestamps of the other
// modules.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/core/Math.h"
#include "game/client/BaseModule.h"
#include "game/client/Guarded.h"
#include "game/services/native/NativeModule.h"

namespace GameClient {

class AdsModule final : public BaseModule {
 public:
  using Done = std::function<void()>;
  using Answer = NativeModule::Callback;

  static constexpr int kDefaultAdUnlockLevel = 100;
  static constexpr int kUnlockStep = 10;
  static constexpr int kUnlockPrice = 180;
  static constexpr int kRewardGems = 25;
  static constexpr int kAddScore = 1200;
  static constexpr float kNoPayAdsColdTime = 120.0f;
  // The third shop video of a day blocks the shop's videos until the day ends.
  static constexpr int kShopVideosPerDay = 3;
  // Stored counters never go beyond this (a stored value past it is clamped and logged).
  static constexpr int kMaxStoredCount = 1000000;

  // Registers the module in the Ads slot for the clients created from now on, fills the progress and
  // screen links with it and registers its dialogs with the screens. Call once before the boot.
  static void Install();
  // Empties what Install filled in (tests).
  static void Uninstall();

  // Reads "Ads", sets RewardGems and AddScore, asks the host to start its ad networks ("initAds"),
  // shows the banner (not for VIP players), and finishes at once.
  void Init(const ZynPlugin::Data::Json::JObjectPtr& json, InitCallback cb) override;
  std::string ToJsonKey() const override { return "Ads"; }
  ZynPlugin::Data::Json::JObjectPtr ToJsonValue() override;
  // Every frame once the client is initialised: the reward dialog's cool-down runs down by the frame's
  // game time (so it stands still while a full-window ad pauses the game), never below 0.
  void OnUpdate() override;

  // Remove-ads bought or restored (the purchases' hook): stores the flag and asks for a save. A banner
  // already shown stays until it is next hidden. onDone is not called.
  void SetVip(bool isVip, const Done& onDone = {});
  // The current wall-clock second is past EndWatchTime.
  bool IsCanWatchAds() const;
  // Gems a rewarded video pays: RewardGems, twice as many for VIP players.
  int VideoRewardGems() const;

  // Banner "default", unless VIP / hidden.
  void ShowBannerAds();
  void HideBannerAds();
  // An interstitial, unless VIP; the host's answers are not used.
  void ShowInterAds(const std::string& placement);
  // An interstitial with the caller's callbacks, for VIP players too.
  void ShowInter(const std::string& placement, Answer start, Answer finish);
  bool IsVideoReady(const std::string& placement) const;
  // A rewarded video with the caller's callbacks (the raw host answers).
  void ShowVideo(const std::string& placement, Answer start, Answer finish);
  // A rewarded video "default": onDone runs when, and only when, it was watched to the end.
  void ShowVideoAds(Done onDone);
  // The currency shop's video row: a rewarded video whose end counts toward three a day (the third
  // blocks the row until 23:59:59 of today has passed; a count below three carries over to the next
  // day), credits VideoRewardGems through InitScript's hand-over slot, then calls onDone.
  void WatchAdsGetGems(Done onDone);
  // A rewarded video that unlocks ten more levels when watched (AdUnlockLevel += 10, a save), then
  // onDone when given.
  void ShowAdUnlockLevel(Done onDone = {});
  // Fewer gems than price: nothing. Otherwise the gems are spent, AdUnlockLevel += 10 and a save is
  // asked for. True when it unlocked.
  bool BuyToUnlockLevel(int price);
  // The reward dialog's video: refused (false) while the cool-down runs or no video is ready. When the
  // video was watched: the cool-down starts (NoPayAdsColdTime), VideoRewardGems are credited, then
  // onDone. A reward that arrives after the dialog closed is still paid.
  bool WatchRewardDialogVideo(Done onDone);

  // A native ad over a screen rectangle (pixels, origin bottom-left): host "showNativeAds" with the
  // placement and the rectangle text. Without a rectangle: the error "[AdModule]:ShowNative Rect is
  // NULL" and no host call. No VIP check.
  void ShowNative(const std::optional<engine::Rect>& screenRect, const std::string& placement);
  void HideNative();
  // The same for a floating ad ("showFloatAds"; "[AdModule]:ShowFloat Rect is NULL").
  void ShowFloat(const std::optional<engine::Rect>& screenRect, const std::string& placement);
  void HideFloat();

  // "left|top|width|height" of a screen rectangle (pixels, origin bottom-left) as fractions of the
  // screen: left x, distance of its top from the top edge, width, height; each as the shortest text
  // that reads back as the same 32-bit float ("0", "0.25", "1"). A screen of no size gives "0|0|0|0".
  static std::string RectText(engine::Rect screenRect, engine::Vec2 screenSize);

  Guarded<bool> IsVip = false;
  float NoPayAdsColdTime = kNoPayAdsColdTime;
  float NoPayAdsTime = 0;
  Guarded<std::int32_t> WatchTimes = 0;
  Guarded<std::int32_t> AdUnlockLevel = kDefaultAdUnlockLevel;
  Guarded<std::int32_t> RewardGems = kRewardGems;
  Guarded<std::int32_t> AddScore = kAddScore;
  Guarded<std::int64_t> EndWatchTime = 0;

 private:
  static NativeModule* Native();
  // The wall-clock second now, and the one of 23:59:59 today.
  static double WallSeconds();
  static std::int64_t EndOfTodayWallSecond();
  // Credits gems through InitScript's hand-over slot.
  static void CreditGems(int gems);
  static void RequestSave();
};

}  // namespace GameClient
