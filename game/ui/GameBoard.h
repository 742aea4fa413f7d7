#pragma once
// The in-level display over the board: the score slider with its star markers, the stars earned, the
// score, the rescued pets, the moves left, the praise banner; and the level-start banner.
//
// While it is shown, the display is the board's link to the screens: every score a ball pops feeds
// its praise (Ball::PopupScoreHook), and the aim line rests while a screen is open over it
// (DrawLine::BoardCovered). Both hooks are set when it is shown and cleared when it closes or goes.

#include <memory>
#include <vector>

#include "engine/canvas/Graphic.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Selectable.h"
#include "engine/canvas/Text.h"
#include "engine/core/Ref.h"
#include "engine/render/Sprite.h"
#include "game/ui/stack/UIBehaviour.h"
#include "game/ui/stack/UIStack.h"

namespace GameUI {

class GameBoard : public ZynUI::SingleUiBehaviour<GameBoard> {
 public:
  engine::Ref<engine::Slider> sliProgress;
  engine::Ref<engine::Text> txtScore;
  engine::Ref<engine::Text> txtSaveCount;
  engine::Ref<engine::GameObject> goStar1;
  engine::Ref<engine::GameObject> goStar2;
  engine::Ref<engine::GameObject> goStar3;
  engine::Ref<engine::RectTransform> posStar1Parent;
  engine::Ref<engine::RectTransform> posStar2Parent;
  // The praise pictures by tier (praise_0 ... praise_4).
  std::vector<std::shared_ptr<engine::Sprite>> sprEffect;
  engine::Ref<engine::Image> imgEffect;
  // The praise word written on the banner (the pictures carry none).
  engine::Ref<engine::Text> txtEffect;
  int score = 0;
  engine::RoutineId corEffect;
  float maxWidth = 0;

  // The group of the last show.
  static ZynUI::UIGroupPtr Group;

  // Covers ModMenu with "UI/Menu/GameBoard" and overlays the level-start banner.
  static void show();
  // The praise tier of a popup value: 71-110 -> 0, 111-150 -> 1, 151-180 -> 2, 181-99999 -> 3,
  // 100000 and more -> 4; -1 below 71.
  static int PraiseTier(int value);
  // Where a star marker sits on a slider of this width: width * ((star * 100) / star3) / 100 - width / 2,
  // with the integer division by a zero star3 giving 0.
  static float MarkerX(float width, int star, int star3);
  // The slider's value for a score: maxWidth * score / star3, at most maxWidth (full when star3 <= 0).
  static float SliderValue(float maxWidth, int score, int star3);

  // Keeps the largest value fed; unless a praise is running, one starts: 0.5 s later the banner of the
  // tier grows in over 0.2 s with its sound, 1 s later it goes and the value is forgotten.
  void SetEffect(int value);
  // Opens the pause screen.
  void Pause();
  // A screen or dialog is open over the display (its group is not the top group of ModMenu), or there
  // is no menu module.
  bool IsCovered() const;

  void DeclareBindings(engine::TemplateBindings& bindings) override;
  void OnUIShow(const ZynUI::UIArgs& args) override;
  void OnUIClose() override;

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  // Sets the board's praise and cover hooks to this display, or clears them when they are its own.
  void ConnectBoard();
  void DisconnectBoard();
  // The display the board's hooks lead to now; compared only, never followed.
  static const GameBoard* connected_;

  engine::Routine Praise();
  void ResetEffect();
  int Score() const;
};

// Shows the moves left (the level's limit) on its text every frame.
class ResidueMoves : public engine::Component {
 protected:
  void Update() override;
};

// The level-start banner: a swish when it becomes active; when its animation ends, Stop closes it.
class PreTutorial : public ZynUI::UIBehaviour {
 public:
  static constexpr float kShowSeconds = 1.6f;

  // Overlays "UI/Menu/PreTutorial" on ModMenu.
  static void show();
  // The second swish and Back(true) on ModMenu (once the banner's group is on top again).
  void Stop();

  void OnUIResume(bool fromCover) override;

 protected:
  void OnEnable() override;

 private:
  engine::Routine Play();
  bool stopPending_ = false;
};

}  // namespace GameUI
