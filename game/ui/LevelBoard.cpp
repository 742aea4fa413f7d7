/*
 * Builds the level map as a tall strip of stacked landscapes with a winding road of level points,
 * scrolls it to the player's open level and opens screens from it. BuildMap computes each point's
 * place up front, while the points themselves are created later, by Cull as they near the view or
 * by Point on request. Both index by level - 1, so spots_, pointY_, points_ and built_ must keep
 * the same length. Awake has to build the map before it derives contentScale, which the scrolling
 * and culling sums use to turn map units into view units. Each showing of the screen recentres the
 * map, and Update runs the glide and the culling frame by frame.
 */
#include "game/ui/LevelBoard.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/render/Renderer.h"
#include "game/client/Client.h"
#include "game/client/Localization.h"
#include "game/client/LocalizedUtil.h"
#include "game/progress/GameModule.h"
#include "game/ui/GameUIInterface.h"
#include "game/ui/MenuPlay.h"
#include "game/ui/Pictures.h"
#include "game/ui/Modules.h"
#include "game/ui/ScreenLinks.h"
#include "game/ui/UIRoot.h"
#include "game/ui/Widgets.h"

namespace GameUI {

using engine::Vec2;
using GameClient::LevelEnterState;

namespace {

// Indexed by land from the bottom of the map upwards, so the first picture lies behind level 1.
constexpr const char* kLandSprites[LevelBoard::kLands] = {"bg_map_meadow", "bg_map_beach", "bg_map_forest",
                                                          "bg_map_snow",   "bg_map_candy", "bg_map_night"};
// Sampling step of the road's polyline, in map units.
constexpr float kRoadStep = 4;
// Share of the remaining distance covered per second by the glide in Update; a 0.02 s frame moves
// 8 * 0.02 = 16% of what is left.
constexpr float kScrollSpeed = 8;
// The glide only ever approaches its target, so within this distance it jumps there and ends.
constexpr float kSnapDistance = 3;
// In view units, so Cull divides it by the content scale; kPointReach is in map units and is used
// as it stands.
constexpr float kCullMargin = 300;
// How far a point's pictures reach from its centre (the current-level arrow, the stars).
constexpr float kPointReach = 200;
constexpr int kSeamClouds = 7;

// Null while there is no UI root, so callers must check it.
GameUIInterface* Interface() { return UI::Ins ? UI::Ins->uiInterface.get() : nullptr; }

// The tip of a level that only a dialog of later work can unlock.
std::string UnlockLater(int level) { return ZynPlugin::Localization::LocalizedUtil::t("Level_unlock_coming", level); }

// Anchors and pivot sit at the bottom centre, so pos counts up from the parent's bottom edge and
// sideways from its middle, the same axes the road is computed in.
engine::GameObject* MakeRect(engine::Engine& engine, const std::string& name, engine::GameObject* parent, Vec2 pos,
                             Vec2 size) {
  engine::GameObject* o = engine::CreateUIObject(engine, name, parent);
  auto* rt = o->GetComponent<engine::RectTransform>();
  rt->anchorMin = rt->anchorMax = {0.5f, 0};
  rt->pivot = {0.5f, 0};
  rt->sizeDelta = size;
  rt->SetAnchoredPosition(pos);
  return o;
}

// The distance along the polyline at which it first reaches height y.
float DistanceAtHeight(const std::vector<Vec2>& path, float y) {
  float d = 0;
  for (std::size_t i = 1; i < path.size(); ++i) {
    Vec2 a = path[i - 1];
    Vec2 b = path[i];
    float seg = std::hypot(b.x - a.x, b.y - a.y);
    if (b.y >= y) {
      // Interpolates inside the segment that crosses y: from height 8 to 12, y = 10 gives t = 0.5.
      // A level segment would divide by zero and takes its start instead; the clamp covers a y
      // below the first point.
      float t = b.y > a.y ? (y - a.y) / (b.y - a.y) : 0;
      return d + seg * std::clamp(t, 0.0f, 1.0f);
    }
    d += seg;
  }
  // The polyline never gets as high as y, so its whole length is the answer.
  return d;
}

}  // namespace

void LevelPoint::DeclareBindings(engine::TemplateBindings& bindings) {
  bindings.Bind("txtLevelIndex", txtLevelIndex);
  bindings.Bind("imgStar", imgStar);
  bindings.Bind("imgPoint", imgPoint);
  bindings.Bind("goCurrent", goCurrent);
  bindings.Handler("OnPress", [this] { OnPress(); });
}

// Needs LevelIndex set first; an unset one leaves the prefab's look alone. A level from 2 up is
// locked until the one before it has a star, so with no stars on level 4, level 5 is drawn grey.
// Without a game module, only level 1 is open.
void LevelPoint::Refresh() {
  if (LevelIndex < 1) return;
  GameClient::GameModule* game = Progress();
  if (txtLevelIndex) txtLevelIndex->text = std::to_string(LevelIndex);
  starCount = game ? game->GetLevelStar(LevelIndex) : 0;
  // Level pictures go through the patch-aware loader: a downloaded picture replaces the built-in one.
  if (imgStar) {
    imgStar->gameObject().SetActive(starCount > 0);
    if (starCount > 0) imgStar->sprite = Pictures::Load(engine(), Pictures::PathOf("map_lv" + std::to_string(starCount)));
  }
  const bool previousWon = LevelIndex == 1 || (game && game->GetLevelStar(LevelIndex - 1) > 0);
  isLock = LevelIndex >= 2 && !previousWon;
  if (imgPoint) imgPoint->sprite = Pictures::Load(engine(), Pictures::PathOf(isLock ? "map_disable" : "map_normal"));
  if (txtLevelIndex) txtLevelIndex->grey = isLock;
  if (goCurrent) goCurrent->SetActive(!isLock && starCount == 0 && previousWon);
}

// Asks the game for the enter state at the moment of the press instead of relying on isLock, which
// only reflects the last Refresh and knows nothing of the ad and VIP states.
void LevelPoint::OnPress() {
  PlayEffect("Audio/Audio_BtnClick");
  GameClient::GameModule* game = Progress();
  if (!game) return;
  switch (game->GetLevelEnterState(LevelIndex)) {
    case LevelEnterState::CanEnter:
      MenuPlay::show(LevelIndex);
      break;
    case LevelEnterState::LevelLock:
      CommonTip::Show(ZynPlugin::Localization::LocalizedUtil::t("Level_is_Lock", LevelIndex));
      break;
    case LevelEnterState::AdUnlock:
      OpenOrTell(Links().UnlockLevelsDialog, UnlockLater(LevelIndex));
      break;
    case LevelEnterState::VipUnlock:
      OpenOrTell(Links().AdblockDialog, UnlockLater(LevelIndex));
      break;
  }
}

float RoadPointManager::Length(const std::vector<Vec2>& path) {
  float total = 0;
  for (std::size_t i = 1; i < path.size(); ++i)
    total += std::hypot(path[i].x - path[i - 1].x, path[i].y - path[i - 1].y);
  return total;
}

// Walks the segments, taking each length off d until the rest fits in one. With segments of 3 and
// 5, d = 5 leaves 2 for the second, a point 0.4 of the way along it. Distances outside the path
// give its first or last point.
Vec2 RoadPointManager::At(const std::vector<Vec2>& path, float d) {
  if (path.empty()) return {};
  if (d <= 0) return path.front();
  for (std::size_t i = 1; i < path.size(); ++i) {
    Vec2 a = path[i - 1];
    Vec2 b = path[i];
    float seg = std::hypot(b.x - a.x, b.y - a.y);
    // The seg > 0 test keeps repeated points from causing a division by zero.
    if (d <= seg && seg > 0) return a + (b - a) * (d / seg);
    d -= seg;
  }
  return path.back();
}

// Both ends are included: 3 points from 10 to 30 stand at 10, 20 and 30. A single point goes to
// from, which also avoids dividing by count - 1 = 0.
std::vector<Vec2> RoadPointManager::Along(const std::vector<Vec2>& path, int count, float from, float to) {
  std::vector<Vec2> out;
  if (count <= 0) return out;
  out.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    float t = count == 1 ? 0 : static_cast<float>(i) / static_cast<float>(count - 1);
    out.push_back(At(path, from + (to - from) * t));
  }
  return out;
}

