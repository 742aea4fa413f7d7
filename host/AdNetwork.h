#pragma once
// The desktop's ad network: what a phone's ad SDK draws over an app, drawn by the host over the game
// on a root canvas of its own ("DesktopAds", surviving scene loads, above every screen of the game and
// below the host's own sheets). Its creatives are house promotions of the game's own features (the
// "ads" atlas of the art pipeline) with texts from the game's tables (keys DesktopHost_Ad*).
//
//   banner        a strip along the bottom edge of the window. While it shows, the platform's safe
//                 area ends above it (UI::ScreenFit), so the interface and the play field (the
//                 launcher, the pots) are laid out above the strip, never under it.
//   interstitial  the whole window; its close button appears after kInterstitialCloseDelay seconds.
//   video         the whole window with a visible countdown of kVideoSeconds and a progress bar; its
//                 close button asks "Leave without the reward?" until the countdown has run out, after
//                 which it closes with the reward. The finish answer is {"Status": true} only then.
//   native, float drawn into the rectangle of the rectangle text ("left|top|width|height", fractions of
//                 the window from its top-left).
//
// A full-window ad pauses the game: time stands still (time scale 0) and what the game was playing is
// paused, while the ad plays its own sound; both come back when it closes. The back key belongs to the
// ad while it shows: the video's asks to leave (and a second press keeps watching), the interstitial's
// closes it once it can be closed.
//
// Readiness of the full-window ads follows the fill model: a load starts when the networks are
// started (initAds) and again whenever a full-window ad closes; it takes AdFill::loadSeconds of real
// time and fills with the chance AdFill::fillRate (a load that does not fill tries again). Banners,
// native and floating ads come from the house's own creatives and always show.
//
// Everything draws into the headless frame too, so tests tap these buttons like a player.

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/canvas/Graphic.h"
#include "engine/canvas/Text.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
class AudioSource;
class Engine;
class GameObject;
}  // namespace engine

namespace host {

struct AdFill {
  // The chance that one load of a full-window ad fills, 0..1.
  double fillRate = 1.0;
  // Real seconds one load takes.
  double loadSeconds = 2.0;
};

// The readiness of one kind of full-window ad.
class AdInventory {
 public:
  // A load starts at now (replacing one under way).
  void StartLoading(double now);
  // Runs the loads due by now; true when an ad is loaded.
  bool Ready(double now, const AdFill& fill, std::minstd_rand& random);
  // The loaded ad is shown: none is loaded, and nothing loads until StartLoading.
  void Consume();
  bool loading() const { return loading_; }

 private:
  bool started_ = false;
  bool loading_ = false;
  bool loaded_ = false;
  double loadStart_ = 0;
};

// A rectangle text "left|top|width|height" as fractions of the window; nullopt when it is not four
// finite numbers or its rectangle is empty. The rectangle is clipped to the window.
std::optional<engine::Rect> ParseAdRectangle(std::string_view text);

class AdNetwork : public engine::Component {
 public:
  // Above the game's letterbox edges (7000), below the host's sheets (HostOverlay, 9000).
  static constexpr int kSortingOrder = 8000;
  static constexpr float kInterstitialCloseDelay = 3.0f;
  static constexpr float kVideoSeconds = 15.0f;
  // Seconds each creative of the banner stays before the next one.
  static constexpr float kBannerRotateSeconds = 20.0f;
  // The clip the full-window ads play, looped.
  static constexpr const char* kAdClip = "Audio/ad_jingle";

  enum class FullWindow { None, Interstitial, Video };
  // The host's answer to one callback id of the game.
  using Answer = std::function<void(const std::string& content)>;

  // The network of this engine (made on first use).
  static AdNetwork* Ensure(engine::Engine& engine);
  // The live network, or nullptr.
  static AdNetwork* Live() { return live_; }
  // Pixels of the banner strip for a window of this size.
  static float BannerHeight(engine::Vec2 screen);

  void SetFill(AdFill fill) { fill_ = fill; }
  const AdFill& fill() const { return fill_; }

  // Starts the loads of the full-window ads (once; later calls do nothing).
  void InitAds();
  bool IsVideoReady();
  bool IsInterstitialReady();
  // Shows the ad and returns true; the start answer comes at once, the finish answer when it closes.
  // False, and nothing shown, when none is loaded or a full-window ad is up already.
  bool ShowVideo(Answer start, Answer finish);
  bool ShowInterstitial(Answer start, Answer finish);

