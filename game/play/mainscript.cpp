/*
 * Runs the session state of the game screen. Awake claims the single instance and finds the
 * scene's objects; Start resets the score and status and subscribes to ball destruction. A
 * destroyed ball leads to BlockGame, whose routine waits until the listed balls are gone and the
 * board has stopped scrolling, then sets the status to Playing. The colour methods rebuild one
 * shared table from the board and use it to recolour the catapult ball.
 */
#include "game/play/mainscript.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Layers.h"
#include "engine/platform/Preferences.h"
#include "engine/runtime/Platform.h"
#include "engine/tween/Tweens.h"
#include "game/board/bouncer.h"
#include "game/board/Ball.h"
#include "game/board/BoardSound.h"
#include "game/board/LevelData.h"
#include "game/board/LevelEnums.h"
#include "game/board/Square.h"
#include "game/board/creatorBall.h"
#include "game/play/GameEvent.h"
#include "game/progress/InitScript.h"

engine::Ref<mainscript> mainscript::Instance;
int mainscript::Score = 0;
std::map<int, ItemColor> mainscript::colorsDict;
bool mainscript::StopControl = false;
engine::Vec3 mainscript::lastBall;

void mainscript::Awake() {
  // A duplicate returns before it touches the session link or any other shared state, so the live
  // controller keeps running undisturbed.
  if (Instance && Instance.get() != this) {
    engine().Destroy(&gameObject());
    return;
  }
  Instance = this;
  engine::Log::Info("mainscript: " + gameObject().name());
  ballOnLine = {};
  touchTheBorder = {};
  collidingPoints = {};
  reverseMesh = {};

  // The link is read, changed and stored back, so members not assigned here, such as
  // progressLevel, keep their values.
  LevelData::SessionLink link = LevelData::GetSessionLink();
  currentLevel = link.progressLevel ? link.progressLevel() : 0;
  link.setSessionLevel = [](int level) {
    if (mainscript* live = Instance.get()) live->currentLevel = level;
  };
  // Both callbacks look up Instance at call time instead of capturing this, so they follow the
  // live controller and report 0 stars when there is none.
  link.sessionStars = [] {
    mainscript* live = Instance.get();
    return live ? live->stars : 0;
  };
  LevelData::SetSessionLink(std::move(link));

  if (GameEvent::Links().CountLevel) GameEvent::Links().CountLevel();
  if (!InitScript::Instance) gameObject().AddComponent<InitScript>();
  StopControl = false;
  animTable.clear();
  if (GameEvent::Links().ApplyStoredSound) GameEvent::Links().ApplyStoredSound(engine());
  boxCatapult = engine().Find("boxCatapult");
  boxSecond = engine().Find("boxSecond");
  boxFirst = engine().Find("boxFirst");
  TopBorder = engine().Find("TopBorder");
  Balls = engine().Find("-Ball");
  if (engine::GameObject* creator = engine().Find("Creator")) creatorBall = creator->GetComponent<::creatorBall>();
}

void mainscript::Start() {
  Score = 0;
  if (auto* platform = engine().GetSystem<engine::Platform>()) {
    engine::Preferences& store = platform->preferences();
    noSound = store.GetInt("noSound") == 1;
    // A level in play has not been won.
    store.SetInt("Won", 0);
    store.Save();
  }
  // Second attempt for a builder that Awake did not find.
  if (!creatorBall) {
    if (engine::GameObject* creator = engine().Find("Creator")) creatorBall = creator->GetComponent<::creatorBall>();
  }
  GameEvent::SetStatus(GameState::WaitForPopup);
  if (destroyListener_ == 0) {
    engine::Ref<mainscript> self = this;
    destroyListener_ = Ball::AddDestroyListener([self](ItemColor col) {
      if (mainscript* s = self.get()) s->BlockGame(col);
    });
  }
  // The colours of the previous level must not colour this level's first launcher balls.
  GetColorsInGame();
}

void mainscript::OnDestroy() {
  if (destroyListener_ != 0) Ball::RemoveDestroyListener(destroyListener_);
  destroyListener_ = 0;
  // A rejected duplicate is destroyed too, and must not unregister the live controller.
  if (Instance.get() == this) Instance.Reset();
}