// Replaces the points of an earlier call, which are destroyed even if no new ones can be made.
// Spacing is total / c, so the path's end stays free: 4 points on a length of 100 stand at 0, 25,
// 50 and 75.
void RoadPointManager::Set(engine::Engine& engine) {
  for (auto& old : made_) {
    if (old) engine.Destroy(old.get());
  }
  made_.clear();
  float total = Length(path);
  engine::Log::Info("totaldis " + std::to_string(total));
  if (!point || !parent || c <= 0) return;
  for (int i = 0; i < c; ++i) {
    Vec2 at = At(path, total * static_cast<float>(i) / static_cast<float>(c));
    engine::GameObject* o = point->Instantiate(engine, parent.get());
    if (!o) continue;
    o->SetName("Level" + std::to_string(index + i));
    if (auto* rt = o->GetComponent<engine::RectTransform>()) rt->SetAnchoredPosition(at);
    if (auto* lp = o->GetComponent<LevelPoint>()) {
      lp->LevelIndex = index + i;
      lp->Refresh();
    }
    made_.push_back(o);
  }
}

// The sine runs through two full waves per page, so the road crosses the centre line at every page
// edge and pages join without a break. At an eighth of a page the angle is a quarter turn, giving
// x = -300, the leftmost swing.
float LevelBoard::RoadX(float y) {
  return -300.0f * std::sin(2.0f * std::numbers::pi_v<float> * 2.0f * y / kPageHeight);
}