  void ShowBanner();
  void HideBanner();
  bool bannerShown() const;
  // False (and nothing shown) for a rectangle text that cannot be used.
  bool ShowNative(std::string_view rectangle);
  void HideNative();
  bool nativeShown() const;
  bool ShowFloat(std::string_view rectangle);
  void HideFloat();
  bool floatShown() const;

  // What a player sees and taps.
  FullWindow fullWindow() const { return fullWindow_; }
  // The interstitial's close button is there (its countdown ran out).
  bool canClose() const;
  // Seconds of the video still to watch.
  float videoSecondsLeft() const { return fullWindow_ == FullWindow::Video ? kVideoSeconds - watched_ : 0; }
  bool leaveQuestionShown() const;
  engine::GameObject* closeButton() const;
  engine::GameObject* leaveButton() const { return leave_.get(); }
  engine::GameObject* keepWatchingButton() const { return keepWatching_.get(); }
  engine::GameObject* bannerObject() const { return banner_.get(); }
  engine::GameObject* nativeObject() const { return native_.get(); }
  engine::GameObject* floatObject() const { return float_.get(); }
  // The video's countdown text ("Reward in 12 s", then "Reward earned!"), and its progress 0..1.
  std::string countdownText() const;
  float progress() const;
  // The full-window ads' creative shown last (0.. count-1) and the number of creatives.
  int creative() const { return creative_; }
  static int CreativeCount();

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  enum class Placed { Banner, Native, Float };

  void Build();
  void EnsureSprites();
  // The full-window ads' creative, and the one of a placed ad.
  void ApplyCreative(int creative);
  void ApplyPlacedCreative(Placed placed, int creative);
  void LayOutBanner();
  double Now() const;
  void BeginFullWindow(FullWindow kind, Answer finish);
  void EndFullWindow(bool rewarded);
  void TapClose();
  void ShowLeaveQuestion(bool shown);
  void ListenToBackKey(bool on);
  void PauseGame(bool paused);
  void UpdateVideo(float dt);
  void UpdateInterstitial(float dt);
  void AnimateStage(float dt);

  static AdNetwork* live_;

  AdFill fill_;
  std::minstd_rand random_{0xAD5u};
  AdInventory video_;
  AdInventory interstitial_;
  bool initialised_ = false;

  FullWindow fullWindow_ = FullWindow::None;
  Answer finish_;
  float shownFor_ = 0;
  float watched_ = 0;
  float stageTime_ = 0;
  int creative_ = -1;
  int bannerCreative_ = -1;
  int nativeCreative_ = 0;
  int floatCreative_ = -1;
  float bannerShownFor_ = 0;
  float lastBannerHeight_ = -1;

  // Paused for the ad: the time scale and the sources that were playing.
  float savedTimeScale_ = 1;
  std::vector<engine::Ref<engine::AudioSource>> pausedSources_;
  engine::Ref<engine::AudioSource> jingle_;
  int backDown_ = 0;
  int backUp_ = 0;

  engine::Ref<engine::GameObject> banner_;
  engine::Ref<engine::Image> bannerIcon_;
  engine::Ref<engine::Text> bannerText_;
  engine::Ref<engine::Text> bannerBadge_;

  engine::Ref<engine::GameObject> native_;
  engine::Ref<engine::Image> nativeIcon_;
  engine::Ref<engine::Text> nativeText_;
  engine::Ref<engine::Text> nativeBadge_;
  engine::Ref<engine::GameObject> float_;
  engine::Ref<engine::Image> floatIcon_;
  engine::Ref<engine::Text> floatBadge_;

  engine::Ref<engine::GameObject> full_;
  engine::Ref<engine::Image> fullBack_;
  engine::Ref<engine::Image> poster_;
  std::vector<engine::Ref<engine::GameObject>> floaters_;
  engine::Ref<engine::Text> headline_;
  engine::Ref<engine::Text> subline_;
  engine::Ref<engine::Text> fullBadge_;
  engine::Ref<engine::GameObject> close_;
  engine::Ref<engine::GameObject> closeWait_;
  engine::Ref<engine::Text> closeWaitText_;
  engine::Ref<engine::GameObject> videoBar_;
  engine::Ref<engine::Text> countdown_;
  engine::Ref<engine::RectTransform> progressFill_;
  engine::Ref<engine::GameObject> question_;
  engine::Ref<engine::Text> questionTitle_;
  engine::Ref<engine::GameObject> leave_;
  engine::Ref<engine::Text> leaveLabel_;
  engine::Ref<engine::GameObject> keepWatching_;
  engine::Ref<engine::Text> keepWatchingLabel_;
};

}  // namespace host
