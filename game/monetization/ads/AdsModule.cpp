/*
 * Passes the game's ad requests to the native host and turns watched videos into rewards. The
 * three reward paths (shop gems, level unlock, reward dialog) run through ShowVideoAds, which
 * calls their continuation only after an earned finish answer, so counters, cool-down and gems
 * change there and not when the video starts. Host calls go through Native and are dropped when
 * there is no client or host. Init restores the saved fields before the first banner is asked for,
 * ToJsonValue writes the same four back, and OnUpdate runs the cool-down out.
 */
#include "game/monetization/ads/AdsModule.h"

#include <charconv>
#include <cmath>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/Renderer.h"
#include "game/client/Client.h"
#include "game/client/ClientEngine.h"
#include "game/client/SaveEntry.h"
#include "game/progress/GameModule.h"
#include "game/progress/InitScript.h"

namespace GameClient {

using namespace ZynPlugin::Data::Json;

namespace {

// The rewarded video's and the banner's placement.
constexpr const char* kDefaultPlacement = "default";

// to_chars ignores the locale, so the decimal separator is a point everywhere. Negative zero is
// folded into "0".
std::string FloatText(float value) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc()) return "0";
  std::string text(buffer, end);
  return text == "-0" ? "0" : text;
}

// The finish answer says the reward was earned.
bool Earned(const JObjectPtr& answer) {
  // The type is checked before the value, so a number 1 or the string "true" does not count as
  // earned.
  if (!answer) return false;
  JTokenPtr status = (*answer)["Status"];
  return status->Type() == JType::Bool && status->AsBool();
}

}  // namespace

NativeModule* AdsModule::Native() { return Client::Ins ? Client::Ins->Native : nullptr; }

double AdsModule::WallSeconds() { return ClientEngine::Clock().LocalSeconds(); }

std::int64_t AdsModule::EndOfTodayWallSecond() {
  const auto now = static_cast<std::int64_t>(std::floor(WallSeconds()));
  // The double remainder keeps the offset into the day within 0 to 86399 for times before 1970 as
  // well. For now = 90000 the offset is 3600, dayStart is 86400 and the result is 172799.
  const std::int64_t dayStart = now - ((now % 86400) + 86400) % 86400;
  return dayStart + 86400 - 1;
}

void AdsModule::CreditGems(int gems) {
  // PurchaseSucceded takes no amount, so the slot has to be filled before the call.
  InitScript::waitedPurchaseGems = gems;
  InitScript::PurchaseSucceded();
}

void AdsModule::RequestSave() { Client::EventOnSaveData.Trigger(); }

void AdsModule::Init(const JObjectPtr& json, InitCallback cb) {
  const SaveEntry ads = SaveEntry::Of(json, "Ads");
  IsVip = ads.Bool("IsVip", false);
  WatchTimes = ads.Int("WatchTimes", 0, 0, kMaxStoredCount);
  // The default is also the lower bound: a stored 40 comes back as 100.
  AdUnlockLevel = ads.Int("AdUnlockLevel", kDefaultAdUnlockLevel, kDefaultAdUnlockLevel, kMaxStoredCount);
  EndWatchTime = ads.Long("EndWatchTime", 0, 0);
  RewardGems = kRewardGems;
  AddScore = kAddScore;
  NoPayAdsColdTime = kNoPayAdsColdTime;
  NoPayAdsTime = 0;
  // The host starts its ad networks before the first banner is requested, and IsVip has been read
  // by then because ShowBannerAds tests it.
  if (NativeModule* native = Native()) native->InitAds();
  ShowBannerAds();
  cb();
}

JObjectPtr AdsModule::ToJsonValue() {
  // The keys and types have to match what Init reads. The casts take the plain values out of their
  // Guarded wrappers. NoPayAdsTime is left out, so a restart ends a running cool-down.
  JObjectPtr json = JObject::New();
  json->Add("IsVip", static_cast<bool>(IsVip));
  json->Add("WatchTimes", static_cast<std::int32_t>(WatchTimes));
  json->Add("AdUnlockLevel", static_cast<std::int32_t>(AdUnlockLevel));
  json->Add("EndWatchTime", static_cast<std::int64_t>(EndWatchTime));
  return json;
}

void AdsModule::OnUpdate() {
  if (NoPayAdsTime <= 0) return;
  engine::Engine* engine = ClientEngine::Get();
  const float dt = engine ? engine->time().deltaTime : 0.0f;
  // The clamp absorbs the last frame: 0.01 s left minus a frame of 0.016 s gives 0, not a negative
  // rest. Without an engine dt is 0 and the cool-down stands still.
  NoPayAdsTime = std::max(0.0f, NoPayAdsTime - dt);
}

void AdsModule::SetVip(bool isVip, const Done& /*onDone*/) {
  IsVip = isVip;
  RequestSave();
}

// The comparison is strict: with EndWatchTime 172799, second 172799.0 is still blocked and
// 172799.5 is not. The default 0 blocks nothing on a clock past 1970.
bool AdsModule::IsCanWatchAds() const { return WallSeconds() - static_cast<double>(EndWatchTime.Get()) > 0; }

// 25 gems normally, 50 for VIP players.
int AdsModule::VideoRewardGems() const { return IsVip ? RewardGems * 2 : RewardGems.Get(); }

void AdsModule::ShowBannerAds() {
  if (IsVip) return;
  if (NativeModule* native = Native()) native->ShowBannerAds(kDefaultPlacement);
}