void LevelBoard::show() {
  if (!ModMenu::Ins) return;
  ModMenu::Ins->Cover(std::vector<std::string>{"UI/Menu/LevelBoard", "UI/Menu/TopBoard"});
  // Opened after the cover, so the dialog comes up over the map; a link that is not set counts as
  // no reward waiting.
  if (Links().SignRewardWaiting && Links().SignRewardWaiting()) Open(Links().DailySignDialog);
}

void LevelBoard::DeclareBindings(engine::TemplateBindings& bindings) {
  bindings.Bind("goLevelContent", goLevelContent);
  bindings.Bind("goToLevel", goToLevel);
  bindings.Bind("goVIP", goVIP);
  bindings.Bind("redPointSign", redPointSign);
  bindings.Bind("redPointTurn", redPointTurn);
  bindings.Bind("imgRemoveAd", imgRemoveAd);
  bindings.Bind("sprite", sprite);
  bindings.Bind("scrollRect", scrollRect);
  bindings.Handler("ShowSettings", [this] { ShowSettings(); });
  bindings.Handler("BtnBuyVIP", [this] { BtnBuyVIP(); });
  bindings.Handler("BtnSign", [this] { BtnSign(); });
  bindings.Handler("BtnLuckyTurn", [this] { BtnLuckyTurn(); });
  bindings.Handler("BtnGoToOpenLevel", [this] { BtnGoToOpenLevel(); });
}

void LevelBoard::Awake() {
  BuildMap();
  if (goLevelContent && scrollRect) {
    // Fill the width of the view (the game area's width on the screen).
    engine::RectTransform* view = scrollRect->viewport ? scrollRect->viewport.get()
                                                       : scrollRect->gameObject().GetComponent<engine::RectTransform>();
    // Read after BuildMap, which sets the content's size. A view 750 wide over a content 1000 wide
    // gives a scale of 0.75.
    float width = goLevelContent->size().x;
    if (view && width > 0) contentScale = view->size().x / width;
    goLevelContent->transform().SetLocalScale(engine::Vec3{contentScale, contentScale, 1});
  }
}

