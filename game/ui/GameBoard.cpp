/*
 * Shows the running level's score, stars and rescue count, and praises high scores. Update polls
 * the level and session each frame, while praise is pushed: OnUIShow hooks the board into Ball and
 * DrawLine, a popped score reaches SetEffect, and the Praise routine shows one picture for the
 * best value. Closing or destroying the board removes the hooks. Opening the board also overlays
 * the PreTutorial banner, which closes itself after a wait, or later if another screen lies above
 * it.
 */
#include "game/ui/GameBoard.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/render/Renderer.h"
#include "engine/tween/Tweens.h"
#include "game/board/Ball.h"
#include "game/board/DrawLine.h"
#include "game/board/LevelData.h"
#include "game/client/LocalizedUtil.h"
#include "game/ui/Modules.h"
#include "game/ui/ScreenLinks.h"

namespace GameUI {

using ZynPlugin::Localization::LocalizedUtil;

namespace {

// Has to match the tiers 0 to 4 that PraiseTier returns, since the tier indexes the loaded
// pictures.
constexpr int kTiers = 5;
constexpr float kPraiseDelay = 0.5f;
constexpr float kPraiseGrow = 0.2f;
constexpr float kPraiseHold = 1.0f;

// Acts only on a change, because Update calls it every frame.
void ShowObject(const engine::Ref<engine::GameObject>& o, bool shown) {
  if (o && o->activeSelf() != shown) o->SetActive(shown);
}

}  // namespace

ZynUI::UIGroupPtr GameBoard::Group;
const GameBoard* GameBoard::connected_ = nullptr;

void GameBoard::show() {
  if (!ModMenu::Ins) return;
  Group = ModMenu::Ins->Cover(std::vector<std::string>{"UI/Menu/GameBoard"});
  PreTutorial::show();
}

// Tested from the highest threshold down, so the first match wins: 150 gives tier 1, 151 gives
// tier 2, and 70 gives -1, no praise.
int GameBoard::PraiseTier(int value) {
  if (value >= 100000) return 4;
  if (value >= 181) return 3;
  if (value >= 151) return 2;
  if (value >= 111) return 1;
  if (value >= 71) return 0;
  return -1;
}

float GameBoard::MarkerX(float width, int star, int star3) {
  // Whole percents, rounded down. The result is measured from the bar's centre: width 400 with
  // star 333 of 1000 gives 33 %, so 132 - 200 = -68. A star3 of 0 puts the marker at the left end.
  const int percent = star3 == 0 ? 0 : (star * 100) / star3;
  return width * static_cast<float>(percent) / 100.0f - width * 0.5f;
}

float GameBoard::SliderValue(float maxWidth, int score, int star3) {
  // A level without a third-star score shows a full bar instead of dividing by zero.
  if (star3 <= 0) return maxWidth;
  return std::min(maxWidth, maxWidth * static_cast<float>(score) / static_cast<float>(star3));
}

void GameBoard::DeclareBindings(engine::TemplateBindings& bindings) {
  bindings.Bind("sliProgress", sliProgress);
  bindings.Bind("txtScore", txtScore);
  bindings.Bind("txtSaveCount", txtSaveCount);
  bindings.Bind("goStar1", goStar1);
  bindings.Bind("goStar2", goStar2);
  bindings.Bind("goStar3", goStar3);
  bindings.Bind("posStar1Parent", posStar1Parent);
  bindings.Bind("posStar2Parent", posStar2Parent);
  bindings.Bind("imgEffect", imgEffect);
  bindings.Bind("txtEffect", txtEffect);
  bindings.Handler("Pause", [this] { Pause(); });
}

void GameBoard::Awake() {
  if (auto* renderer = engine().GetSystem<engine::Renderer>()) {
    sprEffect.clear();
    for (int i = 0; i < kTiers; ++i) sprEffect.push_back(renderer->GetSprite("praise_" + std::to_string(i)));
  }
  ResetEffect();
}

// Reads 0 as long as no session score link is set.
int GameBoard::Score() const { return Links().SessionScore ? Links().SessionScore() : 0; }

void GameBoard::Start() {
  for (const auto* star : {&goStar1, &goStar2, &goStar3}) ShowObject(*star, false);
  if (!sliProgress) return;
  // The slider's initial value is taken as its full value, so it must be read before the reset to
  // 0 below.
  maxWidth = sliProgress->value();
  sliProgress->SetValueWithoutNotify(0);
  const LevelData& level = LevelData::Current();
  auto* rt = sliProgress->gameObject().GetComponent<engine::RectTransform>();
  const float width = rt ? rt->size().x : 0;
  const std::pair<engine::Ref<engine::RectTransform>*, int> markers[] = {{&posStar1Parent, level.star1},
                                                                         {&posStar2Parent, level.star2}};
  for (const auto& [marker, star] : markers) {
    if (!*marker) continue;
    engine::Vec2 p = (*marker)->anchoredPosition();
    (*marker)->SetAnchoredPosition({MarkerX(width, star, level.star3), p.y});
  }
}

void GameBoard::Update() {
  const LevelData& level = LevelData::Current();
  const int now = Score();
  // Set without notifying, so the per-frame refresh raises no change event.
  if (sliProgress) sliProgress->SetValueWithoutNotify(SliderValue(maxWidth, now, level.star3));
  ShowObject(goStar1, now >= level.star1);
  ShowObject(goStar2, now >= level.star2);
  ShowObject(goStar3, now >= level.star3);
  if (txtScore) txtScore->text = LocalizedUtil::t("GameBoard_Score", now);
  if (txtSaveCount) {
    const bool cubs = LevelData::IsTargetCubs();
    // The text's parent is the whole counter, which is shown only in levels whose target is cubs.
    if (engine::GameObject* counter = txtSaveCount->gameObject().parent()) ShowObject(counter, cubs);
    if (cubs) {
      txtSaveCount->text =
          std::to_string(LevelData::GetTargetCount()) + "/" + std::to_string(LevelData::GetTotalTargetCount());
    }
  }
}

void GameBoard::SetEffect(int value) {
  // Keeps the highest value of the round: 80 followed by 160 during the start delay gives one
  // praise, of tier 2.
  score = std::max(score, value);
  // The running check also covers a routine that ended without clearing its handle; otherwise no
  // praise could start again.
  if (!corEffect || !engine().routines().IsRunning(corEffect)) corEffect = StartRoutine(Praise());
}

engine::Routine GameBoard::Praise() {
  // Waits so that scores popped close together are judged as one.
  co_await engine::Seconds(kPraiseDelay);
  const int tier = PraiseTier(score);
  if (tier >= 0 && imgEffect) {
    // A picture missing from the list leaves the sprite empty rather than reading past the end.
    imgEffect->sprite = tier < static_cast<int>(sprEffect.size()) ? sprEffect[static_cast<std::size_t>(tier)] : nullptr;
    imgEffect->SetEnabled(true);
    // Comes after the sprite is set, since the size is taken from it.
    imgEffect->SetNativeSize();
    if (txtEffect) {
      txtEffect->text = LocalizedUtil::t("UI_GAMEBOARD_PRAISE_" + std::to_string(tier));
      txtEffect->gameObject().SetActive(true);
    }
    // Sound names count from 1: tier 0 plays "scoreEff_1".
    PlayEffect("scoreEff_" + std::to_string(tier + 1));
    engine::tween::Scale(imgEffect->gameObject(), 1.0f, kPraiseGrow).From(0.0f).SetEase(engine::Ease::OutBack);
  }
  // The growth runs inside this hold, so the picture stands at full size for about 0.8 s. The wait
  // also passes when no tier was reached.
  co_await engine::Seconds(kPraiseHold);
  ResetEffect();
  corEffect = {};
  // Without this the old maximum would decide the next praise too.
  score = 0;
}

void GameBoard::ResetEffect() {
  if (!imgEffect) return;
  // A scale tween still running would enlarge the picture again after it is set to 0.
  engine::tween::KillAll(imgEffect->gameObject());
  imgEffect->transform().SetLocalScale(0.0f);
  imgEffect->sprite = nullptr;
  imgEffect->SetEnabled(false);
  if (txtEffect) txtEffect->gameObject().SetActive(false);
}

void GameBoard::Pause() { Open(Links().MenuPause); }

// True when no group is on top or the top group doesn't hold this board's object. DrawLine gets
// this answer through the hook set in ConnectBoard.
bool GameBoard::IsCovered() const {
  ModMenu* menu = ModMenu::Ins;
  ZynUI::UIGroupPtr top = menu ? menu->TopGroup() : nullptr;
  if (!top) return true;
  return std::none_of(top->Items.begin(), top->Items.end(),
                      [this](const ZynUI::UIItem& item) { return item.Instance.get() == &gameObject(); });
}

void GameBoard::OnUIShow(const ZynUI::UIArgs& /*args*/) { ConnectBoard(); }

void GameBoard::OnUIClose() { DisconnectBoard(); }

void GameBoard::OnDestroy() {
  // Covers a board destroyed without being closed; after a normal close connected_ is already
  // cleared and the call does nothing.
  DisconnectBoard();
  SingleUiBehaviour<GameBoard>::OnDestroy();
}

void GameBoard::ConnectBoard() {
  // The hooks hold a handle, so a display freed without closing can never be reached through them.
  engine::Ref<GameBoard> self = this;
  Ball::PopupScoreHook() = [self](int value) {
    GameBoard* board = self.get();
    // A board that is switched off ignores popped scores.
    if (board && board->gameObject().activeInHierarchy()) board->SetEffect(value);
  };
  DrawLine::BoardCovered() = [self] {
    const GameBoard* board = self.get();
    return board && board->IsCovered();
  };
  connected_ = this;
}

void GameBoard::DisconnectBoard() {
  // Only the board that connected last may clear the hooks: if a new board shows before the old
  // one closes, the old one must leave the new one's hooks in place.
  if (connected_ != this) return;
  Ball::PopupScoreHook() = {};
  DrawLine::BoardCovered() = {};
  connected_ = nullptr;
}

void ResidueMoves::Update() {
  if (auto* text = GetComponent<engine::Text>()) {
    // Rounds to the nearest whole number, so 9.6 shows as 10.
    text->text = std::to_string(static_cast<int>(std::lround(LevelData::LimitAmount())));
  }
}

void PreTutorial::show() {
  if (ModMenu::Ins) ModMenu::Ins->Overlay(std::vector<std::string>{"UI/Menu/PreTutorial"});
}

void PreTutorial::OnEnable() {
  PlayEffect("swish_1");
  // Clears a close left pending by an earlier showing, which would otherwise end this one at its
  // first resume.
  stopPending_ = false;
  StartRoutine(Play());
}

engine::Routine PreTutorial::Play() {
  co_await engine::Seconds(kShowSeconds);
  Stop();
}

void PreTutorial::Stop() {
  ModMenu* menu = ModMenu::Ins;
  if (!menu) return;
  ZynUI::UIGroupPtr top = menu->TopGroup();
  // Back acts on the menu's top, so calling it while another screen is there would close that
  // screen instead of the banner.
  bool onTop = top && std::any_of(top->Items.begin(), top->Items.end(),
                                  [this](const ZynUI::UIItem& item) { return item.Instance.get() == &gameObject(); });
  if (!onTop) {
    // Another screen opened above the banner: it closes once it is on top again.
    stopPending_ = true;
    return;
  }
  PlayEffect("swish_2");
  menu->Back(true);
}

void PreTutorial::OnUIResume(bool /*fromCover*/) {
  // Carries out the close that Stop put off; before the wait has ended nothing is pending and the
  // banner stays.
  if (stopPending_) Stop();
}

}  // namespace GameUI
