#pragma once
// The level map: 300 level points along a winding road over six landscapes (one per 50 levels, each
// three map pages tall), scrolled so that the player's level sits at kPointAnchor above the bottom.
//
// Map units: the content is 1080 wide and 6 x 3 x 1920 tall, level 1 at the bottom. Content y is the
// content's offset from the bottom of the view: 0 shows the bottom of the map, more negative values
// show higher parts. Only the landscapes and points near the view are active (a frame draws a dozen
// points, not three hundred), and a point is made when it first comes near.

#include <memory>
#include <string>
#include <vector>

#include "engine/canvas/Graphic.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/ScrollRect.h"
#include "engine/canvas/Text.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "game/client/CommonRedPoint.h"
#include "game/ui/stack/UIBehaviour.h"
#include "game/ui/stack/UITemplate.h"

namespace GameUI {

// One level on the map.
class LevelPoint : public engine::TemplateBehaviour {
 public:
  int LevelIndex = 0;
  engine::Ref<engine::Text> txtLevelIndex;
  engine::Ref<engine::Image> imgStar;
  engine::Ref<engine::Image> imgPoint;
  engine::Ref<engine::GameObject> goCurrent;
  int starCount = 0;
  bool isLock = false;

  // Number, stars ("map_lv<n>" under a won point), lock (grey "map_disable" badge and number) and the
  // current-level marker (not locked, no stars, previous level won), from the progress module.
  void Refresh();
  // Click sound, then by the level's enter state: the start dialog, the "Level_is_Lock" tip, the
  // unlock-levels dialog or the ad-removal dialog (while that dialog does not exist, the
  // "Level_unlock_coming" tip).
  void OnPress();
  bool isCurrent() const { return goCurrent && goCurrent->activeSelf(); }

  void DeclareBindings(engine::TemplateBindings& bindings) override;

 protected:
  void OnEnable() override { Refresh(); }
};

// Lays copies of a point template along a polyline at equal distances (the map's layout tool).
class RoadPointManager {
 public:
  // Length of the polyline.
  static float Length(const std::vector<engine::Vec2>& path);
  // The point at distance d along the polyline (clamped to its ends).
  static engine::Vec2 At(const std::vector<engine::Vec2>& path, float d);
  // count points from distance `from` to `to` inclusive, evenly spaced.
  static std::vector<engine::Vec2> Along(const std::vector<engine::Vec2>& path, int count, float from, float to);

  std::vector<engine::Vec2> path;
  int c = 100;
  int index = 1;
  ZynUI::UITemplatePtr point;
  engine::Ref<engine::GameObject> parent;

  // Deletes the points made before under parent, logs "totaldis " and the length, then places point i at
  // distance total * i / c, named "Level" + (index + i), with LevelIndex set.
  void Set(engine::Engine& engine);

 private:
  std::vector<engine::Ref<engine::GameObject>> made_;
};

class LevelBoard : public ZynUI::UIBehaviour {
 public:
  static constexpr int kLands = 6;
  static constexpr int kPagesPerLand = 3;
  static constexpr int kLevelsPerLand = 50;
  static constexpr float kPageWidth = 1080;
  static constexpr float kPageHeight = 1920;
  static constexpr float kLandHeight = kPageHeight * kPagesPerLand;
  static constexpr float kMapHeight = kLandHeight * kLands;
  // Height above the bottom of the view where the player's level is placed.
  static constexpr float kPointAnchor = 790;
  // Level 1 and level 300 keep clear of the bottom edge and of the top bar.
  static constexpr float kFirstPointY = 230;
  static constexpr float kLastPointMargin = 420;

  engine::Ref<engine::RectTransform> goLevelContent;
  engine::Ref<engine::GameObject> goToLevel;
  engine::Ref<engine::GameObject> goVIP;
  engine::Ref<GameClient::CommonRedPoint> redPointSign;
  engine::Ref<GameClient::CommonRedPoint> redPointTurn;
  engine::Ref<engine::Image> imgRemoveAd;
  // The ad-removal button's pictures for every other language, zh and zht.
  std::vector<engine::Ref<engine::Image>> sprite;
  engine::Ref<engine::ScrollRect> scrollRect;
  float contentScale = 1;
  engine::Ref<engine::RectTransform> trsUnlockLevel;
  bool isGoToLevel = false;
  bool isHide = false;

  // Covers ModMenu with the map and the top bar; opens the sign-in dialog when today's reward waits.
  static void show();
  // The road's centre x (0 = the map's centre) at height y of the map.
  static float RoadX(float y);

  void ShowSettings();
  void BtnBuyVIP();
  void BtnSign();
  void BtnLuckyTurn();
  // Scrolls to the player's level; the go-to button stays hidden for 0.75 s.
  void BtnGoToOpenLevel();
  // The next-level offer after a level: only with IsNeedNext; level CurrentLevel + 1 (at most the last)
  // by its enter state: start dialog, unlock-levels dialog, ad-removal dialog (each of the two the
  // "Level_unlock_coming" tip while it does not exist), or nothing when locked.
  void JumpMenuPlay();

  // The level's point (made now if it has not been near the view yet); nullptr outside 1..300.
  LevelPoint* Point(int level);
  // A point's height on the map (map units, before contentScale).
  float PointY(int level) const;
  float ContentY() const;
  void SetContentY(float y);
  // The lowest and highest content y that keep the view on the map.
  float MinContentY() const;
  float MaxContentY() const { return 0; }
  // Where content y must be for the level's point to sit at kPointAnchor (within the limits).
  float ContentYFor(int level) const;

  void DeclareBindings(engine::TemplateBindings& bindings) override;
  void OnUIShow(const ZynUI::UIArgs& args) override;
  void OnUIResume(bool fromCover) override;

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  void BuildMap();
  void BuildPoint(int level);
  void Shown();
  void Cull();
  float ViewHeight() const;
  engine::Routine OfferNextLevel();
  engine::Routine ShowGoToLater();

  // The six page groups, then the six point groups, bottom first.
  std::vector<engine::Ref<engine::GameObject>> lands_;
  std::vector<engine::Ref<LevelPoint>> points_;  // index 0 is level 1
  std::vector<engine::Vec2> spots_;              // each point's place in its landscape
  std::vector<float> pointY_;
  std::vector<bool> built_;  // per level
  ZynUI::UITemplatePtr pointTemplate_;
};

}  // namespace GameUI
