// The session's play rules: scoring state, the pop routine, the detached-ball passes, the clearing
// effects and the per-frame win and loss check.

#include <algorithm>
#include <cmath>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/effects/ParticleBurst.h"
#include "engine/effects/SpriteAnimator.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Layers.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteRenderer.h"
#include "game/board/Ball.h"
#include "game/board/BoardSound.h"
#include "game/board/GameScene.h"
#include "game/board/LevelData.h"
#include "game/board/Square.h"
#include "game/board/WaitForDestroyComponent.h"
#include "game/board/bouncer.h"
#include "game/board/creatorBall.h"
#include "game/play/GameEvent.h"
#include "game/play/LauncherSwap.h"
#include "game/play/Pot.h"
#include "game/play/mainscript.h"

namespace {

constexpr std::uint32_t kBallMask = engine::LayerMask::Bit(engine::kLayerBall);
constexpr int kComboClips = 5;
constexpr int kRippleEvery = 6;
constexpr float kRebindRadius = 0.1f;
// Splits the cells of DestroyAroundCor into a near and a far ring, measured between cell centres.
constexpr float kNearAround = 0.9f;
constexpr float kLineHalf = 10;
// The loop in GrowEffect includes both ends, so up to seven cells get a leaf.
constexpr int kGrowCells = 6;
constexpr float kLeafSeconds = 0.3f;
constexpr int kEffectOrderOverBall = 20;
constexpr int kFlameOrderOverBall = 50;
constexpr const char* kPopTemplate = "Particles/BubbleExplosion";

// One switch for the process. Update and the scene extension both test it, which is how
// RemovePlayRules can silence an extension that stays registered.
bool& RulesOn() {
  static bool on = false;
  return on;
}

// The index counts from 0 and the clip names from 1: index 0 plays combo_1.
void PlayCombo(int index) { PlayBoardSound("combo_" + std::to_string(index + 1)); }

// Hides a ball's picture and those of its decorations while an effect runs over it.
void HideBallAndPrefabs(Ball& b) {
  // Turns off the renderers, not the objects, so the ball keeps its cell and can still be
  // destroyed by the routine that hid it.
  for (engine::SpriteRenderer* r : b.gameObject().GetComponentsInChildren<engine::SpriteRenderer>()) r->SetEnabled(false);
}

int OrderOf(Ball& b) {
  engine::SpriteRenderer* r = b.sprite();
  return r ? r->sortingOrder : 0;
}

// A short looping sprite animation from name_0 .. name_5 at a cell: the flames, leaves and water.
engine::GameObject* MakeEffect(engine::Engine& e, const std::string& name, engine::Vec3 at, int order,
                               engine::GameObject* parent = nullptr) {
  engine::GameObject* fx = e.CreateObject(name + "Effect", parent);
  // The effect sits 5 units nearer in z than its cell; what it covers is also set by the order
  // given by the caller.
  fx->transform().SetPosition({at.x, at.y, at.z - 5});
  auto* pic = fx->AddComponent<engine::SpriteRenderer>();
  pic->sortingOrder = order;
  auto* anim = fx->AddComponent<engine::SpriteAnimator>();
  engine::AnimationClip clip;
  for (int i = 0; i < 6; ++i) clip.frameNames.push_back(name + "_" + std::to_string(i));
  // 6 frames / 0.3 s = 20 frames a second. The clip loops, so the effect lasts until its owner
  // destroys it.
  clip.frameRate = 6 / kLeafSeconds;
  clip.loop = true;
  anim->AddClip("play", std::move(clip));
  anim->Play("play");
  return fx;
}

bool Listed(const std::vector<engine::Ref<Ball>>& list, const Ball* b) {
  return std::any_of(list.begin(), list.end(), [b](const engine::Ref<Ball>& r) { return r.get() == b; });
}

// The pop: 10 dots thrown out and a white ring that widens and fades, all in 0.35 s.
engine::GameObject* BuildBubbleExplosion(engine::Engine& e) {
  constexpr float kPopSeconds = 0.35f;
  engine::GameObject* pop = e.CreateObject("BubbleExplosion");
  auto* burst = pop->AddComponent<engine::ParticleBurst>();
  burst->def.count = 10;
  burst->def.spriteName = "particle_dot";
  burst->def.lifetimeMin = 0.25f;
  burst->def.lifetimeMax = kPopSeconds;
  burst->def.startSize = 0.18f;
  burst->sortingOrder = 200;
  engine::GameObject* ring = e.CreateObject("Ring", pop);
  auto* pic = ring->AddComponent<engine::SpriteRenderer>();
  if (auto* renderer = e.GetSystem<engine::Renderer>()) pic->sprite = renderer->GetSprite("pop_ring");
  pic->sortingOrder = 201;
  auto* anim = ring->AddComponent<engine::SpriteAnimator>();
  engine::AnimationClip clip;
  clip.scale = {{0, {0.4f, 0.4f, 1}}, {kPopSeconds, {1.1f, 1.1f, 1}}};
  clip.alpha = {{0, 1}, {kPopSeconds, 0}};
  anim->AddClip("pop", std::move(clip));
  anim->defaultClip = "pop";
  // The delayed destroy matches the longest dot life and the end of the ring's fade, so the caller
  // has nothing to clean up.
  e.Destroy(pop, kPopSeconds);
  return pop;
}

}  // namespace

