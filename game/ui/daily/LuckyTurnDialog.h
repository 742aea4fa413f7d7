#pragma once
// The lucky wheel: six sectors on a wheel that turns five times and comes to rest on the prize, the
// spins left today, the prize multiplier with its upgrade button, the red dot on the spin button and
// the rim lights (blinking every 0.1 s while the wheel turns, else every 0.5 s). The banner ad shows
// while it is open.
//
// A spin: the rewarded video, then (only when it was watched) the sector is drawn by its weight, the
// spin is counted with its prize kept unpaid in the save (LuckyTurnModule::Turn), and at the end of
// the frame the wheel starts: for 4 s of unscaled time it turns from where it rests to the sector's
// angle plus 1800 degrees with s = a^3 (a (6a - 15) + 10), a = t / 4; then it rests at the sector's
// angle mod 360 (where the next spin starts) and the prize is paid with its tip. While the wheel
// turns, or a video plays, the spin, upgrade and close buttons and the back key are ignored. A video
// that ends after the dialog closed still counts its spin and pays its prize at once.

#include <array>
#include <optional>
#include <vector>

#include "engine/canvas/Graphic.h"
#include "engine/canvas/Template.h"
#include "engine/canvas/Text.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "game/client/CommonRedPoint.h"
#include "game/progress/daily/LuckyTurnModule.h"
#include "game/ui/Widgets.h"
#include "game/ui/stack/UIBehaviour.h"

namespace GameUI {

// One sector of the wheel as its template sets it: the prize type and its weight in percent.
class LuckyTurnItem : public engine::Component {
 public:
  GameClient::LuckyTurnItemType type = GameClient::LuckyTurnItemType::CoinX15;
  int probability = 0;
};

class LuckyTurnDialog : public ZynUI::SingleUiBehaviour<LuckyTurnDialog> {
 public:
  static constexpr std::array<float, 6> kSectorsAngles = {0, 60, 120, 180, 240, 300};
  static constexpr float kLightStepSpinning = 0.1f;
  static constexpr float kLightStepIdle = 0.5f;

  engine::Ref<engine::GameObject> circle;
  std::vector<engine::Ref<LuckyTurnItem>> items;
  engine::Ref<engine::Text> txtFreeTimes;
  engine::Ref<engine::Text> txtUpgradeTimes;
  engine::Ref<GameClient::CommonRedPoint> RedPoint;
  engine::Ref<engine::Image> imgTitle;
  // The title pictures for every other language, zh and zht.
  std::vector<engine::Ref<engine::Image>> sprite;
  std::vector<engine::Ref<engine::GameObject>> goLight;

  // Overlays "UI/Menu/LuckyTurnDialog" on ModMenu (it carries its own backdrop); nothing while open.
  static void Show();
  // The easing of the spin at a = t / 4: a^3 (a (6a - 15) + 10).
  static float Ease(float a);

  // Spins left: the "UI_LUCKYTURNITEM_BTNADS" tip when none; ignored while turning; the
  // "Video_ad_is_not_ready" tip without a video; else the video and, once watched, the spin.
  void BtnAds();
  // The upgrade dialog (ignored while turning).
  void BtnUpgradeLevel();
  // Closes the dialog unless the wheel is turning.
  void BtnCloseClick();
  // The red dot bound to the module's mark, the spins left, the multiplier ("x1.5"), the title picture.
  void RefreshInfo();

  // The sector weights in sector order.
  std::vector<int> Probabilities() const;
  // Turning (or about to start at the end of this frame).
  bool isSpinning() const { return _isStarted || spinQueued_; }
  bool isStarted() const { return _isStarted; }
  float rotation() const;
  int currentIndex() const { return _currentIndex; }
  float startAngle() const { return _startAngle; }
  float finalAngle() const { return _finalAngle; }
  // Which rim lights are on now.
  std::vector<bool> Lights() const;

  void DeclareBindings(engine::TemplateBindings& bindings) override;
  void OnUIShow(const ZynUI::UIArgs& args) override;

 protected:
  void Awake() override;
  // The banner, the back key and the rim lights while it is active.
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  static GameClient::LuckyTurnModule* Module();
  void Watched();
  // The spin routine's first steps: the sector, its angle five turns on, the start at the end of the frame.
  void StartSpin(int index);
  engine::Routine StartAtEndOfFrame();
  void Finish();
  // Pays the module's unpaid prize with its tip.
  static void PayPrize();
  engine::Routine BlinkLights();
  void SetRotation(float degrees);

  bool _isStarted = false;
  float _finalAngle = 0;
  float _startAngle = 0;
  float _currentLerpRotationTime = 0;
  int _currentIndex = -1;
  bool spinQueued_ = false;
  bool videoPending_ = false;
  BackKeyListener backKey_;
  // Where the wheel last came to rest, so a dialog opened again shows it there.
  static float restAngle_;
};

}  // namespace GameUI
