#pragma once
// The level-complete screen: the level, the stars won (shown one by one), the score counting up, the
// map and next buttons, and either the ad bonus (below three stars) or the share button (at three).

#include <vector>

#include "engine/canvas/Text.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "game/ui/outcome/OutcomeScreen.h"

namespace GameClient {
class Client;
}

namespace GameUI {

class MenuComplete : public OutcomeScreen {
 public:
  static constexpr float kLeadSeconds = 0.5f;
  static constexpr float kStarHitSeconds = 0.5f;
  static constexpr int kScoreStep = 500;
  static constexpr const char* kShareText = "Fizz Blast is a classic free bubble game!";

  // The three won-star faces, hidden until the animation reaches them.
  std::vector<engine::Ref<engine::GameObject>> stars;
  engine::Ref<engine::Text> score;
  engine::Ref<engine::Text> txtLv;
  engine::Ref<engine::GameObject> goShare;
  engine::Ref<engine::GameObject> goWatchAds;
  // Set by the ad bonus: the next frame replays the animations without the lead.
  bool isRefresh = false;
  // The stars the animation shows (the session's, taken when it starts).
  int starCount = 0;

  // Overlays "UI/Menu/MenuComplete" on ModMenu.
  static void show();
  // The ad bonus: trunc((1.5 for VIP, else 1.0) * addScore + score), computed in single precision.
  static int AdBonusScore(int score, int addScore, bool vip);

  // Hides the stars, runs the level-complete step of the progress module, sets the bonus and share
  // buttons (below three stars: the ad bonus; at three: share, when the configuration supports it and
  // a share link is set) and starts both animations after the lead.
  void OnUIShow(const ZynUI::UIArgs& args) override;

  // Map / back key: closes, back to the map. Next: the same, and the map opens the next level.
  void BtnGoToMap();
  void BtnGoToNext();
  // The platform's share sheet with the game's line and the configured link.
  void BtnShare();
  // Without a ready video a tip; otherwise the video, and once watched the bonus (AddAdScore).
  void BtnAdsAddScore();
  // Adds the bonus to the session's Score, records the level again (the stars may rise) and asks for
  // the replay.
  void AddAdScore();

  void DeclareBindings(engine::TemplateBindings& bindings) override;

 protected:
  // The "Level" text every frame, and the replay when isRefresh is set.
  void Update() override;
  // While it is active, a change of the remote configuration (ClientConfig::OnChange) shows or hides
  // the share button again (where it may show at all: not beside the ad bonus).
  void OnEnable() override;
  void OnDisable() override;
  void OnBackKey() override { BtnGoToMap(); }

 private:
  void StartAnimations(bool lead);
  void ShowBonusButtons(bool watchAds);
  engine::Routine StarAnimation(bool lead);
  engine::Routine ScoreAnimation(bool lead);

  engine::RoutineId starRoutine_;
  engine::RoutineId scoreRoutine_;
  bool watchAds_ = false;
  engine::Ref<GameClient::Client> configClient_;
  int configListener_ = 0;
};

}  // namespace GameUI
