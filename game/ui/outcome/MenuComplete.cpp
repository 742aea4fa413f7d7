/*
 * Shows the result of a won level and lets the player raise it once by watching a video. OnUIShow
 * records the win and starts two routines side by side, one for the stars and one for the score.
 * The video's callback changes the session score, records the level again and sets isRefresh, and
 * the next Update replays both routines without the lead. The share button depends on the remote
 * configuration too, so a listener keeps it current while the screen is active.
 */
#include "game/ui/outcome/MenuComplete.h"

#include <cstdint>
#include <string>

#include "engine/core/Engine.h"
#include "game/client/Client.h"
#include "game/client/LocalizedUtil.h"
#include "game/client/StatEvent.h"
#include "game/play/mainscript.h"
#include "game/progress/GameModule.h"
#include "game/ui/Modules.h"
#include "game/ui/ScreenLinks.h"
#include "game/ui/Widgets.h"

namespace GameUI {

namespace {

void ShowObject(const engine::Ref<engine::GameObject>& o, bool shown) {
  if (o && o->activeSelf() != shown) o->SetActive(shown);
}

bool ShareAvailable() {
  const GameClient::Client* client = GameClient::Client::Ins;
  return client && client->Config.SupportShare && static_cast<bool>(Links().Share);
}

}  // namespace

void MenuComplete::show() {
  if (ModMenu::Ins) ModMenu::Ins->Overlay(std::vector<std::string>{"UI/Menu/MenuComplete"});
}

// The sum is truncated once, after the score is added: score 1000 and bonus 501 give 751.5 + 1000
// for a VIP, so 1751.
int MenuComplete::AdBonusScore(int score, int addScore, bool vip) {
  const float factor = vip ? 1.5f : 1.0f;
  return static_cast<int>(factor * static_cast<float>(addScore) + static_cast<float>(score));
}

void MenuComplete::DeclareBindings(engine::TemplateBindings& bindings) {
  bindings.Bind("stars", stars);
  bindings.Bind("score", score);
  bindings.Bind("txtLv", txtLv);
  bindings.Bind("goShare", goShare);
  bindings.Bind("goWatchAds", goWatchAds);
  bindings.Handler("BtnGoToMap", [this] { BtnGoToMap(); });
  bindings.Handler("BtnGoToNext", [this] { BtnGoToNext(); });
  bindings.Handler("BtnShare", [this] { BtnShare(); });
  bindings.Handler("BtnAdsAddScore", [this] { BtnAdsAddScore(); });
}

void MenuComplete::OnUIShow(const ZynUI::UIArgs& /*args*/) {
  isRefresh = false;
  starCount = Outcome::SessionStars();
  for (auto& star : stars) ShowObject(star, false);
  if (GameClient::GameModule* game = Progress()) game->CompleteLevel();
  // Two stars offer the ad bonus, three offer sharing; the two buttons are never shown together.
  ShowBonusButtons(starCount < 3);
  StartAnimations(true);
}

void MenuComplete::Update() {
  if (txtLv) {
    const GameClient::GameModule* game = Progress();
    txtLv->text = ZynPlugin::Localization::LocalizedUtil::t("Level", game ? game->CurrentLevel : 0);
  }
  if (!isRefresh) return;
  isRefresh = false;
  starCount = Outcome::SessionStars();
  StartAnimations(false);
  // Runs after the bonus whatever the new star count is, so the ad button goes away and the bonus
  // can't be taken again on this showing.
  ShowBonusButtons(false);
}

void MenuComplete::ShowBonusButtons(bool watchAds) {
  watchAds_ = watchAds;
  ShowObject(goWatchAds, watchAds);
  ShowObject(goShare, !watchAds && ShareAvailable());
}

void MenuComplete::OnEnable() {
  OutcomeScreen::OnEnable();
  if (GameClient::Client* client = GameClient::Client::Ins) {
    engine::Ref<MenuComplete> self(this);
    // Remembers which client got the listener, so that OnDisable removes it from that one even if
    // Client::Ins has changed by then.
    configClient_ = client;
    configListener_ = client->Config.OnChange.Add([self] {
      if (self) ShowObject(self->goShare, !self->watchAds_ && ShareAvailable());
    });
  }
}

void MenuComplete::OnDisable() {
  if (GameClient::Client* client = configClient_.get()) client->Config.OnChange.Remove(configListener_);
  configClient_ = {};
  configListener_ = 0;
  OutcomeScreen::OnDisable();
}

void MenuComplete::StartAnimations(bool lead) {
  // Stops a run still in progress, otherwise two routines would write the same stars and the same
  // score text during a replay.
  if (starRoutine_) StopRoutine(starRoutine_);
  if (scoreRoutine_) StopRoutine(scoreRoutine_);
  for (auto& star : stars) ShowObject(star, false);
  starRoutine_ = StartRoutine(StarAnimation(lead));
  scoreRoutine_ = StartRoutine(ScoreAnimation(lead));
}

engine::Routine MenuComplete::StarAnimation(bool lead) {
  if (lead) co_await engine::Seconds(kLeadSeconds);
  // Bounded by the bound faces as well as the star count. With the lead and two stars, the faces
  // appear at about 0.5 s and 1.0 s, and their hits sound at about 1.0 s and 1.5 s.
  for (int i = 0; i < starCount && i < static_cast<int>(stars.size()); ++i) {
    PlayEffect("scoringStar");
    ShowObject(stars[static_cast<std::size_t>(i)], true);
    co_await engine::Seconds(kStarHitSeconds);
    PlayEffect("hit");
  }
  // Clears the id at the end, so the next StartAnimations doesn't try to stop a finished routine.
  starRoutine_ = {};
}

engine::Routine MenuComplete::ScoreAnimation(bool lead) {
  if (score) score->text = "0";
  if (lead) co_await engine::Seconds(kLeadSeconds);
  // Wide enough that the step past a score near the int limit cannot overflow.
  for (std::int64_t n = 0; n <= mainscript::Score; n += kScoreStep) {
    if (score) score->text = std::to_string(n);
    PlayEffect("scoring");
    co_await engine::NextFrame();
  }
  // The steps rarely land on the score itself: for 1200 the loop shows 0, 500 and 1000, and this
  // line sets the final 1200.
  if (score) score->text = std::to_string(mainscript::Score);
  scoreRoutine_ = {};
}

void MenuComplete::BtnGoToMap() {
  CloseSelf();
  Outcome::ReturnToMap(false);
}

void MenuComplete::BtnGoToNext() {
  CloseSelf();
  Outcome::ReturnToMap(true);
}

void MenuComplete::BtnShare() {
  auto params = ZynPlugin::Data::Json::JObject::New();
  params->Set("level", Outcome::SessionLevel());
  // Sent before the link is tested, so the event counts presses of the button and not completed
  // shares.
  GameClient::StatEvent::Share.Trigger(params);
  if (!Links().Share) return;
  const GameClient::Client* client = GameClient::Client::Ins;
  const std::string url = client && client->Config.ShareURL ? *client->Config.ShareURL : std::string();
  Links().Share(kShareText, "", url);
}

void MenuComplete::BtnAdsAddScore() {
  if (!Outcome::VideoReady()) {
    CommonTip::Show(Outcome::Text("Video_ad_is_not_ready"));
    return;
  }
  engine::Ref<MenuComplete> self = this;
  Links().ShowVideoAds([self] {
    if (self) self->AddAdScore();
  });
}

void MenuComplete::AddAdScore() {
  const int add = Links().AdAddScore ? Links().AdAddScore() : 0;
  // The new score must be stored before WinLevel is called, because SessionStars works from the
  // session's current score and may now return more stars.
  mainscript::Score = AdBonusScore(mainscript::Score, add, Outcome::IsVip());
  if (GameClient::GameModule* game = Progress()) {
    game->WinLevel(Outcome::SessionLevel(), Outcome::SessionStars(), mainscript::Score);
  }
  isRefresh = true;
}

}  // namespace GameUI