// May be called again, for example after RemovePlayRules: the switch and the hook are set each
// time, but the scene extension is added only once, or it would run twice for each scene.
void mainscript::InstallPlayRules() {
  RulesOn() = true;
  InstallLauncherSwap();
  Ball::AfterStopBallHook() = [](Ball& b) { b.AfterStopBallRules(); };
  static bool extensionAdded = false;
  if (extensionAdded) return;
  extensionAdded = true;
  AddGameSceneExtension([](engine::Engine& e) {
    if (!RulesOn()) return;
    if (!e.HasTemplate(kPopTemplate)) e.RegisterTemplate(kPopTemplate, BuildBubbleExplosion);
    // Pots are numbered from 0 without gaps; the search ends at the first missing number, so with
    // no Pot2 a Pot3 would get no component.
    for (int i = 0;; ++i) {
      engine::GameObject* pot = e.Find("Pot" + std::to_string(i));
      if (!pot) break;
      if (!pot->GetComponent<Pot>()) pot->AddComponent<Pot>();
    }
  });
}

void mainscript::RemovePlayRules() {
  RulesOn() = false;
  Ball::AfterStopBallHook() = {};
}

bool mainscript::PlayRulesInstalled() { return RulesOn(); }

// Stars only ever go up here. The steps run in order, so a score that jumps past star3 goes from 0
// to 3 in one call.
int mainscript::StarCount() {
  const LevelData& level = LevelData::Current();
  if (Score >= level.star1 && stars < 1) stars = 1;
  if (Score >= level.star2 && stars < 2) stars = 2;
  if (Score >= level.star3 && stars < 3) stars = 3;
  return stars;
}

void mainscript::SetComboCount(int value) {
  comboCount_ = value;
  // Counts 1 to 5 play combo_1 to combo_5 and higher ones stay at combo_5. From 6 on, combo_4
  // sounds along with it; 0 is silent.
  if (value >= 1) PlayCombo(std::clamp(value - 1, 0, kComboClips - 1));
  if (value >= 6) PlayCombo(3);
}

void mainscript::Update() {
  if (!RulesOn()) return;
  CheckWinAndLoss();
  // Called for its effect on stars; the returned count is not needed here.
  StarCount();
}

void mainscript::CheckWinAndLoss() {
  const std::optional<TargetType> type = LevelData::GetTarget();
  const bool round = type == TargetType::Round;
  const bool met = LevelData::CheckTargetComplete();
  const GameState status = GameEvent::Status();
  // Tested before the block check below, so a met target other than Round wins even while block is
  // set or the status is BlockedGame.
  if (!round && met && (status == GameState::Playing || status == GameState::BlockedGame)) {
    GameEvent::SetStatus(GameState::WinProccess);
    return;
  }
  if (status != GameState::Playing || block) return;
  if (met && (!round || status == GameState::WaitForTarget2)) {
    GameEvent::SetStatus(GameState::WinProccess);
  } else if (LevelData::LimitAmount() <= 0 && !newBall && !met) {
    // Spent moves alone do not lose the game: newBall must be empty too. SeekAndDestroyAloneBall
    // empties it after its wait for the balls being destroyed, so the last shot can still meet the
    // target.
    GameEvent::SetStatus(GameState::OutOfMoves);
  }
}

void mainscript::destroyBallsArray(std::vector<engine::Ref<Ball>> b, float /*speed*/, bool byPower,
                                   std::function<void()> callback) {
  // Copy without duplicates before the first wait: the caller empties its list right after.
  std::vector<engine::Ref<Ball>> unique;
  for (const engine::Ref<Ball>& r : b) {
    // Empty references and repeats are dropped, so a ball listed twice is destroyed and scored
    // once.
    if (r && !Listed(unique, r.get())) unique.push_back(r);
  }
  StartRoutine(DestroyCor(std::move(unique), byPower, std::move(callback)));
}