void LevelBoard::BuildMap() {
  // A filled pointY_ means the map already stands, so a second call adds nothing.
  if (!goLevelContent || !pointY_.empty()) return;
  engine::Engine& e = engine();
  goLevelContent->sizeDelta = {kPageWidth, kMapHeight};

  std::vector<Vec2> road;
  // One land's stretch of road is sampled once and reused for each land; the extra half unit keeps
  // the sample at the top edge in despite rounding.
  for (float y = 0; y <= kLandHeight + 0.5f; y += kRoadStep) road.push_back({RoadX(y), y});
  const float length = RoadPointManager::Length(road);
  const float spacing = length / kLevelsPerLand;
  spots_.clear();
  pointY_.clear();
  for (int land = 0; land < kLands; ++land) {
    // Half a spacing is left free at each end, so the gap across a seam equals the gaps within a
    // land. With a length of 1000 and 10 levels, points run from 50 to 950 in steps of 100. The
    // map's first and last ends are set by height instead.
    const float from = land == 0 ? DistanceAtHeight(road, kFirstPointY) : spacing / 2;
    const float to = land == kLands - 1 ? DistanceAtHeight(road, kLandHeight - kLastPointMargin) : length - spacing / 2;
    for (Vec2 spot : RoadPointManager::Along(road, kLevelsPerLand, from, to)) {
      // Spots are relative to their land, since that is how points are parented; pointY_ holds the
      // height on the whole map for scrolling and culling.
      spots_.push_back(spot);
      pointY_.push_back(land * kLandHeight + spot.y);
    }
  }
  points_.assign(spots_.size(), nullptr);

  if (ZynUI::UIModBase* module = gameObject().GetComponentInParent<ZynUI::UIModBase>()) {
    pointTemplate_ = module->GetPrefab("UI/Menu/LevelPoint");
  } else if (ModMenu::Ins) {
    pointTemplate_ = ModMenu::Ins->GetPrefab("UI/Menu/LevelPoint");
  }
  if (!pointTemplate_) engine::Log::Error("LevelBoard: no level point template");

  auto* renderer = e.GetSystem<engine::Renderer>();
  // Every landscape's pages first, then every landscape's points, so no page hides a point's marker.
  for (int land = 0; land < kLands; ++land) {
    engine::GameObject* landObject = MakeRect(e, "Land" + std::to_string(land + 1), &goLevelContent->gameObject(),
                                              {0, land * kLandHeight}, {kPageWidth, kLandHeight});
    // The first kLands entries of lands_ are the landscapes and the next kLands the point groups;
    // BuildPoint and Cull depend on this order.
    lands_.push_back(landObject);
    for (int page = 0; page < kPagesPerLand; ++page) {
      engine::GameObject* pageObject = MakeRect(e, "Page" + std::to_string(page + 1), landObject,
                                                {0, page * kPageHeight}, {kPageWidth, kPageHeight});
      auto* image = pageObject->AddComponent<engine::Image>();
      image->raycastTarget = false;
      if (renderer) image->sprite = renderer->GetSprite(kLandSprites[land]);
    }
    if (land == 0) continue;
    // A bank of clouds softens the change from one landscape to the next.
    for (int i = 0; i < kSeamClouds; ++i) {
      // Centres the clouds in equal slices of the width; the middle one, i = 3, gets 3.5 / 7 of it
      // and so x = 0.
      const float x = -kPageWidth / 2 + (i + 0.5f) * kPageWidth / kSeamClouds;
      // Sizes and offsets come from the indices, not from random numbers, so the map looks the
      // same each time. Sizes cycle through 230, 280 and 330.
      const float size = 230 + 50 * static_cast<float>((i * 7 + land * 3) % 3);
      // Lowers the cloud by half its size, give or take 24, so it straddles the seam: size 230
      // with no shift reaches from -115 to 69.
      const float y = -size / 2 + 24 * static_cast<float>((i * 5 + land) % 3 - 1);
      engine::GameObject* cloud = MakeRect(e, "Cloud" + std::to_string(i + 1), landObject, {x, y}, {size, size * 0.8f});
      auto* image = cloud->AddComponent<engine::Image>();
      image->raycastTarget = false;
      if (renderer) image->sprite = renderer->GetSprite("ball_cloud");
    }
  }
  for (int land = 0; land < kLands; ++land) {
    lands_.push_back(MakeRect(e, "Points" + std::to_string(land + 1), &goLevelContent->gameObject(),
                              {0, land * kLandHeight}, {kPageWidth, kLandHeight}));
  }
  built_.assign(spots_.size(), false);
}

