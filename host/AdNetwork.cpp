/*
 * Plays the part of an ad network with house promotions drawn on a canvas of its own. AdInventory
 * simulates loading for the video and the interstitial, which share one full-window page.
 * BeginFullWindow freezes the game's time and sound and takes the back key, Update drives the
 * page, and EndFullWindow undoes this and answers the caller. Banner, native and float ads are
 * separate objects that leave the game running. InitAds has to start the loads before a
 * full-window ad can show, and Awake builds the objects that the show methods switch on.
 */
#include "host/AdNetwork.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <utility>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "engine/canvas/Canvas.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Selectable.h"
#include "engine/canvas/UISystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Platform.h"
#include "game/client/LocalizedUtil.h"
#include "game/ui/ScreenFit.h"

namespace host {
namespace {

using engine::Color;
using engine::GameObject;
using engine::Vec2;

// A house promotion: its pictures, its two texts and the colour behind its poster.
struct Creative {
  const char* poster;
  const char* icon;
  // Localization key; the English text after it stands in when there is no translation.
  const char* headlineKey;
  const char* headline;
  const char* sublineKey;
  const char* subline;
  std::uint32_t background;
};

// The order is the order of rotation: each show moves one entry on and wraps at the end. The first
// entry also supplies the pictures Build starts with, and its poster tells EnsureSprites whether
// the atlas is loaded.
constexpr Creative kCreatives[] = {
    {"ad_poster_pets", "ad_icon_pets", "DesktopHost_AdPets", "Rescue every pet in 300 levels!", "DesktopHost_AdPetsSub",
     "Pop the bubbles and free the pets.", 0x2F8FE0},
    {"ad_poster_wheel", "ad_icon_wheel", "DesktopHost_AdWheel", "Spin the lucky wheel every day!",
     "DesktopHost_AdWheelSub", "Win gems and lives for free.", 0x8E3CB8},
    {"ad_poster_boosts", "ad_icon_boosts", "DesktopHost_AdBoosts", "Rainbow balls match any colour!",
     "DesktopHost_AdBoostsSub", "Pick a boost before each level.", 0xE8781A},
    {"ad_poster_gift", "ad_icon_gift", "DesktopHost_AdGift", "Collect your daily bonus!", "DesktopHost_AdGiftSub",
     "Seven days of gifts in a row.", 0x23A43A},
    {"ad_poster_noads", "ad_icon_noads", "DesktopHost_AdNoAds", "Play without ads!", "DesktopHost_AdNoAdsSub",
     "Remove ads for good and double your video rewards.", 0x1C3350},
};
constexpr int kCreativeCount = static_cast<int>(std::size(kCreatives));

// Banners: 50 units high on a phone 320 units wide, at most an eighth of the window.
constexpr float kBannerShare = 50.0f / 320.0f;
constexpr float kBannerMaxShare = 0.125f;
constexpr int kFloaters = 6;
constexpr const char* kFloaterSprites[kFloaters] = {"ball_blue",  "ball_red",    "ball_yellow",
                                                    "ball_green", "ball_violet", "ball_orange"};

// An empty result and the key itself both count as a missing translation.
std::string Localized(const char* key, const char* english) {
  std::string text = ZynPlugin::Localization::LocalizedUtil::t(key);
  return text.empty() || text == key ? english : text;
}

// Where the two anchors differ, the size is added to the span between them, so a negative size is
// a margin: -230 makes a stretched label 230 units narrower than its parent.
GameObject* Node(engine::Engine& engine, const char* name, GameObject* parent, Vec2 anchorMin, Vec2 anchorMax,
                 Vec2 pivot, Vec2 position, Vec2 size) {
  GameObject* object = engine::CreateUIObject(engine, name, parent);
  auto* rect = object->GetComponent<engine::RectTransform>();
  rect->anchorMin = anchorMin;
  rect->anchorMax = anchorMax;
  rect->pivot = pivot;
  rect->SetAnchoredPosition(position);
  rect->sizeDelta = size;
  return object;
}

GameObject* Centered(engine::Engine& engine, const char* name, GameObject* parent, Vec2 position, Vec2 size) {
  return Node(engine, name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size);
}

GameObject* Filled(engine::Engine& engine, const char* name, GameObject* parent) {
  GameObject* object = engine::CreateUIObject(engine, name, parent);
  object->GetComponent<engine::RectTransform>()->Stretch();
  return object;
}

// Touches are off unless asked for, so decorations do not take taps.
engine::Image* Paint(GameObject* object, Color color, bool takesTouches = false) {
  auto* image = object->AddComponent<engine::Image>();
  image->color = color;
  image->raycastTarget = takesTouches;
  return image;
}

// The image is added even when the sprite is missing, so a later creative can still set its
// picture.
engine::Image* Picture(GameObject* object, engine::Renderer* renderer, const char* sprite, bool sliced = false) {
  auto* image = object->AddComponent<engine::Image>();
  image->raycastTarget = false;
  image->preserveAspect = !sliced;
  if (sliced) image->type = engine::Image::Type::Sliced;
  if (renderer && renderer->HasSprite(sprite)) image->sprite = renderer->GetSprite(sprite);
  return image;
}

// The text may shrink to half the given size to fit its box, which leaves room for longer
// translations.
engine::Text* Label(GameObject* object, float fontSize, Color color, bool bold,
                    engine::TextAnchor alignment = engine::TextAnchor::MiddleCenter, float outline = 0,
                    Color outlineColor = Color::Black()) {
  auto* text = object->AddComponent<engine::Text>();
  text->fontSize = fontSize;
  text->maxSize = fontSize;
  text->minSize = fontSize / 2;
  text->bestFit = true;
  text->alignment = alignment;
  text->color = color;
  text->bold = bold;
  text->outline = outline;
  text->outlineColor = outlineColor;
  text->raycastTarget = false;
  return text;
}

// The small "Ad" tag every ad carries.
engine::Text* Badge(engine::Engine& engine, GameObject* parent, Vec2 anchor, Vec2 position, Vec2 size) {
  // The anchor serves as the pivot too, so a badge in corner {1, 1} has its own top-right corner
  // there and the position moves it inward.
  GameObject* badge = Node(engine, "AdBadge", parent, anchor, anchor, anchor, position, size);
  Paint(badge, Color::Hex(0xFFCC2E, 0.95f));
  GameObject* label = Filled(engine, "Label", badge);
  // Returned without text; the creative functions fill in the localized tag.
  return Label(label, size.y * 0.7f, Color::Hex(0x3A2A00), true);
}

engine::Button* Clickable(GameObject* object) { return object->AddComponent<engine::Button>(); }

// The whole text apart from outer spaces must be one finite number: " 0.5 " gives 0.5, while
// "0.5x" and an empty text give nothing.
std::optional<float> Number(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  float value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars also accepts "inf" and "nan", which would upset the rectangle arithmetic, so
  // finiteness is tested as well.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

AdNetwork* AdNetwork::live_ = nullptr;

// Drops an ad that was already loaded and starts the wait afresh.
void AdInventory::StartLoading(double now) {
  started_ = true;
  loading_ = true;
  loaded_ = false;
  loadStart_ = now;
}

// Loading needs no timer: each question works through the attempts that have fallen due since the
// last one. With 3 seconds per load, a first question after 10 seconds covers the attempts ending
// at 3, 6 and 9, stopping at the first that fills.
bool AdInventory::Ready(double now, const AdFill& fill, std::minstd_rand& random) {
  // Before the first load and after Consume this answers with the stored state, without drawing a
  // random number.
  if (!started_ || loaded_ || !loading_) return loaded_;
  const double step = std::max(0.0, fill.loadSeconds);
  // Each finished load fills or not; one that does not tries again from where it ended.
  while (loading_ && now - loadStart_ >= step) {
    bool filled = fill.fillRate >= 1.0;
    if (!filled && fill.fillRate > 0.0) {
      filled = std::uniform_real_distribution<double>(0.0, 1.0)(random) < fill.fillRate;
    }
    if (filled) {
      loaded_ = true;
      loading_ = false;
    } else {
      loadStart_ += step;
      // A zero step would not move loadStart_ and could keep the loop running, and a zero rate
      // makes further attempts pointless, so one attempt per question is enough.
      if (step <= 0 || fill.fillRate <= 0.0) {
        // Nothing can fill: wait for the next load from now on.
        loadStart_ = now;
        break;
      }
    }
  }
  return loaded_;
}

// Neither loaded nor loading from here on, so Ready answers false until StartLoading is called
// again.
void AdInventory::Consume() {
  loaded_ = false;
  loading_ = false;
}

// "0.1|0.8|0.5|0.5" reaches below the window: the bottom edge 1.3 is cut to 1, which leaves left
// 0.1, top 0.8, width 0.5 and height 0.2. A wrong number of fields, a bad number or an empty
// remainder gives nothing.
std::optional<engine::Rect> ParseAdRectangle(std::string_view text) {
  float parts[4];
  for (int i = 0; i < 4; ++i) {
    const std::size_t bar = text.find('|');
    const bool last = i == 3;
    // The first three fields must be followed by a bar and the fourth must not, so exactly four
    // fields pass.
    if (last != (bar == std::string_view::npos)) return std::nullopt;
    std::optional<float> value = Number(last ? text : text.substr(0, bar));
    if (!value) return std::nullopt;
    parts[i] = *value;
    if (!last) text.remove_prefix(bar + 1);
  }
  // Left and top, width and height, as fractions of the window from its top-left.
  const float left = std::clamp(parts[0], 0.0f, 1.0f);
  const float top = std::clamp(parts[1], 0.0f, 1.0f);
  // Added to the unclamped left edge, so the part outside the window is cut off instead of pushed
  // in: left -0.1 with width 0.3 covers 0 to 0.2.
  const float right = std::clamp(parts[0] + parts[2], 0.0f, 1.0f);
  const float bottom = std::clamp(parts[1] + parts[3], 0.0f, 1.0f);
  if (right <= left || bottom <= top) return std::nullopt;
  return engine::Rect{left, top, right - left, bottom - top};
}

int AdNetwork::CreativeCount() { return kCreativeCount; }

// In window pixels. A 1080 by 1920 window gives min(168.75, 240), rounded to 169; a 1920 by 1080
// one gives min(300, 135), so the cap of an eighth applies.
float AdNetwork::BannerHeight(Vec2 screen) {
  if (screen.x <= 0 || screen.y <= 0) return 0;
  return std::round(std::min(screen.x * kBannerShare, screen.y * kBannerMaxShare));
}

// Returns the existing network if there is one. An instance already being destroyed does not
// count, so a fresh one is made beside it.
AdNetwork* AdNetwork::Ensure(engine::Engine& engine) {
  for (AdNetwork* network : engine.FindObjectsOfType<AdNetwork>()) {
    if (!network->gameObject().isDestroying()) return network;
  }
  GameObject* root = engine::CreateUIObject(engine, "DesktopAds", nullptr);
  engine.DontDestroyOnLoad(root);
  auto* canvas = root->AddComponent<engine::Canvas>();
  canvas->sortingOrder = kSortingOrder;
  auto* scaler = root->AddComponent<engine::CanvasScaler>();
  // The fixed sizes in Build are laid out for this resolution.
  scaler->referenceResolution = {1080, 1920};
  scaler->screenMatchMode = engine::CanvasScaler::ScreenMatchMode::Expand;
  // Added after the canvas, which LayOutBanner reads for the window size and scale.
  return root->AddComponent<AdNetwork>();
}

void AdNetwork::Awake() {
  live_ = this;
  // Comes before Build, which looks up its sprites as it creates each picture.
  EnsureSprites();
  Build();
  // While the banner shows, the game's safe area ends above it.
  UI::ScreenFit::PlatformSafeArea = [](Vec2 screen) {
    engine::Rect area{0, 0, screen.x, screen.y};
    // Asks Live() on each call instead of capturing this, so the function holds no pointer to a
    // network that may be gone.
    if (AdNetwork* network = AdNetwork::Live(); network && network->bannerShown()) {
      const float strip = BannerHeight(screen);
      // The rectangle is measured from the bottom: a strip of 169 in a window 1920 high gives y
      // 169 and height 1751.
      area.y += strip;
      area.h -= strip;
    }
    return area;
  };
}

void AdNetwork::OnDestroy() {
  ListenToBackKey(false);
  // When the network goes away during an ad, the game would otherwise stay at time scale 0 with
  // its sounds paused.
  if (fullWindow_ != FullWindow::None) PauseGame(false);
  if (live_ == this) {
    live_ = nullptr;
    // Cleared before the change is announced, so whoever recomputes the area no longer counts the
    // banner.
    UI::ScreenFit::PlatformSafeArea = {};
    UI::ScreenFit::PlatformSafeAreaChanged();
  }
}

// Unscaled, so loads go on while the game's time scale is 0.
double AdNetwork::Now() const { return engine().time().unscaledTime; }

void AdNetwork::EnsureSprites() {
  auto* renderer = engine().GetSystem<engine::Renderer>();
  if (!renderer || renderer->HasSprite(kCreatives[0].poster)) return;
  auto* platform = engine().GetSystem<engine::Platform>();
  if (!platform) return;
  const std::string index = (platform->paths().ResourcesDir() / "art" / "ads.json").string();
  if (!renderer->LoadAtlas(index))
    engine::Log::Warning("[DesktopHost]The ads' pictures are missing; ads show their texts only");
}

// Creates the objects of each ad kind once and leaves them hidden; showing an ad later fills in
// its creative and switches its object on.
void AdNetwork::Build() {
  engine::Engine& e = engine();
  auto* renderer = e.GetSystem<engine::Renderer>();
  GameObject* root = &gameObject();
  // The click handlers capture this reference and test it, so a click after the network is gone
  // does nothing.
  engine::Ref<AdNetwork> self = this;

  // Banner: along the bottom edge, its height set from the window in LayOutBanner.
  GameObject* banner = Node(e, "Banner", root, {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 168});
  Paint(banner, Color::Hex(0xFFF6E8), true);
  Paint(Node(e, "Edge", banner, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 6}), Color::Hex(0xF2A65A));
  GameObject* iconBox = Node(e, "Icon", banner, {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {24, -2}, {140, 140});
  bannerIcon_ = Picture(iconBox, renderer, kCreatives[0].icon);
  GameObject* bannerLabel = Node(e, "Headline", banner, {0, 0}, {1, 1}, {0, 0.5f}, {190, 0}, {-230, -36});
  bannerText_ = Label(bannerLabel, 52, Color::Hex(0x7A4A1E), true, engine::TextAnchor::MiddleLeft);
  bannerBadge_ = Badge(e, banner, {1, 1}, {-10, -14}, {76, 40});
  banner->SetActive(false);
  banner_ = banner;

  // Native: a card filling the rectangle it is given.
  GameObject* native = Node(e, "Native", root, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  Paint(native, Color::Hex(0xFFF6E8, 0.97f), true);
  Paint(Node(e, "Frame", native, {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 6}), Color::Hex(0xF2A65A));
  GameObject* nativeIcon = Node(e, "Icon", native, {0, 0.1f}, {0, 0.9f}, {0, 0.5f}, {18, 0}, {160, 0});
  nativeIcon_ = Picture(nativeIcon, renderer, kCreatives[0].icon);
  GameObject* nativeLabel = Node(e, "Headline", native, {0, 0}, {1, 1}, {0, 0.5f}, {200, 0}, {-240, -30});
  nativeText_ = Label(nativeLabel, 54, Color::Hex(0x7A4A1E), true, engine::TextAnchor::MiddleLeft);
  nativeBadge_ = Badge(e, native, {1, 1}, {-10, -10}, {76, 40});
  native->SetActive(false);
  native_ = native;

  // Float: the creative's icon alone.
  GameObject* floating = Node(e, "Float", root, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  Paint(floating, Color::Hex(0xFFFFFF, 0.0f), true);
  floatIcon_ = Picture(Filled(e, "Icon", floating), renderer, kCreatives[0].icon);
  floatBadge_ = Badge(e, floating, {1, 1}, {0, 0}, {64, 34});
  floating->SetActive(false);
  float_ = floating;

  // The full-window ads share one page: the creative's colour, its poster and texts, the "Ad" tag.
  GameObject* full = Filled(e, "FullWindow", root);
  fullBack_ = Paint(full, Color::Hex(kCreatives[0].background), true);
  GameObject* stage = Centered(e, "Stage", full, {0, 200}, {900, 900});
  poster_ = Picture(Centered(e, "Poster", stage, {0, 0}, {800, 800}), renderer, kCreatives[0].poster);
  for (int i = 0; i < kFloaters; ++i) {
    GameObject* ball = Centered(e, kFloaterSprites[i], stage, {0, 0}, {110, 110});
    Picture(ball, renderer, kFloaterSprites[i]);
    floaters_.push_back(ball);
  }
  headline_ = Label(Centered(e, "Headline", full, {0, -420}, {980, 150}), 80, Color::White(), true,
                    engine::TextAnchor::MiddleCenter, 5, Color::Hex(0x000000, 0.45f));
  subline_ = Label(Centered(e, "Subline", full, {0, -560}, {940, 130}), 54, Color::Hex(0xFFFFFF, 0.92f), false);
  fullBadge_ = Badge(e, full, {0, 1}, {40, -60}, {96, 52});

  GameObject* close = Node(e, "Close", full, {1, 1}, {1, 1}, {1, 1}, {-36, -40}, {120, 124});
  if (renderer && renderer->HasSprite("btn_close")) {
    // Picture switches touches off, but a button needs an image that receives them.
    Picture(close, renderer, "btn_close")->raycastTarget = true;
  } else {
    Paint(close, Color::Hex(0x000000, 0.45f), true);
    Label(Filled(e, "X", close), 76, Color::White(), true)->text = "X";
  }
  Clickable(close)->onClick.AddListener([self] {
    if (self) self->TapClose();
  });
  close_ = close;
  // Sits in the same corner as the close button; UpdateInterstitial shows one of the two at a
  // time.
  GameObject* closeWait = Node(e, "CloseWait", full, {1, 1}, {1, 1}, {1, 1}, {-36, -40}, {120, 120});
  Paint(closeWait, Color::Hex(0x000000, 0.30f));
  closeWaitText_ = Label(Filled(e, "Seconds", closeWait), 64, Color::White(), true);
  closeWait_ = closeWait;

  // The video's countdown and progress bar.
  GameObject* bar = Filled(e, "VideoBar", full);
  // 440 units narrower than the page leaves 220 free on each side, which clears the tag on the
  // left and the close button, reaching 156 units in, on the right.
  GameObject* countdown = Node(e, "Countdown", bar, {0, 1}, {1, 1}, {0.5f, 1}, {0, -50}, {-440, 90});
  countdown_ =
      Label(countdown, 54, Color::White(), true, engine::TextAnchor::MiddleCenter, 3, Color::Hex(0x000000, 0.5f));
  GameObject* track = Node(e, "Track", bar, {0, 0}, {1, 0}, {0.5f, 0}, {0, 90}, {-120, 28});
  Paint(track, Color::Hex(0x000000, 0.35f));
  // Starts at zero width on the track's left edge and grows to the right as UpdateVideo sets its
  // width.
  GameObject* fillBar = Node(e, "Fill", track, {0, 0}, {0, 1}, {0, 0.5f}, {0, 0}, {0, 0});
  Paint(fillBar, Color::Hex(0xFFCC2E));
  progressFill_ = fillBar->GetComponent<engine::RectTransform>();
  videoBar_ = bar;

  // "Leave without the reward?"
  GameObject* question = Filled(e, "LeaveQuestion", full);
  // The shade takes touches, so the page behind it cannot be tapped while the question is open.
  Paint(question, Color::Hex(0x000000, 0.6f), true);
  GameObject* card = Centered(e, "Card", question, {0, 0}, {860, 520});
  Paint(card, Color::Hex(0xFAFAFA), true);
  Paint(Node(e, "Accent", card, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 12}), Color::Hex(0xFFCC2E));
  questionTitle_ = Label(Centered(e, "Title", card, {0, 90}, {780, 200}), 66, Color::Hex(0x212121), true);
  GameObject* leave = Centered(e, "Leave", card, {-205, -150}, {350, 140});
  Paint(leave, Color::Hex(0xE0E0E0), true);
  leaveLabel_ = Label(Filled(e, "Label", leave), 56, Color::Hex(0x212121), true);
  Clickable(leave)->onClick.AddListener([self] {
    // Leaving is the path without a reward, and it counts just while the question is on screen.
    if (self && self->leaveQuestionShown()) self->EndFullWindow(false);
  });
  GameObject* keep = Centered(e, "KeepWatching", card, {205, -150}, {350, 140});
  Paint(keep, Color::Hex(0x3BA7F5), true);
  keepWatchingLabel_ = Label(Filled(e, "Label", keep), 56, Color::White(), true);
  Clickable(keep)->onClick.AddListener([self] {
    if (self) self->ShowLeaveQuestion(false);
  });
  question->SetActive(false);
  question_ = question;
  leave_ = leave;
  keepWatching_ = keep;

  full->SetActive(false);
  full_ = full;

  engine::AudioSourceDef sound;
  sound.loop = true;
  // PauseGame starts and stops this sound, and loads its clip when the first ad needs it.
  sound.playOnAwake = false;
  auto* audio = root->AddComponent<engine::AudioSource>(sound);
  jingle_ = audio;
}

namespace {

// The remainder of a negative number is negative in C++, hence the second step: with five
// creatives, 5 becomes 0 and -1 becomes 4.
int Wrap(int creative) { return ((creative % kCreativeCount) + kCreativeCount) % kCreativeCount; }

std::shared_ptr<engine::Sprite> SpriteNamed(engine::Renderer* renderer, const char* name) {
  return renderer && renderer->HasSprite(name) ? renderer->GetSprite(name) : nullptr;
}

}  // namespace

// Fills the full-window page. Texts are looked up at every show, so a changed language takes
// effect with the next ad.
void AdNetwork::ApplyCreative(int creative) {
  creative_ = Wrap(creative);
  const Creative& c = kCreatives[creative_];
  auto* renderer = engine().GetSystem<engine::Renderer>();
  const std::string badge = Localized("DesktopHost_AdBadge", "Ad");
  if (poster_) poster_->sprite = SpriteNamed(renderer, c.poster);
  if (fullBack_) fullBack_->color = Color::Hex(c.background);
  if (headline_) headline_->text = Localized(c.headlineKey, c.headline);
  if (subline_) subline_->text = Localized(c.sublineKey, c.subline);
  if (fullBadge_) fullBadge_->text = badge;
}

// Each placement remembers its own creative, so the three rotate independently of one another and
// of the full-window page.
void AdNetwork::ApplyPlacedCreative(Placed placed, int creative) {
  const Creative& c = kCreatives[Wrap(creative)];
  auto* renderer = engine().GetSystem<engine::Renderer>();
  const std::string badge = Localized("DesktopHost_AdBadge", "Ad");
  const std::string headline = Localized(c.headlineKey, c.headline);
  switch (placed) {
    case Placed::Banner:
      bannerCreative_ = Wrap(creative);
      if (bannerIcon_) bannerIcon_->sprite = SpriteNamed(renderer, c.icon);
      if (bannerText_) bannerText_->text = headline;
      if (bannerBadge_) bannerBadge_->text = badge;
      break;
    case Placed::Native:
      nativeCreative_ = Wrap(creative);
      if (nativeIcon_) nativeIcon_->sprite = SpriteNamed(renderer, c.icon);
      if (nativeText_) nativeText_->text = headline;
      if (nativeBadge_) nativeBadge_->text = badge;
      break;
    case Placed::Float:
      floatCreative_ = Wrap(creative);
      if (floatIcon_) floatIcon_->sprite = SpriteNamed(renderer, c.icon);
      if (floatBadge_) floatBadge_->text = badge;
      break;
  }
}

void AdNetwork::InitAds() {
  // A repeated call must not restart loads that are under way.
  if (initialised_) return;
  initialised_ = true;
  video_.StartLoading(Now());
  interstitial_.StartLoading(Now());
  engine::Log::Info("[DesktopHost]Ad network started: full-window ads load in " + std::to_string(fill_.loadSeconds) +
                    " s with a fill rate of " + std::to_string(fill_.fillRate));
}

bool AdNetwork::IsVideoReady() { return video_.Ready(Now(), fill_, random_); }

bool AdNetwork::IsInterstitialReady() { return interstitial_.Ready(Now(), fill_, random_); }

// False means that nothing was shown and neither callback will be called. On success start is
// called before the return, and finish when the ad ends.
bool AdNetwork::ShowVideo(Answer start, Answer finish) {
  if (fullWindow_ != FullWindow::None || !IsVideoReady()) return false;
  video_.Consume();
  BeginFullWindow(FullWindow::Video, std::move(finish));
  // Answered after the page is up, so a start handler that asks for another ad is refused by the
  // check on fullWindow_.
  if (start) start(R"({"Status":true})");
  return true;
}

// Follows the rules of ShowVideo with a stock of its own; the two cannot show at once because they
// share fullWindow_.
bool AdNetwork::ShowInterstitial(Answer start, Answer finish) {
  if (fullWindow_ != FullWindow::None || !IsInterstitialReady()) return false;
  interstitial_.Consume();
  BeginFullWindow(FullWindow::Interstitial, std::move(finish));
  if (start) start(R"({"Status":true})");
  return true;
}

// Resets what the previous ad left behind, then shows the page, pauses the game and takes the back
// key. The callers have already checked that no other ad is showing.
void AdNetwork::BeginFullWindow(FullWindow kind, Answer finish) {
  fullWindow_ = kind;
  finish_ = std::move(finish);
  shownFor_ = 0;
  watched_ = 0;
  stageTime_ = 0;
  ApplyCreative(creative_ + 1);
  if (GameObject* bar = videoBar_.get()) bar->SetActive(kind == FullWindow::Video);
  if (GameObject* q = question_.get()) q->SetActive(false);
  // A video can be closed from the start, since closing it early leads to the question; an
  // interstitial shows its countdown first.
  if (GameObject* close = close_.get()) close->SetActive(kind == FullWindow::Video);
  if (GameObject* wait = closeWait_.get()) wait->SetActive(kind == FullWindow::Interstitial);
  // The video's balls move around its poster; an interstitial is a still picture.
  for (engine::Ref<GameObject>& ball : floaters_) {
    if (GameObject* b = ball.get()) b->SetActive(kind == FullWindow::Video);
  }
  if (GameObject* full = full_.get()) full->SetActive(true);
  // A step of zero seconds writes the first countdown and bar at once, so the texts of the last ad
  // do not appear for a frame.
  if (kind == FullWindow::Video) UpdateVideo(0);
  if (kind == FullWindow::Interstitial) UpdateInterstitial(0);
  AnimateStage(0);
  PauseGame(true);
  ListenToBackKey(true);
  engine::Log::Info(std::string("[DesktopHost]Showing ") +
                    (kind == FullWindow::Video ? "a rewarded video" : "an interstitial"));
}

// The one way out of a full-window ad. The page, the back key and the game are restored before
// finish is called, so that callback finds the game running and may ask for another ad.
void AdNetwork::EndFullWindow(bool rewarded) {
  if (fullWindow_ == FullWindow::None) return;
  const FullWindow kind = fullWindow_;
  fullWindow_ = FullWindow::None;
  if (GameObject* full = full_.get()) full->SetActive(false);
  ListenToBackKey(false);
  PauseGame(false);
  // The next ads load from now on.
  video_.StartLoading(Now());
  // This restarts the kind that was not shown as well; an ad it had loaded is loaded anew.
  interstitial_.StartLoading(Now());
  Answer finish = std::move(finish_);
  // A moved-from std::function has an unspecified value, so it is emptied here. That happens
  // before the call, so an ad begun inside the callback can store its own finish.
  finish_ = nullptr;
  if (kind == FullWindow::Video) {
    engine::Log::Info(rewarded ? "[DesktopHost]Video watched to the end: the reward is earned"
                               : "[DesktopHost]Video left early: no reward");
  }
  if (finish) finish(rewarded ? R"({"Status":true})" : R"({"Status":false})");
}

// For a video this means that the close button responds, not that the reward is earned.
bool AdNetwork::canClose() const {
  if (fullWindow_ == FullWindow::Video) return true;
  return fullWindow_ == FullWindow::Interstitial && shownFor_ >= kInterstitialCloseDelay;
}

bool AdNetwork::leaveQuestionShown() const {
  GameObject* q = question_.get();
  // Leaving hides the page but not the question's own flag, so the state within the hierarchy is
  // what tells whether it can be seen.
  return q && q->activeInHierarchy();
}

GameObject* AdNetwork::closeButton() const { return close_.get(); }

std::string AdNetwork::countdownText() const { return countdown_ ? countdown_->text : std::string(); }

float AdNetwork::progress() const {
  if (fullWindow_ != FullWindow::Video) return 0;
  return std::clamp(watched_ / kVideoSeconds, 0.0f, 1.0f);
}

// Shared by the close button and the back key. An interstitial ignores it until its delay is over.
void AdNetwork::TapClose() {
  if (fullWindow_ == FullWindow::Interstitial) {
    // Shown through: the finish says so (the game does not read it).
    if (canClose()) EndFullWindow(true);
    return;
  }
  if (fullWindow_ != FullWindow::Video) return;
  // A finished video does not close by itself: it stays with its reward message until this tap
  // ends it.
  if (watched_ >= kVideoSeconds) {
    EndFullWindow(true);
  } else {
    ShowLeaveQuestion(true);
  }
}

void AdNetwork::ShowLeaveQuestion(bool shown) {
  GameObject* q = question_.get();
  // Refused outside a video. Hiding the question lets the video run on, because UpdateVideo checks
  // for it each frame.
  if (!q || fullWindow_ != FullWindow::Video) return;
  if (shown) {
    if (questionTitle_) questionTitle_->text = Localized("DesktopHost_AdLeaveTitle", "Leave without the reward?");
    if (leaveLabel_) leaveLabel_->text = Localized("DesktopHost_AdLeave", "Leave");
    if (keepWatchingLabel_) keepWatchingLabel_->text = Localized("DesktopHost_AdKeepWatching", "Keep watching");
  }
  q->SetActive(shown);
}

// Registers or removes a pair of listeners; a stored id of 0 stands for not registered.
void AdNetwork::ListenToBackKey(bool on) {
  auto* ui = engine().GetSystem<engine::UISystem>();
  if (!ui) return;
  if (!on) {
    ui->RemoveBackListener(backDown_);
    ui->RemoveBackListener(backUp_);
    backDown_ = backUp_ = 0;
    return;
  }
  // A second registration would overwrite the ids of the first, which could then not be removed.
  if (backDown_ != 0) return;
  // The key is the ad's while it shows: nothing of the game hears it.
  engine::Ref<AdNetwork> self = this;
  // The press is just claimed here and the release below acts, so one stroke of the key has one
  // effect.
  backDown_ = ui->AddBackListener([self] { return self && self->fullWindow_ != FullWindow::None; }, this,
                                  engine::UISystem::BackKeyEdge::Down);
  backUp_ = ui->AddBackListener(
      [self] {
        if (!self || self->fullWindow_ == FullWindow::None) return false;
        // With the question open, back means keep watching; otherwise it works like the close
        // button.
        if (self->leaveQuestionShown()) {
          self->ShowLeaveQuestion(false);
        } else {
          self->TapClose();
        }
        return true;
      },
      this, engine::UISystem::BackKeyEdge::Up);
}

void AdNetwork::PauseGame(bool paused) {
  engine::Time& time = engine().time();
  if (paused) {
    // Saved for the matching call with false, so the two calls have to come in pairs.
    savedTimeScale_ = time.timeScale;
    time.timeScale = 0;
    pausedSources_.clear();
    if (auto* audio = engine().GetSystem<engine::Audio>()) {
      std::vector<const engine::AudioSource*> playing;
      for (const engine::AudioVoice& voice : audio->voices()) {
        // Sources that were already paused are left out, so the end of the ad does not start them.
        if (!voice.paused) playing.push_back(voice.source);
      }
      for (engine::AudioSource* source : engine().FindObjectsOfType<engine::AudioSource>()) {
        // The ad's own sound must not end up in the list of paused game sounds.
        if (source == jingle_.get()) continue;
        if (std::find(playing.begin(), playing.end(), source) == playing.end()) continue;
        source->Pause();
        pausedSources_.push_back(source);
      }
      if (engine::AudioSource* jingle = jingle_.get()) {
        // Loaded at the first ad and kept on the source. If the file is missing, the ad runs
        // silently and the next one looks again.
        if (!jingle->clip()) {
          auto* platform = engine().GetSystem<engine::Platform>();
          const std::filesystem::path file =
              (platform ? platform->paths().ResourcesDir() : std::filesystem::path()) / (std::string(kAdClip) + ".wav");
          if (std::filesystem::is_regular_file(file)) jingle->SetClip(audio->LoadClip(file.string()));
        }
        if (jingle->clip()) jingle->Play();
      }
    }
    return;
  }
  // Only a pause this ad made is undone: a time scale changed meanwhile is left as it is.
  if (time.timeScale == 0) time.timeScale = savedTimeScale_;
  if (engine::AudioSource* jingle = jingle_.get()) jingle->Stop();
  for (engine::Ref<engine::AudioSource>& source : pausedSources_) {
    // The stored references are tested because a source can be destroyed while the ad shows.
    if (engine::AudioSource* s = source.get()) s->UnPause();
  }
  pausedSources_.clear();
}

void AdNetwork::ShowBanner() {
  if (bannerShown()) return;
  if (GameObject* banner = banner_.get()) {
    bannerShownFor_ = 0;
    // Each new showing starts with the next creative; bannerShownFor_ was reset so that it gets
    // its full time.
    ApplyPlacedCreative(Placed::Banner, bannerCreative_ + 1);
    banner->SetActive(true);
    LayOutBanner();
    // Announced after activation, because the safe area function asks bannerShown().
    UI::ScreenFit::PlatformSafeAreaChanged();
  }
}

void AdNetwork::HideBanner() {
  if (!bannerShown()) return;
  if (GameObject* banner = banner_.get()) banner->SetActive(false);
  UI::ScreenFit::PlatformSafeAreaChanged();
}

bool AdNetwork::bannerShown() const {
  GameObject* banner = banner_.get();
  return banner && banner->activeSelf();
}

// Runs every frame while the banner shows, so a resized window is followed; an unchanged strip
// height returns early.
void AdNetwork::LayOutBanner() {
  GameObject* banner = banner_.get();
  auto* canvas = gameObject().GetComponent<engine::Canvas>();
  if (!banner || !canvas) return;
  const Vec2 screen = canvas->ScreenSize();
  const float scale = canvas->ScaleFactor();
  const float strip = BannerHeight(screen);
  if (strip == lastBannerHeight_ || scale <= 0) return;
  lastBannerHeight_ = strip;
  auto* rect = banner->GetComponent<engine::RectTransform>();
  // The strip is in pixels and the canvas multiplies its units by the scale, so it is divided
  // here: 169 pixels at scale 0.5 are 338 units.
  rect->sizeDelta = {0, strip / scale};
  // Icon and texts follow the strip's height.
  const float units = strip / scale;
  if (bannerIcon_) {
    auto* icon = bannerIcon_->GetComponent<engine::RectTransform>();
    // For a strip of 168 units the icon is about 138 on a side, the text starts at about 185 and
    // its largest size is about 57.
    icon->sizeDelta = {units * 0.82f, units * 0.82f};
    icon->SetAnchoredPosition({units * 0.14f, -2});
  }
  if (bannerText_) {
    auto* text = bannerText_->GetComponent<engine::RectTransform>();
    text->SetAnchoredPosition({units * 1.1f, 0});
    // Takes off the text's left offset and 110 units more on the right, where the tag, 76 wide and
    // 10 from the edge, has its place.
    text->sizeDelta = {-units * 1.1f - 110, -units * 0.2f};
    bannerText_->fontSize = bannerText_->maxSize = units * 0.34f;
    bannerText_->minSize = units * 0.18f;
  }
}

// An unreadable rectangle returns false and leaves a card that is already showing as it was. A
// repeated call moves the card and changes its creative.
bool AdNetwork::ShowNative(std::string_view rectangle) {
  std::optional<engine::Rect> r = ParseAdRectangle(rectangle);
  GameObject* native = native_.get();
  if (!r || !native) return false;
  auto* rect = native->GetComponent<engine::RectTransform>();
  // The rectangle counts from the top and anchors count from the bottom, so the vertical edges are
  // turned over: top 0.7 with height 0.2 gives anchors from 0.1 to 0.3.
  rect->anchorMin = {r->x, 1 - (r->y + r->h)};
  rect->anchorMax = {r->x + r->w, 1 - r->y};
  rect->sizeDelta = {0, 0};
  rect->SetAnchoredPosition({0, 0});
  // Never the banner's creative beside it.
  int next = nativeCreative_ + 1;
  // With native at 1 and the banner at 2, the next would be 2 and is moved on to 3. The comparison
  // holds for a hidden banner too.
  if (Wrap(next) == bannerCreative_) ++next;
  ApplyPlacedCreative(Placed::Native, next);
  native->SetActive(true);
  return true;
}

void AdNetwork::HideNative() {
  if (GameObject* native = native_.get()) native->SetActive(false);
}

bool AdNetwork::nativeShown() const {
  GameObject* native = native_.get();
  return native && native->activeSelf();
}

// Places the icon as ShowNative places its card, with the same turning of the vertical edges, but
// without comparing its creative to the banner's.
bool AdNetwork::ShowFloat(std::string_view rectangle) {
  std::optional<engine::Rect> r = ParseAdRectangle(rectangle);
  GameObject* floating = float_.get();
  if (!r || !floating) return false;
  auto* rect = floating->GetComponent<engine::RectTransform>();
  rect->anchorMin = {r->x, 1 - (r->y + r->h)};
  rect->anchorMax = {r->x + r->w, 1 - r->y};
  rect->sizeDelta = {0, 0};
  rect->SetAnchoredPosition({0, 0});
  ApplyPlacedCreative(Placed::Float, floatCreative_ + 1);
  floating->SetActive(true);
  return true;
}

void AdNetwork::HideFloat() {
  if (GameObject* floating = float_.get()) floating->SetActive(false);
}

bool AdNetwork::floatShown() const {
  GameObject* floating = float_.get();
  return floating && floating->activeSelf();
}

void AdNetwork::Update() {
  // PauseGame sets the time scale to 0, so scaled time would leave the ad's own countdowns
  // standing still.
  const float dt = engine().time().unscaledDeltaTime;
  if (bannerShown()) {
    LayOutBanner();
    bannerShownFor_ += dt;
    if (bannerShownFor_ >= kBannerRotateSeconds) {
      // The timer restarts from zero instead of keeping the excess, so a long frame changes the
      // creative once.
      bannerShownFor_ = 0;
      ApplyPlacedCreative(Placed::Banner, bannerCreative_ + 1);
    }
  }
  if (fullWindow_ == FullWindow::Video) UpdateVideo(dt);
  if (fullWindow_ == FullWindow::Interstitial) UpdateInterstitial(dt);
  if (fullWindow_ != FullWindow::None) AnimateStage(dt);
}

void AdNetwork::UpdateVideo(float dt) {
  // The video stands still while the player is asked whether to leave.
  if (!leaveQuestionShown()) watched_ = std::min(kVideoSeconds, watched_ + dt);
  // Rounded up, so 4.2 seconds left reads as 5. The small amount taken off keeps a float remainder
  // such as 3.00005 from showing 4, and lets the end reach 0.
  const int left = static_cast<int>(std::ceil(kVideoSeconds - watched_ - 1e-4f));
  if (countdown_) {
    if (left > 0) {
      std::string text = ZynPlugin::Localization::LocalizedUtil::t("DesktopHost_AdRewardIn", left);
      // A result that still starts with the key's prefix is an untranslated key, so the English
      // sentence is used.
      if (text.empty() || text.rfind("DesktopHost_", 0) == 0) text = "Reward in " + std::to_string(left) + " s";
      countdown_->text = text;
    } else {
      countdown_->text = Localized("DesktopHost_AdRewardEarned", "Reward earned!");
    }
  }
  if (progressFill_) {
    // The width is taken from the track's current size: half watched on a track of 900 units gives
    // 450.
    if (auto* track = progressFill_->parentRect()) progressFill_->sizeDelta = {track->size().x * progress(), 0};
  }
}

void AdNetwork::UpdateInterstitial(float dt) {
  shownFor_ += dt;
  const bool closable = canClose();
  // The state is compared first, so the objects are switched just once, when the delay runs out.
  if (GameObject* close = close_.get(); close && close->activeSelf() != closable) close->SetActive(closable);
  if (GameObject* wait = closeWait_.get(); wait && wait->activeSelf() == closable) wait->SetActive(!closable);
  if (closeWaitText_ && !closable) {
    // Rounded up like the video's countdown, so the last second reads as 1 until the close button
    // takes its place.
    closeWaitText_->text = std::to_string(static_cast<int>(std::ceil(kInterstitialCloseDelay - shownFor_ - 1e-4f)));
  }
}

// Runs for both full-window kinds. During an interstitial the balls are hidden, so what remains
// visible is the poster's slow change of size.
void AdNetwork::AnimateStage(float dt) {
  stageTime_ += dt;
  // A slow breathing poster and balls drifting around it: the "video".
  const float t = stageTime_;
  if (poster_) {
    // The scale swings between 0.96 and 1.04.
    const float s = 1.0f + 0.04f * std::sin(t * 1.6f);
    poster_->transform().SetLocalScale(engine::Vec3{s, s, 1});
  }
  for (std::size_t i = 0; i < floaters_.size(); ++i) {
    GameObject* ball = floaters_[i].get();
    if (!ball) continue;
    // 1.0472 is about a third of pi, a sixth of a turn, so the six balls start evenly spaced
    // around the poster.
    const float phase = static_cast<float>(i) * 1.0472f;
    // Varies between 410 and 470 units, with each ball at a different point of the swing from its
    // neighbours.
    const float radius = 440 + 30 * std::sin(t * 0.9f + phase * 2);
    // At 0.45 radians per second a ball needs about 14 seconds for one round.
    const float angle = phase + t * 0.45f;
    ball->GetComponent<engine::RectTransform>()->SetAnchoredPosition(
        {radius * std::cos(angle), radius * std::sin(angle) * 0.95f});
  }
}

}  // namespace host