// Destroys the balls one physics step apart. The list is taken by value because the routine
// outlives the call that started it.
engine::Routine mainscript::DestroyCor(std::vector<engine::Ref<Ball>> b, bool byPower, std::function<void()> callback) {
  int scoreCounter = 1;
  int soundCounter = 0;
  for (const engine::Ref<Ball>& r : b) {
    if (!r) continue;
    // Every ball is listed before the wait for its turn, and the check keeps one that FallBalls
    // has already added from appearing twice.
    if (!Listed(destroyingBalls, r.get())) destroyingBalls.push_back(r);
    // The 6th, 12th, 18th ball and so on add a random combo sound.
    if (++soundCounter % kRippleEvery == 0) PlayCombo(engine().random().Range(0, 4));
    co_await engine::FixedStep();
    // The ball may have gone during the wait, so it is read again; one that has gone does not move
    // the score counter on.
    Ball* ball = r.get();
    if (!ball) continue;
    // The counter starts at 1 and is raised first, so the first ball gets 2, the second 3.
    ball->scoreCombo = ++scoreCounter;
    ball->destroy(byPower, {}, {}, false, 0);
  }
  // Reached for an empty list too, so a caller that waits on the callback is not left hanging.
  if (callback) callback();
}

void mainscript::MultSeekAndDestroyAloneBall() { StartRoutine(MultSeekCor()); }

// The second pass starts only when the first has finished its waits, so it builds the connections
// anew from the board the first one left.
engine::Routine mainscript::MultSeekCor() {
  co_await SeekAndDestroyAloneBall({});
  co_await SeekAndDestroyAloneBall({});
  co_await engine::NextFrame();
}

void mainscript::connectNearBallsGlobal() {
  auto* physics = engine().GetSystem<engine::Physics2D>();
  if (!physics) return;
  // Lives for the whole loop, so the neighbour queries of all the balls share one batch.
  engine::Physics2D::QueryBatch batch(*physics);
  for (engine::GameObject* object : engine().FindGameObjectsWithTag("Ball")) {
    if (object->layer() != engine::kLayerBall) continue;
    if (Ball* ball = object->GetComponent<Ball>()) ball->connectNearBalls();
  }
}

// One full pass: rebuild the neighbour links, drop the detached groups, bind balls to cells, then
// wait for the destruction to end before the next shot is prepared. The links come first because
// the search for detached balls reads nearBalls.
engine::Routine mainscript::SeekAndDestroyAloneBall(std::function<void()> onDone) {
  newBall2.Reset();
  connectNearBallsGlobal();
  destringAloneBall = true;
  // Held as references because dropping a group can change or remove objects that the loop has yet
  // to visit.
  std::vector<engine::Ref<engine::GameObject>> snapshot;
  for (engine::GameObject* object : engine().FindGameObjectsWithTag("Ball")) snapshot.emplace_back(object);
  ClearControl();
  std::vector<engine::Ref<Ball>> L;
  for (const engine::Ref<engine::GameObject>& ref : snapshot) {
    engine::GameObject* object = ref.get();
    Ball* b = object ? object->GetComponent<Ball>() : nullptr;
    // InControl skips balls already recorded in this pass, so one group is not searched again from
    // each of its members.
    if (!b || InControl(b) || b->nearBalls.size() > 6 || b->falling || b->enabled()) continue;
    b->checkNearestBall(L);
    if (!L.empty()) FallBalls(L);
  }
  destringAloneBall = false;
  StartRoutine(getBallsForMesh());
  dropingDown = false;
  if (::creatorBall* builder = creatorBall.get()) builder->MoveLevelDown();
  co_await engine::EndOfFrame();
  // Nothing below may run while a WaitForDestroyComponent is alive: emptying newBall, leaving
  // BlockedGame and dealing colours all wait for the board to settle.
  co_await engine::While([] { return WaitForDestroyComponent::LiveCount() > 0; });
  newBall.Reset();
  if (GameEvent::Status() == GameState::BlockedGame) GameEvent::SetStatus(GameState::Playing);
  SetColorsForNewBall();
  co_await engine::EndOfFrame();
  if (onDone) onDone();
}