void LevelBoard::BuildPoint(int level) {
  const std::size_t index = static_cast<std::size_t>(level - 1);
  if (level < 1 || index >= built_.size() || built_[index]) return;
  // Marked before anything can fail, so a missing template or component is not tried again on
  // every frame.
  built_[index] = true;
  // Skips the landscape entries: level 1 goes to lands_[kLands], and the first level of the second
  // land to the entry after it.
  const std::size_t group = static_cast<std::size_t>(kLands + (level - 1) / kLevelsPerLand);
  if (!pointTemplate_ || group >= lands_.size() || !lands_[group]) return;
  engine::GameObject* o = pointTemplate_->Instantiate(engine(), lands_[group].get());
  if (!o) return;
  o->SetName("Level" + std::to_string(level));
  if (auto* rt = o->GetComponent<engine::RectTransform>()) {
    rt->anchorMin = rt->anchorMax = {0.5f, 0};
    rt->SetAnchoredPosition(spots_[index]);
  }
  if (auto* lp = o->GetComponent<LevelPoint>()) {
    lp->LevelIndex = level;
    lp->Refresh();
    points_[index] = lp;
  }
}

// Creates the point if needed, so a level far outside the view can be asked for; the result is
// still null when it could not be made.
LevelPoint* LevelBoard::Point(int level) {
  if (level < 1 || level > static_cast<int>(points_.size())) return nullptr;
  BuildPoint(level);
  return points_[static_cast<std::size_t>(level - 1)].get();
}

float LevelBoard::PointY(int level) const {
  if (level < 1 || level > static_cast<int>(pointY_.size())) return 0;
  return pointY_[static_cast<std::size_t>(level - 1)];
}

float LevelBoard::ContentY() const { return goLevelContent ? goLevelContent->anchoredPosition().y : 0; }

void LevelBoard::SetContentY(float y) {
  if (!goLevelContent) return;
  Vec2 p = goLevelContent->anchoredPosition();
  goLevelContent->SetAnchoredPosition({p.x, y});
  // Culls at once, so a jump to a distant level shows its land and points without waiting for the
  // next Update.
  Cull();
}

float LevelBoard::ViewHeight() const {
  if (!scrollRect) return kPageHeight;
  engine::RectTransform* view = scrollRect->viewport ? scrollRect->viewport.get()
                                                     : scrollRect->gameObject().GetComponent<engine::RectTransform>();
  return view ? view->size().y : kPageHeight;
}

// The content moves down, to negative y, to show higher parts. A scaled map of 5000 in a view of
// 1200 may go to -3800; a map shorter than the view stays at 0.
float LevelBoard::MinContentY() const { return std::min(0.0f, -(kMapHeight * contentScale - ViewHeight())); }