void AdsModule::HideBannerAds() {
  if (NativeModule* native = Native()) native->HideBannerAds();
}

void AdsModule::ShowInterAds(const std::string& placement) {
  if (IsVip) return;
  ShowInter(
      placement, [](const JObjectPtr&) {}, [](const JObjectPtr&) {});
}

void AdsModule::ShowInter(const std::string& placement, Answer start, Answer finish) {
  // Without a host neither callback runs.
  if (NativeModule* native = Native()) native->ShowInterAds(placement, std::move(start), std::move(finish));
}

bool AdsModule::IsVideoReady(const std::string& placement) const {
  NativeModule* native = Native();
  return native && native->IsVideoAdsReady(placement);
}

void AdsModule::ShowVideo(const std::string& placement, Answer start, Answer finish) {
  if (NativeModule* native = Native()) native->ShowVideoAds(placement, std::move(start), std::move(finish));
}

void AdsModule::ShowVideoAds(Done onDone) {
  ShowVideo(
      kDefaultPlacement, [](const JObjectPtr&) {},
      [onDone = std::move(onDone)](const JObjectPtr& answer) {
        // An unearned answer ends here without a word to the caller, so code that needs to know
        // about a skipped video has to use ShowVideo.
        if (Earned(answer) && onDone) onDone();
      });
}

void AdsModule::WatchAdsGetGems(Done onDone) {
  ShowVideoAds([this, onDone = std::move(onDone)] {
    ++WatchTimes;
    // The third video takes WatchTimes from 2 to 3, which resets it to 0 and sets the block, so
    // the next day starts with a full count. The daily block is not tested in this method; the
    // caller has to ask IsCanWatchAds before starting.
    if (WatchTimes >= kShopVideosPerDay) {
      WatchTimes = 0;
      EndWatchTime = EndOfTodayWallSecond();
    }
    CreditGems(VideoRewardGems());
    if (onDone) onDone();
  });
}

void AdsModule::ShowAdUnlockLevel(Done onDone) {
  ShowVideoAds([this, onDone = std::move(onDone)] {
    AdUnlockLevel += kUnlockStep;
    RequestSave();
    if (onDone) onDone();
  });
}

bool AdsModule::BuyToUnlockLevel(int price) {
  GameModule* game = Client::Ins ? Client::Ins->Game : nullptr;
  // Having exactly the price is enough: 180 gems buy at 180. The check comes before any change, so
  // a refusal leaves gems and limit as they were.
  if (!game || game->Gems < price) return false;
  InitScript::SpendGems(price);
  AdUnlockLevel += kUnlockStep;
  RequestSave();
  return true;
}

bool AdsModule::WatchRewardDialogVideo(Done onDone) {
  // True from this method means only that the video was requested. The cool-down is set in the
  // callback, so a video broken off early does not start it and the player may try again at once.
  if (NoPayAdsTime > 0 || !IsVideoReady("")) return false;
  ShowVideoAds([this, onDone = std::move(onDone)] {
    NoPayAdsTime = NoPayAdsColdTime;
    CreditGems(VideoRewardGems());
    if (onDone) onDone();
  });
  return true;
}

std::string AdsModule::RectText(engine::Rect r, engine::Vec2 screen) {
  // Written as a negated comparison so that NaN is caught along with zero and negative sizes,
  // before the divisions.
  if (!(screen.x > 0) || !(screen.y > 0)) return "0|0|0|0";
  const float left = r.x / screen.x;
  const float right = (r.x + r.w) / screen.x;
  // With y counted upwards the top edge is y + h, and 1 - top turns it into a distance from the
  // top. A rectangle at (200, 50) of 400 x 200 on an 800 x 400 screen has top 0.625 and bottom
  // 0.125, giving "0.25|0.375|0.5|0.5".
  const float top = (r.y + r.h) / screen.y;
  const float bottom = r.y / screen.y;
  return FloatText(left) + "|" + FloatText(1 - top) + "|" + FloatText(right - left) + "|" + FloatText(top - bottom);
}

namespace {

// Must be in the same pixels as the rectangles given to ShowNative and ShowFloat, since RectText
// divides one by the other.
engine::Vec2 ScreenSize() {
  engine::Engine* engine = ClientEngine::Get();
  auto* renderer = engine ? engine->GetSystem<engine::Renderer>() : nullptr;
  if (!renderer) return {};
  return {static_cast<float>(renderer->width()), static_cast<float>(renderer->height())};
}

}  // namespace

void AdsModule::ShowNative(const std::optional<engine::Rect>& screenRect, const std::string& placement) {
  if (!screenRect) {
    engine::Log::Error("[AdModule]:ShowNative Rect is NULL");
    return;
  }
  if (NativeModule* native = Native()) native->ShowNativeAds(placement, RectText(*screenRect, ScreenSize()));
}

void AdsModule::HideNative() {
  if (NativeModule* native = Native()) native->HideNativeAds();
}

void AdsModule::ShowFloat(const std::optional<engine::Rect>& screenRect, const std::string& placement) {
  if (!screenRect) {
    engine::Log::Error("[AdModule]:ShowFloat Rect is NULL");
    return;
  }
  if (NativeModule* native = Native()) native->ShowFloatAds(placement, RectText(*screenRect, ScreenSize()));
}

void AdsModule::HideFloat() {
  if (NativeModule* native = Native()) native->HideFloatAds();
}

}  // namespace GameClient