void mainscript::ClearControl() {
  controlArray.clear();
  // A new generation makes every older mark stale at once, with no visit to the balls: one marked
  // 7 stops counting as soon as this becomes 8.
  ++controlGeneration;
}

// The list and the mark must be written together, as InControl looks only at the mark. That spares
// a search of the list for every ball.
void mainscript::AddToControl(Ball* ball) {
  controlArray.emplace_back(ball);
  ball->controlMark = controlGeneration;
}

bool mainscript::InControl(const Ball* ball) const { return ball->controlMark == controlGeneration; }

void mainscript::FallBalls(const std::vector<engine::Ref<Ball>>& b) {
  for (const engine::Ref<Ball>& r : b) {
    Ball* ball = r.get();
    if (!ball) continue;
    if (!Listed(destroyingBalls, ball)) destroyingBalls.push_back(r);
    // A ball already destroyed is still listed above but must not start to fall.
    if (!ball->Destroyed()) ball->StartFall();
  }
}

// Gives each free cell the ball lying over its centre, so that cells and balls agree again after a
// shot.
engine::Routine mainscript::getBallsForMesh() {
  auto* physics = engine().GetSystem<engine::Physics2D>();
  if (physics) {
    engine::Physics2D::QueryBatch batch(*physics);
    // One query per board cell after every shot: reuse the result buffer.
    std::vector<engine::Collider2D*> found;
    for (engine::GameObject* object : engine().FindGameObjectsWithTag("Mesh")) {
      auto* cell = object->GetComponent<Square>();
      // A busy cell takes no ball, so it needs no query.
      if (!cell || cell->Busy()) continue;
      physics->OverlapCircleAll(object->transform().position().xy(), kRebindRadius, found, kBallMask);
      for (engine::Collider2D* c : found) {
        auto* b = c->gameObject().GetComponent<Ball>();
        // Busy is tested again for each hit, because the first ball found fills the cell and later
        // ones must not replace it.
        if (!b || cell->Busy()) continue;
        cell->SetBusy(b);
        if (auto* bnc = b->gameObject().GetComponent<bouncer>()) bnc->offset = cell->offset;
      }
    }
  }
  co_await engine::Seconds(0.2f);
}

void mainscript::destroyAllballs() {
  engine::GameObject* balls = Balls.get();
  if (!balls) return;
  // A copy, since destroying a ball may change the parent's list of children during the loop.
  std::vector<engine::GameObject*> children = balls->children();
  for (engine::GameObject* child : children) {
    if (child->tag() == "centerball") continue;
    if (Ball* b = child->GetComponent<Ball>()) b->destroy();
  }
}

void mainscript::DestroyAround(Ball* thisBall, int radius, std::function<void()> callback) {
  if (!thisBall) {
    if (callback) callback();
    return;
  }
  StartRoutine(DestroyAroundCor(thisBall, radius, std::move(callback)));
}

// Burns the cells around a ball from the inside out, then destroys what they held. Cells, balls
// and flames are kept as references because the routine waits many times between finding and using
// them.
engine::Routine mainscript::DestroyAroundCor(engine::Ref<Ball> thisBall, int radius, std::function<void()> callback) {
  Ball* origin = thisBall.get();
  ::creatorBall* builder = creatorBall.get();
  if (!origin || !builder || !origin->square) {
    if (callback) callback();
    co_return;
  }
  Square* own = origin->square.get();
  std::vector<engine::Ref<Square>> cells;
  for (Square* sq : builder->GetSquaresAround(own, radius)) cells.emplace_back(sq);
  // Taken before the first wait; the sweeps then no longer depend on the origin ball being there.
  const engine::Vec2 p = origin->transform().position().xy();
  std::vector<engine::Ref<engine::GameObject>> effects;
  std::vector<engine::Ref<Ball>> area;
  for (int sweep = 0; sweep < 3; ++sweep) {
    for (const engine::Ref<Square>& ref : cells) {
      Square* sq = ref.get();
      if (!sq) continue;
      const float d = engine::Vec2::Distance(sq->transform().position().xy(), p);
      // Sweep 0 takes the ball's own cell, sweep 1 the cells up to 0.9 away, sweep 2 the rest: a
      // cell at 0.7 burns in sweep 1, one at 1.4 in sweep 2.
      const bool in = sweep == 0 ? sq == own : (sweep == 1 ? (sq != own && d > 0 && d <= kNearAround) : (sq != own && d > kNearAround));
      if (!in) continue;
      Ball* b = sq->Busy();
      const int order = b ? OrderOf(*b) + kFlameOrderOverBall : kFlameOrderOverBall;
      effects.emplace_back(MakeEffect(engine(), "flame", sq->transform().position(), order));
      if (b) {
        HideBallAndPrefabs(*b);
        if (sweep == 0) WaitForDestroyComponent::Mark(b->gameObject());
        area.emplace_back(b);
      }
      if (sweep == 0) {
        co_await engine::EndOfFrame();
      } else {
        co_await engine::Seconds(0.0001f);
      }
    }
  }
  // Three pops 0.1 s apart, so the last flame is seen for 0.3 s before the balls go.
  for (int tick = 0; tick < 3; ++tick) {
    co_await engine::Seconds(0.1f);
    PlayBoardSound("pops");
  }
  // Read now, because the capture below moves callback away.
  const bool removeFlames = static_cast<bool>(callback);
  destroyBallsArray(area, 0, false, [this, effects, callback = std::move(callback), removeFlames] {
    if (!removeFlames) return;
    for (const auto& fx : effects) {
      if (fx) engine().Destroy(fx.get());
    }
    callback();
  });
}