// Puts the level kPointAnchor above the view's bottom where the map's ends allow it. A point at
// 4000 with scale 0.5 and an anchor of 500 gives -1500.
float LevelBoard::ContentYFor(int level) const {
  return std::clamp(-(PointY(level) * contentScale - kPointAnchor), MinContentY(), MaxContentY());
}

void LevelBoard::OnUIShow(const ZynUI::UIArgs& /*args*/) { Shown(); }

void LevelBoard::OnUIResume(bool fromCover) {
  if (fromCover) Shown();
}

void LevelBoard::Shown() {
  GameUIInterface* ui = Interface();
  if (ui && ui->IsFromGame) StartRoutine(OfferNextLevel());
  std::size_t pick = 0;
  if (ZynPlugin::Localization::Localization::Language() == ZynPlugin::Localization::LanguageEnum::zh) pick = 1;
  if (ZynPlugin::Localization::Localization::Language() == ZynPlugin::Localization::LanguageEnum::zht) pick = 2;
  // A missing picture for the language leaves the present one in place.
  if (imgRemoveAd && pick < sprite.size() && sprite[pick]) imgRemoveAd->sprite = sprite[pick]->sprite;
  if (redPointSign) redPointSign->SetData(Links().SignNotifyMark ? Links().SignNotifyMark() : nullptr);
  if (redPointTurn) redPointTurn->SetData(Links().TurnNotifyMark ? Links().TurnNotifyMark() : nullptr);
  GameClient::GameModule* game = Progress();
  const int level = game ? game->ClearLevel() : 1;
  LevelPoint* point = Point(level);
  trsUnlockLevel = point ? point->GetComponent<engine::RectTransform>() : nullptr;
  isGoToLevel = false;
  // Leftover scroll movement would otherwise carry the map away from the position set next.
  if (scrollRect) scrollRect->StopMovement();
  SetContentY(ContentYFor(level));
}

engine::Routine LevelBoard::OfferNextLevel() {
  co_await engine::Seconds(0.1f);
  JumpMenuPlay();
}

void LevelBoard::JumpMenuPlay() {
  GameUIInterface* ui = Interface();
  GameClient::GameModule* game = Progress();
  // Without a wish for the next level, both flags stay untouched.
  if (!ui || !game || !ui->IsNeedNext) return;
  // The offer is made once per return from a level.
  ui->IsNeedNext = false;
  ui->IsFromGame = false;
  // After the last level the cap makes the offer that same level again.
  const int next = std::min(game->CurrentLevel + 1, GameClient::GameModule::LvMaxNum);
  switch (game->GetLevelEnterState(next)) {
    case LevelEnterState::VipUnlock:
      OpenOrTell(Links().AdblockDialog, UnlockLater(next));
      break;
    case LevelEnterState::AdUnlock:
      OpenOrTell(Links().UnlockLevelsDialog, UnlockLater(next));
      break;
    case LevelEnterState::CanEnter:
      MenuPlay::show(next);
      break;
    // Stays silent, unlike a press on a locked point, because the player did not ask for this
    // level.
    case LevelEnterState::LevelLock:
      break;
  }
}

void LevelBoard::Start() {
  if (ModLoad::Ins && !ModLoad::Ins->Empty()) ModLoad::Ins->Back(true);
}

void LevelBoard::ShowSettings() { Open(Links().MenuSettings); }
void LevelBoard::BtnBuyVIP() { Open(Links().AdblockDialog); }
void LevelBoard::BtnSign() { Open(Links().DailySignDialog); }
void LevelBoard::BtnLuckyTurn() { Open(Links().LuckyTurnDialog); }

void LevelBoard::BtnGoToOpenLevel() {
  GameClient::GameModule* game = Progress();
  LevelPoint* point = Point(game ? game->ClearLevel() : 1);
  trsUnlockLevel = point ? point->GetComponent<engine::RectTransform>() : nullptr;
  isGoToLevel = true;
  // Keeps the button hidden while the glide sets off; ShowGoToLater hands it back to the distance
  // test in Update after 0.75 s.
  isHide = true;
  StartRoutine(ShowGoToLater());
}