Ball* mainscript::createFirstBall(engine::Vec3 pos) {
  ::creatorBall* builder = creatorBall.get();
  return builder ? builder->createBall(pos, ItemColor::random, true, 1, nullptr) : nullptr;
}

void mainscript::GetColorsInGame() {
  colorsDict.clear();
  int key = 0;
  for (engine::GameObject* object : engine().FindGameObjectsWithTag("Ball")) {
    Ball* b = object->GetComponent<Ball>();
    // Destroyed balls and those on the new-ball layer do not count, so a colour leaves the table
    // together with its last live board ball.
    if (!b || !b->itemKind() || b->Destroyed() || object->layer() == engine::kLayerNewBall) continue;
    const ItemKind& kind = *b->itemKind();
    if (kind.itemType != ItemTypes::Simple && kind.itemType != ItemTypes::Cub) continue;
    if (kind.color == ItemColor::Unbreakable) continue;
    const bool known =
        std::any_of(colorsDict.begin(), colorsDict.end(), [&kind](const auto& e) { return e.second == kind.color; });
    // The key grows only when a colour is added, so there are no gaps: red, blue, red gives 0 =
    // red, 1 = blue.
    if (!known) colorsDict[key++] = kind.color;
  }
}

void mainscript::SetColorsForNewBall() {
  GetColorsInGame();
  engine::GameObject* slot = boxCatapult.get();
  Square* catapult = slot ? slot->GetComponent<Square>() : nullptr;
  Ball* ball = catapult ? catapult->Busy() : nullptr;
  // With an empty table there is no colour to draw, so the catapult ball stays as it is.
  if (!ball || !ball->itemKind() || colorsDict.empty()) return;
  const ItemColor current = ball->itemKind()->color;
  const bool onBoard =
      std::any_of(colorsDict.begin(), colorsDict.end(), [current](const auto& e) { return e.second == current; });
  if (onBoard) return;
  auto it = colorsDict.begin();
  // The draw is an offset from the first entry, so 1 picks the second colour found.
  std::advance(it, engine().random().Range(0, static_cast<int>(colorsDict.size())));
  const ItemColor next = it->second;
  engine::Log::Info("Replace color " + std::string(ToString(next)));
  if (::creatorBall* builder = creatorBall.get()) {
    if (ItemKindPtr kind = builder->GetItemKindByColor(next)) ball->SetItemKind(kind);
  }
}

void mainscript::SetPower(Powerups powerup) {
  if (Ball* ball = lauchingBall.get()) ball->SetPower(powerup);
}

void mainscript::BlockGame(ItemColor /*col*/) {
  block = true;
  const ::creatorBall* builder = creatorBall.get();
  const bool scrolling = builder && builder->levelMoving;
  // Listed balls start the routine only if none is running yet. A scrolling board starts it even
  // with no ball listed, because control must be handed back after a scroll as well.
  if ((!destroyingBalls.empty() && !blockCheckStarted) || scrolling) StartRoutine(GameBlocker());
}

engine::Routine mainscript::GameBlocker() {
  blockCheckStarted = true;
  bool busy = true;
  auto scrolling = [this] {
    const ::creatorBall* builder = creatorBall.get();
    return builder && builder->levelMoving;
  };
  // busy starts true, so at least one end of frame passes before control returns. The loop also
  // waits out BlockedGame, so other code, such as DestroySingle, has to end that status before
  // this routine can finish.
  while (busy || scrolling() || GameEvent::Status() == GameState::BlockedGame) {
    busy = false;
    co_await engine::EndOfFrame();
    for (const engine::Ref<Ball>& b : destroyingBalls) {
      // Refs that have become empty count as gone. Unbreakable balls are skipped, since one left
      // standing in the list would keep the loop waiting.
      if (b && b->itemKind() && b->itemKind()->color != ItemColor::Unbreakable && !b->Destroyed()) busy = true;
    }
  }
  blockCheckStarted = false;
  GameEvent::SetStatus(GameState::Playing);
  destroyingBalls.clear();
  block = false;
}