void mainscript::GrowEffectPub(Ball* thisBall, std::function<void()> callback) {
  if (!thisBall) {
    if (callback) callback();
    return;
  }
  StartRoutine(GrowEffect(thisBall, std::move(callback)));
}

// Grows leaves cell by cell along one column, then destroys the covered balls in the same order.
// If the ball, the builder or the cell is missing, it only plays the sound and calls back.
engine::Routine mainscript::GrowEffect(engine::Ref<Ball> thisBall, std::function<void()> callback) {
  PlayBoardSound("leaf");
  Ball* grow = thisBall.get();
  ::creatorBall* builder = creatorBall.get();
  if (!grow || !builder || !grow->square) {
    if (callback) callback();
    co_return;
  }
  int col = grow->square->col;
  int row = grow->square->row - 1;
  // The column starts at the first aimed ball when it has a cell; otherwise at the row before the
  // grow ball's own, in the same column.
  if (Ball* aimed = ballOnLine[0].get(); aimed && aimed->square) {
    col = aimed->square->col;
    row = aimed->square->row;
  }
  std::vector<engine::Ref<Square>> column;
  // Runs towards lower rows: from row 8 it covers 8 down to 2. Cells the builder does not have are
  // skipped.
  for (int r = row; r >= row - kGrowCells; --r) {
    if (Square* sq = builder->GetSquare(r, col)) column.emplace_back(sq);
  }
  HideBallAndPrefabs(*grow);
  // Its cell has been read above; nothing after this line uses the ball.
  grow->destroy();
  std::vector<engine::Ref<engine::GameObject>> leaves;
  for (const engine::Ref<Square>& ref : column) {
    Square* sq = ref.get();
    if (!sq) continue;
    Ball* b = sq->Busy();
    const int order = b ? OrderOf(*b) + kEffectOrderOverBall : kEffectOrderOverBall;
    // The leaf is made a child of its cell, which is how the second loop finds the cell again.
    leaves.emplace_back(MakeEffect(engine(), "leaf", sq->transform().position(), order, &sq->gameObject()));
    // The ball may vanish while the leaf grows, so it is held by reference and checked before it
    // is hidden.
    engine::Ref<Ball> held = b;
    if (b) WaitForDestroyComponent::Mark(b->gameObject());
    // The leaf's six frames; its last frame is where it covers the ball.
    co_await engine::Seconds(kLeafSeconds);
    if (Ball* still = held.get()) HideBallAndPrefabs(*still);
    co_await engine::FixedStep();
  }
  for (const engine::Ref<engine::GameObject>& leaf : leaves) {
    engine::GameObject* fx = leaf.get();
    if (!fx) continue;
    if (engine::GameObject* cellObject = fx->parent()) {
      // Asks the cell for its ball at this moment, which need not be the one that was there when
      // the leaf grew.
      if (Square* sq = cellObject->GetComponent<Square>(); sq && sq->Busy()) sq->Busy()->destroy();
    }
    engine().Destroy(fx);
    co_await engine::Seconds(0.05f);
  }
  if (callback) callback();
}