engine::Routine LevelBoard::ShowGoToLater() {
  co_await engine::Seconds(0.75f);
  isHide = false;
}

void LevelBoard::Update() {
  GameClient::Client* client = GameClient::Client::Ins;
  if (goVIP) {
    bool vip = GameClient::GameModule::Links().Vip();
    goVIP->SetActive(client && client->Config.SupportIAP && !vip && Links().AdblockDialog);
  }
  GameClient::GameModule* game = Progress();
  const int level = game ? game->ClearLevel() : 1;
  const float pointY = PointY(level) * contentScale;
  const float viewHeight = ViewHeight();
  if (!isHide && goToLevel) {
    // The sum is how far the open level stands from its anchor height. In a view of 1200 the
    // button appears once that exceeds 700, in either direction.
    goToLevel->SetActive(std::fabs(ContentY() + (pointY - kPointAnchor)) > viewHeight / 2 + 100);
  } else if (goToLevel && isHide) {
    goToLevel->SetActive(false);
  }

  if (auto* input = engine().GetSystem<engine::Input>()) {
    bool pressed = input->GetMouseButtonDown(0);
    for (int i = 0; i < input->touchCount() && !pressed; ++i)
      pressed = input->GetTouch(i).phase == engine::TouchPhase::Began;
    // Checked before the glide step, so a press stops the glide in the same frame and the player's
    // drag is not fought.
    if (pressed) isGoToLevel = false;
  }
  if (isGoToLevel) {
    if (scrollRect) scrollRect->StopMovement();
    const float target = ContentYFor(level);
    float y = ContentY();
    // The cap at 1 stops a long frame, over 0.125 s here, from overshooting the target.
    y += (target - y) * std::min(1.0f, engine().time().deltaTime * kScrollSpeed);
    if (std::fabs(y - target) < kSnapDistance) {
      y = target;
      isGoToLevel = false;
    }
    if (y < MinContentY() || y > MaxContentY()) isGoToLevel = false;
    SetContentY(std::clamp(y, MinContentY(), MaxContentY()));
  }
  // Needed each frame because the scroll rect can move the content without going through
  // SetContentY.
  Cull();
}

void LevelBoard::Cull() {
  if (lands_.empty()) return;
  const float scale = contentScale > 0 ? contentScale : 1;
  // Turns the visible window into map units. With content at -1500, a view of 1200 and scale 0.5,
  // low is (1500 - 300) / 0.5 = 2400 and high is 3000 / 0.5 = 6000.
  const float low = (-ContentY() - kCullMargin) / scale;
  const float high = (-ContentY() + ViewHeight() + kCullMargin) / scale;
  // Covers the landscapes only; the point groups stay active and their points are switched one by
  // one below.
  for (int land = 0; land < kLands && static_cast<std::size_t>(land) < lands_.size(); ++land) {
    if (!lands_[static_cast<std::size_t>(land)]) continue;
    const float bottom = static_cast<float>(land) * kLandHeight;
    const bool near = bottom + kLandHeight >= low && bottom <= high;
    if (lands_[static_cast<std::size_t>(land)]->activeSelf() != near)
      lands_[static_cast<std::size_t>(land)]->SetActive(near);
  }
  // Points are made when they first come near the view, and only those near it stay active.
  for (int level = 1; level <= static_cast<int>(pointY_.size()); ++level) {
    const std::size_t index = static_cast<std::size_t>(level - 1);
    const bool near = pointY_[index] + kPointReach >= low && pointY_[index] - kPointReach <= high;
    // Must come before points_ is read, so a new point is handled in this same pass.
    if (near) BuildPoint(level);
    LevelPoint* point = points_[index].get();
    if (point && point->gameObject().activeSelf() != near) point->gameObject().SetActive(near);
  }
}

}  // namespace GameUI
