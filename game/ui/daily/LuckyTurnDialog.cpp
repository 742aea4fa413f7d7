/*
 * Runs the wheel from the video to the paid prize. BtnAds starts the video; its callback draws the
 * sector, hands the prize to the module through Turn and only then starts the wheel, so the
 * animation shows a result already fixed. StartSpin sets the target, Update turns the wheel
 * towards it, and Finish stores the resting angle and pays. spinQueued_ and _isStarted together
 * mark a spin and videoPending_ marks a video; the buttons are held back by these flags.
 * restAngle_ is shared by successive dialogs.
 */
#include "game/ui/daily/LuckyTurnDialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/client/Client.h"
#include "game/client/ClientEngine.h"
#include "game/client/Localization.h"
#include "game/client/LocalizedUtil.h"
#include "game/progress/GameModule.h"
#include "game/progress/daily/DailyAds.h"
#include "game/ui/Modules.h"
#include "game/ui/daily/LuckyTurnUpgradeDialog.h"

namespace GameUI {

using GameClient::LuckyTurnModule;
using GameClient::LuckyTurnPrize;
using ZynPlugin::Localization::LocalizedUtil;

float LuckyTurnDialog::restAngle_ = 0;

void LuckyTurnDialog::Show() {
  if (!ModMenu::Ins || Ins) return;
  ModMenu::Ins->Overlay(std::vector<std::string>{"UI/Menu/LuckyTurnDialog"});
}

// Rises from 0 to 1 with no speed at either end: Ease(0.5) = 0.125 * (0.5 * (3 - 15) + 10) = 0.5.
float LuckyTurnDialog::Ease(float a) { return a * a * a * (a * (6 * a - 15) + 10); }

LuckyTurnModule* LuckyTurnDialog::Module() {
  return GameClient::Client::Ins ? GameClient::Client::Ins->LuckyTurn : nullptr;
}

void LuckyTurnDialog::DeclareBindings(engine::TemplateBindings& bindings) {
  bindings.Bind("circle", circle);
  bindings.Bind("items", items);
  bindings.Bind("txtFreeTimes", txtFreeTimes);
  bindings.Bind("txtUpgradeTimes", txtUpgradeTimes);
  bindings.Bind("RedPoint", RedPoint);
  bindings.Bind("imgTitle", imgTitle);
  bindings.Bind("sprite", sprite);
  bindings.Bind("goLight", goLight);
  bindings.Handler("BtnAds", [this] { BtnAds(); });
  bindings.Handler("BtnUpgradeLevel", [this] { BtnUpgradeLevel(); });
  bindings.Handler("BtnCloseClick", [this] { BtnCloseClick(); });
}

void LuckyTurnDialog::Awake() {
  _startAngle = restAngle_;
  SetRotation(_startAngle);
  int sum = 0;
  // A missing sector weighs 0. A wrong count or sum is only logged, and the dialog still opens.
  for (const auto& item : items) sum += item ? item->probability : 0;
  if (items.size() != kSectorsAngles.size() || sum != 100) {
    engine::Log::Error("LuckyTurnDialog: the wheel needs 6 sectors whose weights sum to 100; it has " +
                       std::to_string(items.size()) + " summing to " + std::to_string(sum));
  }
}

void LuckyTurnDialog::OnUIShow(const ZynUI::UIArgs& /*args*/) {
  // The day is checked before the mark and the counts are read, so that they are taken after a
  // rollover.
  if (GameClient::Client::Ins && GameClient::Client::Ins->Game) GameClient::Client::Ins->Game->isTomorrow();
  if (LuckyTurnModule* turn = Module()) turn->CheckNotify();
  videoPending_ = false;
  RefreshInfo();
}

void LuckyTurnDialog::OnEnable() {
  GameClient::DailyAds::ShowBannerAds();
  backKey_.Listen(*this, [this] { BtnCloseClick(); });
  StartRoutine(BlinkLights());
}

void LuckyTurnDialog::OnDisable() {
  backKey_.Stop(*this);
  GameClient::DailyAds::HideBannerAds();
}

void LuckyTurnDialog::RefreshInfo() {
  LuckyTurnModule* turn = Module();
  if (!turn) return;
  if (RedPoint) RedPoint->SetData(&turn->NotifyMark);
  if (txtFreeTimes) {
    txtFreeTimes->text =
        LocalizedUtil::t("UI_LUCKYTURNITEM_REFRESHINFO", turn->TurnsLeft(), LuckyTurnModule::MaxTurnTimes);
  }
  if (txtUpgradeTimes) {
    char text[16];
    std::snprintf(text, sizeof text, "x%.1f", static_cast<double>(turn->UpgradeTimes));
    txtUpgradeTimes->text = text;
  }
  std::size_t pick = 0;
  const auto language = ZynPlugin::Localization::Localization::Language();
  if (language == ZynPlugin::Localization::LanguageEnum::zh) pick = 1;
  if (language == ZynPlugin::Localization::LanguageEnum::zht) pick = 2;
  if (imgTitle && pick < sprite.size() && sprite[pick]) imgTitle->sprite = sprite[pick]->sprite;
}

std::vector<int> LuckyTurnDialog::Probabilities() const {
  std::vector<int> weights;
  // A missing sector keeps its place with weight 0, so an index drawn from the weights still
  // matches items and kSectorsAngles.
  for (const auto& item : items) weights.push_back(item ? item->probability : 0);
  return weights;
}

float LuckyTurnDialog::rotation() const { return circle ? circle->transform().localRotation() : 0; }

void LuckyTurnDialog::SetRotation(float degrees) {
  if (circle) circle->transform().SetLocalRotation(degrees);
}

std::vector<bool> LuckyTurnDialog::Lights() const {
  std::vector<bool> on;
  for (const auto& light : goLight) on.push_back(light && light->activeSelf());
  return on;
}

void LuckyTurnDialog::BtnAds() {
  LuckyTurnModule* turn = Module();
  if (!turn) return;
  // The spent limit is tested before the spin in progress, so its tip appears even while the last
  // spin turns.
  if (turn->TodayTurnTimes >= LuckyTurnModule::MaxTurnTimes) {
    CommonTip::Show(LocalizedUtil::t("UI_LUCKYTURNITEM_BTNADS"));
    return;
  }
  if (isSpinning() || videoPending_) return;
  if (!GameClient::DailyAds::IsVideoReady()) {
    CommonTip::Show(LocalizedUtil::t("Video_ad_is_not_ready"));
    return;
  }
  videoPending_ = true;
  engine::Ref<LuckyTurnDialog> self(this);
  // The weights and the random source are taken now: the dialog may be gone when the video ends.
  std::vector<int> weights = Probabilities();
  std::vector<GameClient::LuckyTurnItemType> types;
  for (const auto& item : items) types.push_back(item ? item->type : GameClient::LuckyTurnItemType::CoinX15);
  GameClient::DailyAds::ShowVideoAds(
      [self, weights, types] {
        LuckyTurnModule* module = Module();
        engine::Engine* e = GameClient::ClientEngine::Get();
        if (!module || !e) return;
        const int index = LuckyTurnModule::GetRandomValue(weights, e->random());
        std::optional<GameClient::LuckyTurnItemType> prize;
        if (index >= 0 && static_cast<std::size_t>(index) < types.size())
          prize = types[static_cast<std::size_t>(index)];
        if (!prize) engine::Log::Error("LuckyTurnDialog: the draw found no sector; the spin pays nothing");
        module->Turn(prize);
        LuckyTurnDialog* dialog = self.get();
        if (dialog && dialog->gameObject().activeInHierarchy()) {
          dialog->videoPending_ = false;
          dialog->RefreshInfo();
          dialog->StartSpin(index);
        } else {
          // No wheel to watch: the prize is paid at once, and a wheel opened meanwhile shows the count.
          PayPrize();
          if (Ins && Ins != dialog) Ins->RefreshInfo();
        }
      },
      [self] {
        if (self) self->videoPending_ = false;
      });
}

void LuckyTurnDialog::StartSpin(int index) {
  _currentLerpRotationTime = 0;
  _currentIndex = index;
  // An index without an angle, such as a negative one from a failed draw, leaves the wheel still.
  if (index < 0 || static_cast<std::size_t>(index) >= kSectorsAngles.size()) return;
  // Index 2 gives 120 + 1800 = 1920 degrees: the full turns come on top of the sector's angle.
  _finalAngle = kSectorsAngles[static_cast<std::size_t>(index)] + 360.0f * LuckyTurnModule::TurnNum;
  // Raised at once, since _isStarted follows only at the end of the frame; isSpinning must already
  // hold in between to keep the buttons blocked.
  spinQueued_ = true;
  StartRoutine(StartAtEndOfFrame());
}

engine::Routine LuckyTurnDialog::StartAtEndOfFrame() {
  co_await engine::EndOfFrame();
  spinQueued_ = false;
  _isStarted = true;
}

void LuckyTurnDialog::Update() {
  if (GameClient::Client::Ins && GameClient::Client::Ins->Game && GameClient::Client::Ins->Game->isTomorrow()) {
    RefreshInfo();
  }
  if (!_isStarted) return;
  _currentLerpRotationTime += engine().time().unscaledDeltaTime;
  const float t = _currentLerpRotationTime;
  // Past the full time the wheel is set to its exact end by Finish, however long the last frame
  // was.
  if (t > LuckyTurnModule::maxLerpRotationTime) {
    Finish();
    return;
  }
  // Without a circle rotation() stays 0 and never meets _finalAngle, which is at least 1800, so
  // the time limit ends the spin.
  if (rotation() == _finalAngle) {
    Finish();
    return;
  }
  const float s = std::clamp(Ease(t / LuckyTurnModule::maxLerpRotationTime), 0.0f, 1.0f);
  // From a rest at 60 towards 1920, half the time gives s = 0.5 and 60 + 1860 * 0.5 = 990 degrees.
  SetRotation(_startAngle + (_finalAngle - _startAngle) * s);
  if (rotation() == _finalAngle) Finish();
}

void LuckyTurnDialog::Finish() {
  _isStarted = false;
  // 1920 becomes 120, the same position without the full turns, so the next spin starts well below
  // its target: left at 1920, a target of 1860 would turn the wheel backwards.
  _startAngle = std::fmod(_finalAngle, 360.0f);
  restAngle_ = _startAngle;
  SetRotation(_startAngle);
  PayPrize();
  RefreshInfo();
}

void LuckyTurnDialog::PayPrize() {
  LuckyTurnModule* turn = Module();
  if (!turn) return;
  // GetReward returns nothing when no prize is waiting, and then no tip appears.
  const std::optional<LuckyTurnPrize> prize = turn->GetReward();
  if (!prize) return;
  if (prize->gems > 0) {
    CommonTip::Show(LocalizedUtil::t("UI_DAILYSIGNDIALOG_BTNSIGN", prize->gems));
  } else if (prize->lives > 0) {
    CommonTip::Show(LocalizedUtil::t("UI_LUCKYTURNITEM_GETREWARD", prize->lives));
  } else if (prize->spinAgain) {
    CommonTip::Show(LocalizedUtil::t("UI_LUCKYTURNITEM_GETREWARD_1"));
  }
}

void LuckyTurnDialog::BtnUpgradeLevel() {
  if (isSpinning() || videoPending_) return;
  LuckyTurnUpgradeDialog::Show();
}

void LuckyTurnDialog::BtnCloseClick() {
  // Closing in mid-spin would stop Update before Finish pays the prize.
  if (isSpinning()) return;
  if (ModMenu::Ins) ModMenu::Ins->Back(true);
}

engine::Routine LuckyTurnDialog::BlinkLights() {
  // Even steps light lamps 0, 2, 4 and so on, odd steps the others. The pause is chosen after each
  // switch, so when a spin starts, the faster rhythm begins only once a running 0.5 s pause ends.
  for (int step = 0;; ++step) {
    for (std::size_t j = 0; j < goLight.size(); ++j) {
      if (goLight[j]) goLight[j]->SetActive(static_cast<int>(j % 2) == step % 2);
    }
    co_await engine::Seconds(isSpinning() ? kLightStepSpinning : kLightStepIdle);
  }
}

}  // namespace GameUI