std::vector<engine::Ref<Ball>> mainscript::GetLine(Ball* ball) {
  std::vector<engine::Ref<Ball>> line;
  if (!ball) return line;
  // The ball itself comes first and is returned even without physics. The cast also passes through
  // it, so Listed keeps it from being added twice.
  line.emplace_back(ball);
  auto* physics = engine().GetSystem<engine::Physics2D>();
  if (!physics) return line;
  const engine::Vec2 p = ball->transform().position().xy();
  for (const engine::RaycastHit2D& hit : physics->LinecastAll(p - engine::Vec2{kLineHalf, 0}, p + engine::Vec2{kLineHalf, 0}, kBallMask)) {
    Ball* b = hit.collider ? hit.collider->gameObject().GetComponent<Ball>() : nullptr;
    if (b && !Listed(line, b)) line.emplace_back(b);
  }
  return line;
}

void mainscript::DestroyLine(Ball* ball, bool waterEffect, std::function<void()> callback) {
  ::creatorBall* builder = creatorBall.get();
  if (!ball || !builder) {
    if (callback) callback();
    return;
  }
  std::vector<engine::Ref<Ball>> line = GetLine(ball);
  std::vector<engine::Ref<Square>> cells;
  if (ball->square) {
    const int col = ball->square->col;
    const int row = ball->square->row;
    // The same row, ten columns to each side. A ball without a cell leaves this list empty.
    for (Square* sq : builder->GetSquares({static_cast<float>(col - 10), static_cast<float>(row)},
                                          {static_cast<float>(col + 10), static_cast<float>(row)}, true)) {
      cells.emplace_back(sq);
    }
  }
  if (waterEffect) {
    StartRoutine(WaterEffectCor(ball, std::move(cells), std::move(callback)));
    return;
  }
  // Only the plain line raises the combo here; the water path has returned by now. It destroys the
  // balls the cast found, while the water works on cells.
  SetComboCount(ComboCount() + 1);
  destroyBallsArray(line, 0, false, std::move(callback));
}

engine::Routine mainscript::WaterEffectCor(engine::Ref<Ball> ball, std::vector<engine::Ref<Square>> b,
                                           std::function<void()> callback) {
  Ball* centre = ball.get();
  // Read before any wait, as the ball may be the one destroyed further down.
  const engine::Vec2 p = centre ? centre->transform().position().xy() : engine::Vec2{};
  for (const engine::Ref<Square>& ref : b) {
    // Set on every ball of the row before the first destroy below.
    if (Square* sq = ref.get(); sq && sq->Busy()) sq->Busy()->disableBasicExplosion = true;
  }
  // Nearest cells first, so the water spreads from the ball to both sides. Cells at equal distance
  // keep their order, and empty references get 1e9 and go last.
  std::stable_sort(b.begin(), b.end(), [p](const engine::Ref<Square>& x, const engine::Ref<Square>& y) {
    const float dx = x ? engine::Vec2::Distance(x->transform().position().xy(), p) : 1e9f;
    const float dy = y ? engine::Vec2::Distance(y->transform().position().xy(), p) : 1e9f;
    return dx < dy;
  });
  if (Ball* launched = latestLaunchedBall.get()) launched->destroy();
  std::vector<engine::Ref<engine::GameObject>> waves;
  int i = 0;
  for (const engine::Ref<Square>& ref : b) {
    Square* sq = ref.get();
    if (sq) {
      Ball* held = sq->Busy();
      const int order = held ? OrderOf(*held) + kEffectOrderOverBall : kEffectOrderOverBall;
      engine::GameObject* fx = MakeEffect(engine(), "water", sq->transform().position(), order, &sq->gameObject());
      WaitForDestroyComponent::Mark(*fx);
      waves.emplace_back(fx);
      if (held) HideBallAndPrefabs(*held);
    }
    // Waits after items 0, 2, 4 and so on: the nearest cell appears alone, then two at a time,
    // which in a full row are the left and right neighbours.
    if (i++ % 2 == 0) co_await engine::Seconds(0.02f);
  }
  PlayBoardSound("wave");
  for (const engine::Ref<Square>& ref : b) {
    // The cell is asked again after the waits, so a ball that has left it in the meantime is not
    // touched.
    if (Square* sq = ref.get(); sq && sq->Busy()) {
      Ball* held = sq->Busy();
      WaitForDestroyComponent::Mark(held->gameObject());
      held->destroy(true, {Powerups::WATER}, {}, false, 0);
    }
    co_await engine::Seconds(0.01f);
  }
  // The waves stay until the whole row has been destroyed, then go together.
  for (const engine::Ref<engine::GameObject>& fx : waves) {
    if (fx) engine().Destroy(fx.get());
  }
  if (callback) callback();
}