void mainscript::DestroySingle(engine::GameObject* obj, float /*speed*/) {
  if (!obj) return;
  // Decided before anything is destroyed; the shot's bookkeeping below depends on it.
  const bool shot = newBall == obj || newBall2 == obj;
  Ball* single = obj->GetComponent<Ball>();
  if (PlayRulesInstalled() && single) {
    if (obj->tag() == "light") {
      PlayBoardSound("spark");
      DestroyLine(single, false);
    }
    single->destroy();
  } else {
    engine().Destroy(obj);
  }
  if (!shot) return;
  // The shot ball is gone: once no other ball of the shot flies, the player may shoot again.
  if (newBall == obj) newBall.Reset();
  if (newBall2 == obj) newBall2.Reset();
  Ball* ball = obj->GetComponent<Ball>();
  // A shot ball with setTarget set is taken off the count here: ballsInFlight 1 gives 0 and the
  // player may shoot again, while 3 gives 2 and the status stays BlockedGame.
  const int flying = ballsInFlight - (ball && ball->setTarget ? 1 : 0);
  if (flying <= 0 && GameEvent::Status() == GameState::BlockedGame) GameEvent::SetStatus(GameState::Playing);
}

void mainscript::CheckBallsBorderCross() {
  engine::GameObject* balls = Balls.get();
  if (!balls) return;
  // Border tests may destroy balls; the objects stay until the end of the frame, but copy anyway.
  std::vector<engine::GameObject*> children = balls->children();
  for (engine::GameObject* child : children) {
    if (Ball* b = child->GetComponent<Ball>()) b->CheckBallCrossedBorder();
  }
}

void mainscript::dropUp() {
  if (dropingDown) return;
  ::creatorBall* builder = creatorBall.get();
  engine::GameObject* meshes = engine().Find("-Meshes");
  if (!builder || !meshes) return;
  builder->AddMesh();
  // Stays set until the tween completes and OnMoveFinished clears it, so calls made during the
  // move are ignored and the 0.5 steps cannot overlap.
  dropingDown = true;
  engine::Ref<mainscript> self = this;
  engine::tween::LocalMoveY(*meshes, meshes->transform().localPosition().y + 0.5f, 0.3f)
      .SetEase(engine::Ease::Linear)
      .OnComplete([self] {
        if (mainscript* s = self.get()) s->OnMoveFinished();
      });
}

void mainscript::dropDown() {
  dropingDown = true;
  for (engine::GameObject* object : engine().FindGameObjectsWithTag("Ball")) {
    // The tag also matches balls on other layers, such as the launcher's; only those on the board
    // layer move down.
    if (object->layer() != engine::kLayerBall) continue;
    if (auto* mover = object->GetComponent<bouncer>()) mover->dropDown();
  }
  // Comes after the loop, so the existing balls have been told to leave row 0 before it is filled.
  if (::creatorBall* builder = creatorBall.get()) builder->createRow(0);
}

namespace {

// The parameters are taken by value because the routine outlives the ExtraTimer call; references
// could dangle after the first co_await. With dowhile the wait follows the callback and only
// prolongs the routine.
engine::Routine Timer(float sec, bool dowhile, std::function<void()> callback) {
  if (dowhile) {
    if (callback) callback();
    co_await engine::Seconds(sec);
  } else {
    co_await engine::Seconds(sec);
    if (callback) callback();
  }
}

}  // namespace

engine::RoutineId mainscript::ExtraTimer(float sec, bool dowhile, std::function<void()> callback) {
  return StartRoutine(Timer(sec, dowhile, std::move(callback)));
}

engine::Routine mainscript::ShowArrows() {
  for (;;) {
    co_await engine::Seconds(kHintEverySeconds);
    engine::GameObject* hint = arrows.get();
    // When the hint cannot be shown, a whole new 30 s wait begins instead of a retry on the next
    // frame.
    if (!hint || GameEvent::Status() != GameState::Playing) continue;
    hint->SetActive(true);
    co_await engine::Seconds(kHintShowSeconds);
    // Fetched again because the object may have been destroyed during the wait. The arrows are
    // hidden even if the status has changed meanwhile. In steady play they show at 30 s, hide at
    // 33 s and show again at 63 s.
    if (engine::GameObject* still = arrows.get()) still->SetActive(false);
  }
}

engine::Routine mainscript::CheckColors() {
  // Fills the table at once without touching the catapult ball, whose first check comes a frame
  // later.
  GetColorsInGame();
  for (;;) {
    co_await engine::NextFrame();
    SetColorsForNewBall();
  }
}
