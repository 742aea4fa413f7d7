// The play rules of a ball: the after-stick sequence, the match check, destroy with its kind rules,
// points, the ceiling search, falling, powers, shells and freed pets.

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
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/Tweens.h"
#include "game/board/Ball.h"
#include "game/board/BallPet.h"
#include "game/board/BoardSound.h"
#include "game/board/LevelData.h"
#include "game/board/LevelEditorBase.h"
#include "game/board/Square.h"
#include "game/board/WaitForDestroyComponent.h"
#include "game/board/bouncer.h"
#include "game/board/creatorBall.h"
#include "game/play/BoostVariables.h"
#include "game/play/GameEvent.h"
#include "game/play/mainscript.h"

namespace {

constexpr std::uint32_t kBallMask = engine::LayerMask::Bit(engine::kLayerBall);
constexpr float kNearRadius = 0.5f;
// Links between balls compare centre distances with this value, while FloodColour uses the wider
// radius below, so the first step out of a landed ball is stricter than the steps after it.
constexpr float kGroupReach = 0.9f;
constexpr float kFloodRadius = 1.0f;
constexpr float kHangBelowTop = 0.5f;
constexpr float kFallRadius = 0.3f;
constexpr std::size_t kMaxNear = 8;
constexpr std::size_t kMaxLights = 10;
constexpr float kPopupRise = 0.6f;
constexpr float kPopupSeconds = 1.0f;
// Flight timing: the dip lasts until 0.2 s, the rise ends at 0.5 s, and the object goes at 0.6 s,
// so it rests on its goal for the last tenth.
constexpr float kFlySeconds = 0.5f;
constexpr float kFlyDipAt = 0.2f;
constexpr float kFlyGone = 0.6f;

mainscript* Session() { return mainscript::Instance.get(); }
creatorBall* Builder() { return creatorBall::Instance.get(); }

struct DestroyListener {
  int id;
  std::function<void(ItemColor)> fn;
};
// A function-local static, so it exists by the time the first caller registers, even during static
// initialisation. The list is shared by all balls.
std::vector<DestroyListener>& DestroyListeners() {
  static std::vector<DestroyListener> listeners;
  return listeners;
}

// A ball without a kind fails here, and that is what lets callers read itemKind()->color straight
// after this test.
bool Groups(const Ball& b) {
  return b.itemKind() && (b.itemKind()->itemType == ItemTypes::Simple || b.itemKind()->itemType == ItemTypes::Cub);
}

bool Contains(const std::vector<engine::Ref<Ball>>& list, const Ball* b) {
  return std::any_of(list.begin(), list.end(), [b](const engine::Ref<Ball>& r) { return r.get() == b; });
}

// Depth-first flood from b over touching balls of b's colour.
void FloodColour(Ball& from, std::vector<engine::Ref<Ball>>& group) {
  auto* physics = from.engine().GetSystem<engine::Physics2D>();
  if (!physics || !from.itemKind()) return;
  const engine::Vec2 p = from.transform().position().xy();
  for (engine::Collider2D* c : physics->OverlapCircleAll(p, kFloodRadius, kBallMask)) {
    Ball* n = c->gameObject().GetComponent<Ball>();
    if (!n || !Groups(*n) || n->itemKind()->color != from.itemKind()->color) continue;
    // The overlap query can return a collider whose edge reaches into the circle while its centre
    // lies outside, hence the second distance test. Contains ends the recursion: two touching
    // balls would otherwise call each other without end.
    if (engine::Vec2::Distance(n->transform().position().xy(), p) > kFloodRadius || Contains(group, n)) continue;
    // Added before recursing, so the nested call already sees this ball as visited.
    group.emplace_back(n);
    FloodColour(*n, group);
  }
}

}  // namespace

// Ids count up from 1 and are not handed out again, so removing an id a second time does nothing.
int Ball::AddDestroyListener(std::function<void(ItemColor)> listener) {
  static int next = 0;
  DestroyListeners().push_back({++next, std::move(listener)});
  return next;
}

void Ball::RemoveDestroyListener(int id) {
  std::erase_if(DestroyListeners(), [id](const DestroyListener& l) { return l.id == id; });
}

// Runs the match check, then the powers, whose callback repeats the match check on the changed
// board. Both steps can lead to this ball's removal, so a ref is kept and tested before any member
// is read again.
void Ball::AfterStopBallRules() {
  engine::Ref<Ball> self = this;
  DestroyMatchColors();
  ExecutPowerupsAround([self] {
    if (Ball* b = self.get()) b->DestroyMatchColors();
  });
  if (!self) return;
  if (itemKind_ && itemKind_->itemType == ItemTypes::Simple) CheckNearBreakable();
  // The clamp keeps the index within slots 0 to 2; a num of 5 clears slot 2. This comes after the
  // powers because the WATER case reads slot 0.
  if (mainscript* s = Session()) s->ballOnLine[static_cast<std::size_t>(std::clamp(num, 0, 2))].Reset();
  newBall = false;
}

// The search for loose balls runs whether or not a group was found, because checkNearestColor
// either calls the callback itself or hands it on with the group. checkBall is released at once,
// without waiting for that callback.
void Ball::DestroyMatchColors() {
  checkNearestColor([] {
    if (mainscript* s = Session()) s->MultSeekAndDestroyAloneBall();
  });
  if (mainscript* s = Session()) s->checkBall.Reset();
}

// Builds the group from this ball, its direct neighbours and the flood behind each of them. A red
// ball touching one red that touches another counts 1, then 2, then 3, and so reaches the normal
// threshold.
void Ball::checkNearestColor(std::function<void()> callback) {
  if (destroyed_ || !itemKind_) {
    if (callback) callback();
    return;
  }
  std::vector<engine::Ref<Ball>> group{this};
  const engine::Vec2 p = transform().position().xy();
  // Candidates are found by tag, so a ball that StartFall has retagged no longer joins a group.
  for (engine::GameObject* object : engine().FindGameObjectsWithTag("Ball")) {
    Ball* b = object->GetComponent<Ball>();
    if (!b || !Groups(*b)) continue;
    // A boosted ball accepts neighbours of different colours, and each flood then follows that
    // neighbour's own colour. Between a red and a blue cluster it takes both.
    if (!colorBoost && b->itemKind()->color != itemKind_->color) continue;
    const float d = engine::Vec2::Distance(b->transform().position().xy(), p);
    // A distance of zero is this ball itself, which is already first in the list.
    if (d <= 0 || d > kGroupReach) continue;
    // A ball reached by an earlier flood can be listed a second time. That takes at least three
    // different balls in the list, so repeats cannot lift a group that is too small over the
    // threshold.
    group.emplace_back(b);
    FloodColour(*b, group);
  }
  // The boosted ball counts as a member, so one neighbour is enough for it; a plain ball needs two
  // others of its colour.
  const std::size_t threshold = colorBoost ? 2 : 3;
  mainscript* s = Session();
  if (group.size() < threshold && s) s->SetComboCount(0);
  if (s) s->dropingDown = false;
  FindLight(this);
  // On this path the callback has to be run here; on the other one destroyBallsArray receives it.
  if (group.size() < threshold || !s) {
    if (callback) callback();
    return;
  }
  s->SetComboCount(s->ComboCount() + 1);
  s->destroyBallsArray(group, 0.00001f, false, std::move(callback));
}

// Looks at what this ball touches: a light is destroyed together with the ball that reached it,
// and a cloud is given a random colour. checkNearestColor calls it before the group size is
// judged, so it also works on a miss.
void Ball::FindLight(Ball* activatedByBall) {
  auto* physics = engine().GetSystem<engine::Physics2D>();
  mainscript* s = Session();
  if (!physics || !s) return;
  std::vector<engine::Collider2D*> hits = physics->OverlapCircleAll(transform().position().xy(), kNearRadius, kBallMask);
  if (hits.size() > kMaxLights) hits.resize(kMaxLights);
  for (engine::Collider2D* c : hits) {
    // Read again for each hit, so the remaining ones are skipped if the game leaves the playing
    // state during the loop.
    if (GameEvent::Status() != GameState::Playing) continue;
    engine::GameObject& object = c->gameObject();
    if (object.tag() == "light") {
      s->DestroySingle(&object, 0.1f);
      if (activatedByBall) s->DestroySingle(&activatedByBall->gameObject(), 0.1f);
    } else if (object.tag() == "cloud") {
      if (Ball* b = object.GetComponent<Ball>()) {
        if (creatorBall* builder = Builder()) {
          if (ItemKindPtr kind = builder->GetItemKindByColor(builder->GetRandomColor())) b->SetItemKind(kind);
        }
      }
    }
  }
}

// Three cases leave before the ordinary removal: an unbreakable ball stays, a shell with rows left
// shows its next one, and a target pet flies away. destroyAnyway skips the first two but not the
// third. Once destruction has started, a further call returns without running its callback.
void Ball::destroy(bool destroyAnyway, std::vector<Powerups> disablePower, std::function<void()> callback, bool flag,
                   int score) {
  if (destroyStarted) return;
  const ItemKindPtr kind = itemKind_;
  if (kind && kind->color == ItemColor::Unbreakable && !destroyAnyway) {
    WaitForDestroyComponent::Unmark(gameObject());
    if (engine::SpriteRenderer* pic = sprite()) pic->SetEnabled(true);
    if (callback) callback();
    return;
  }
  if (kind && kind->itemType == ItemTypes::Breakable && kind->appearBallAfterDestroyNum >= 1 && !destroyAnyway) {
    SetDestroyed(false);
    // With no next row to show, this calls destroy(true) on the same ball. That call passes over
    // this branch, so the two methods do not keep calling each other.
    OpenBreakableBall();
    // The shell stays as its next row: it is settled, or the input blocker would wait for it forever.
    if (mainscript* s = Session()) std::erase_if(s->destroyingBalls, [this](const engine::Ref<Ball>& r) { return r.get() == this; });
    if (callback) callback();
    return;
  }
  // Set before listeners, effects and powers run, since a power that clears an area can come back
  // to this very ball.
  destroyStarted = true;
  SetDestroyed(true);
  mainscript* s = Session();
  if (isTarget && LevelData::GetTarget() == TargetType::RescuePets) {
    if (engine::SpriteRenderer* pic = sprite()) pic->SetEnabled(true);
    if (s) std::erase_if(s->destroyingBalls, [this](const engine::Ref<Ball>& r) { return r.get() == this; });
    // The flight removes the object itself when it ends. This path gives no points, calls no
    // listeners and fires no power.
    if (s) s->StartRoutine(FlyToTarget());
    engine::Log::Info("/Ball/ (destroy method line 1489) Instantiate flycat");
    if (callback) callback();
    return;
  }
  // Leaving the ball layer takes it out of the kBallMask queries and out of the ceiling search, so
  // it stops supporting its neighbours at once.
  if (gameObject().name().starts_with("ball")) gameObject().SetLayer(engine::kLayerDefault);
  const ItemColor colour = kind ? kind->color : ItemColor::NONE;
  // Iterates over a copy, so a listener may add or remove listeners while it runs. One removed
  // during this pass is still called this time.
  std::vector<DestroyListener> listeners = DestroyListeners();
  for (const DestroyListener& l : listeners) l.fn(colour);
  if (!disableBasicExplosion && engine().HasTemplate("Particles/BubbleExplosion")) {
    engine::GameObject* pop = engine().Instantiate("Particles/BubbleExplosion", transform().position() + engine::Vec3{0, 0, -20});
    if (auto* burst = pop ? pop->GetComponent<engine::ParticleBurst>() : nullptr) burst->def.startColor = GetScoreColor();
  }
  if (engine::BoxCollider2D* box = boxCollider()) box->SetEnabled(false);
  if (engine::CircleCollider2D* circle = circleCollider()) circle->SetEnabled(false);
  if (s) std::erase_if(s->destroyingBalls, [this](const engine::Ref<Ball>& r) { return r.get() == this; });
  // A falling shell that still has rows left skips its effect.
  if (kind && !kind->onDestroyEffect.empty() && engine().HasTemplate(kind->onDestroyEffect) &&
      !(falling && kind->itemType == ItemTypes::Breakable && kind->appearBallAfterDestroyNum >= 1)) {
    engine().Instantiate(kind->onDestroyEffect, transform().position());
  }
  if (isTarget && LevelData::GetTarget() == TargetType::Top && engine().HasTemplate("Prefabs/TargetStar")) {
    engine().Instantiate("Prefabs/TargetStar", transform().position());
  }
  // With flag set, score is used as given, even 0. Otherwise the combo multiplies the kind's
  // score: a scoreCombo of 2 and a score of 30 give 60, and a ball without a kind counts as 10.
  PopupScore(flag ? score : scoreCombo * (kind ? kind->score : 10), transform().position());
  // A power named in disablePower is not fired: the callback runs and the object is destroyed
  // directly.
  if (std::find(disablePower.begin(), disablePower.end(), powerUp_) != disablePower.end()) {
    if (callback) callback();
    engine().Destroy(&gameObject());
    return;
  }
  // A power can finish later, when the ball may be gone, so the lambda holds a ref. Without a
  // power to run, ExecutePowerup calls it immediately and the object is destroyed within this same
  // call.
  engine::Ref<Ball> self = this;
  ExecutePowerup([self, callback = std::move(callback)] {
    if (callback) callback();
    Ball* b = self.get();
    if (!b) return;
    if (b->PowerUp() != Powerups::NONE) b->DestroyMatchColors();
    b->engine().Destroy(&b->gameObject());
  });
}

// The first matching test wins, so colour can outrank power: a YELLOW ball carrying FIRE gets the
// yellow, because the FIRE test comes later. An Extra ball matches the first test whatever its
// colour or power.
engine::Color Ball::GetScoreColor() const {
  const ItemColor c = itemKind_ ? itemKind_->color : ItemColor::NONE;
  const ItemTypes t = itemKind_ ? itemKind_->itemType : ItemTypes::Simple;
  if (c == ItemColor::RED || t == ItemTypes::Extra) return engine::Color::Hex(0xFF3D82);
  if (c == ItemColor::YELLOW || powerUp_ == Powerups::TRIPLE) return engine::Color::Hex(0xFECD24);
  if (c == ItemColor::GREEN || powerUp_ == Powerups::GROW) return engine::Color::Hex(0x19C91B);
  if (c == ItemColor::BLUE || powerUp_ == Powerups::WATER || t == ItemTypes::Breakable)
    return engine::Color::Hex(0x29B2FF);
  if (c == ItemColor::VIOLET) return engine::Color::Hex(0xC13AC4);
  if (c == ItemColor::ORANGE || powerUp_ == Powerups::FIRE) return engine::Color::Hex(0xFF5A04);
  return engine::Color::Hex(0xFF0000);
}

std::function<void(int)>& Ball::PopupScoreHook() {
  static std::function<void(int)> hook;
  return hook;
}

// The points are added and the hook is told before the visibility check, so switching popups off
// changes only what is drawn.
void Ball::PopupScore(int value, engine::Vec3 pos) {
  mainscript::Score += value;
  if (const auto& hook = PopupScoreHook()) hook(value);
  if (!LevelEditorBase::THIS || !LevelEditorBase::THIS->showPopupScores) return;
  engine::GameObject* canvas = engine().Find("CanvasScore");
  engine::GameObject* popup = engine().CreateObject("popupScore", canvas);
  popup->transform().SetPosition({pos.x, pos.y, -30});
  popup->transform().SetLocalScale(1.0f);
  auto* text = popup->AddComponent<engine::WorldText>();
  text->text = std::to_string(value);
  text->worldSize = 0.4f;
  text->sortingOrder = 300;
  text->style.align = engine::TextAlign::Center;
  text->style.bold = true;
  text->style.color = engine::Color::White();
  text->style.outline = 3;
  text->style.outlineColor = GetScoreColor();
  engine::tween::Move(*popup, {pos.x, pos.y + kPopupRise, -30}, kPopupSeconds).SetEase(engine::Ease::OutQuad);
  // The same duration as the tween, so the text disappears as its rise ends.
  engine().Destroy(popup, kPopupSeconds);
}

// Stores the links that checkNearestBall and ExecutPowerupsAround walk. After balls have moved or
// landed it has to run again before those two, or they follow old neighbours.
void Ball::connectNearBalls() {
  nearBalls.clear();
  auto* physics = engine().GetSystem<engine::Physics2D>();
  if (physics) {
    // Runs for every board ball after each shot: reuse the result buffer.
    static std::vector<engine::Collider2D*> found;
    physics->OverlapCircleAll(transform().position().xy(), kNearRadius, found, kBallMask);
    for (engine::Collider2D* c : found) {
      if (nearBalls.size() >= kMaxNear) break;
      Ball* b = c->gameObject().GetComponent<Ball>();
      if (b && b != this) nearBalls.emplace_back(b);
    }
  }
  countNEarBalls = static_cast<int>(nearBalls.size());
}

// Returns true when a chain of neighbours leads to the ceiling. L collects the balls visited: on
// success they are put under control and L is emptied, so later searches can stop at any of them;
// on failure L holds every ball reached. Without a session the answer is true, so the ball counts
// as held.
bool Ball::checkNearestBall(std::vector<engine::Ref<Ball>>& L) {
  mainscript* s = Session();
  if (!s) return true;
  const float top = s->TopBorder ? s->TopBorder->transform().position().y : topBorder;
  // With the border at y 5, a ball at 4.6 is 0.4 below it and hangs by itself; one at 3.8 must
  // find support through its neighbours.
  if (top - transform().position().y <= kHangBelowTop || s->InControl(this)) {
    for (const engine::Ref<Ball>& b : L) {
      if (b && !s->InControl(b.get())) s->AddToControl(b.get());
    }
    L.clear();
    return true;
  }
  L.emplace_back(this);
  const engine::Vec2 p = transform().position().xy();
  // Copy: the recursion may touch other lists, never this one, but keep it independent anyway.
  std::vector<engine::Ref<Ball>> near = nearBalls;
  for (const engine::Ref<Ball>& ref : near) {
    Ball* n = ref.get();
    // Links can be older than the board: a ball that is falling or being destroyed has changed
    // layer and holds nothing up.
    if (!n || n->gameObject().layer() != engine::kLayerBall) continue;
    const float d = engine::Vec2::Distance(n->transform().position().xy(), p);
    // The visited list also stops the search from walking round a ring of balls for ever.
    if (d <= 0 || d > kGroupReach || Contains(L, n)) continue;
    if (n->checkNearestBall(L)) return true;
  }
  return false;
}

namespace {

// On a falling ball: one that missed every pot is destroyed once it is below the world (its own
// behaviour is off while it falls), so no ball falls for ever holding the input blocker, and a pet that
// missed still counts. It scores nothing.
class FallingBall : public engine::Component {
 protected:
  void Update() override {
    if (transform().position().y >= Ball::kBelowWorld) return;
    if (Ball* ball = GetComponent<Ball>(); ball && !ball->destroyStarted) {
      // Forced, so unbreakable balls and shells with rows left are removed too; the set flag makes
      // the explicit 0 the score.
      ball->destroy(true, {}, {}, true, 0);
    } else if (!ball) {
      engine().Destroy(&gameObject());
    }
    // One pass below the limit is enough, so the component switches itself off.
    SetEnabled(false);
  }
};

}  // namespace

// Takes the ball off the board and hands it to physics. The falling flag makes a second call do
// nothing.
void Ball::StartFall() {
  if (falling) return;
  if (!GetComponent<FallingBall>()) gameObject().AddComponent<FallingBall>();
  engine::GameObject& object = gameObject();
  object.SetTag("Destroy");
  SetEnabled(false);
  // The cell is freed only if it still holds this ball; clearing it blindly could drop another
  // ball that has since taken the place.
  if (Square* cell = square.get()) {
    if (cell->Busy() == this) cell->SetBusy(nullptr);
  }
  // A ball off the board fires nothing, whether a pot catches it or it falls past them all: its power
  // would run around the cell it has left and clear balls the player never hit.
  powerUp_ = Powerups::NONE;
  square.Reset();
  if (isTarget && LevelData::GetTarget() == TargetType::Top && engine().HasTemplate("Prefabs/TargetStar")) {
    engine().Instantiate("Prefabs/TargetStar", transform().position());
  }
  setTarget = false;
  object.SetParent(static_cast<engine::GameObject*>(nullptr), true);
  object.SetLayer(engine::kLayerFalling);
  engine::Rigidbody2D* body = object.GetComponent<engine::Rigidbody2D>();
  if (!body) body = object.AddComponent<engine::Rigidbody2D>();
  body->SetBodyType(engine::RigidbodyType2D::Dynamic);
  body->SetGravityScale(1);
  body->SetFreezeRotation(true);
  const int push = engine().random().Range(-2, 2);
  // The sideways push is added to the current velocity, so a ball already moving keeps its motion.
  body->SetVelocity(body->velocity() + engine::Vec2{static_cast<float>(push), 0});
  rb = body;
  // The collider becomes solid again and smaller than on the board's grid, so the ball can collide
  // on its way down.
  if (engine::CircleCollider2D* circle = circleCollider()) {
    circle->SetEnabled(true);
    circle->SetTrigger(false);
    circle->SetRadius(kFallRadius);
  }
  falling = true;
}

namespace {

// The ref is passed by value because the coroutine outlives the call that starts it, and it is
// tested after the wait since the ball may be gone by then.
engine::Routine DestroyThrown(engine::Ref<Ball> ball, bool flag, int score) {
  co_await engine::Seconds(Ball::kWinThrowSeconds);
  if (Ball* b = ball.get()) b->destroy(false, {}, {}, flag, score);
}

}  // namespace

void Ball::PushBallAFterWin(int score, bool flag) {
  PlayBoardSound("bubble_cannon");
  if (engine::BoxCollider2D* box = boxCollider()) {
    box->SetOffset({0, 0});
    box->SetSize({0.5f, 0.5f});
    box->SetEnabled(false);
  }
  // Both colliders are off, so the thrown ball flies through the remaining balls without touching
  // them.
  if (engine::CircleCollider2D* circle = circleCollider()) circle->SetEnabled(false);
  const int k = engine().random().Range(-3, 3);
  target = {static_cast<float>(k), 2, 0};
  targetBall.Reset();
  setTarget = true;
  startTime = static_cast<float>(engine().time().time);
  // A launcher ball has no body yet: give it one so the throw is seen, not only scored.
  engine::Rigidbody2D* body = rb.get();
  if (!body) {
    body = GetComponent<engine::Rigidbody2D>();
    if (!body) body = gameObject().AddComponent<engine::Rigidbody2D>();
    body->SetGravityScale(0);
    rb = body;
  }
  const engine::Vec2 from = transform().position().xy();
  // Distance divided by time: this velocity alone would bring the ball to its target at the moment
  // DestroyThrown stops waiting. From (0, -4) to (1, 2) it has to cover (1, 6) in that time.
  body->SetVelocity((target.xy() - from) / kWinThrowSeconds);
  body->AddForce((target - dropTarget).xy());
  gameObject().SetTag("Destroy");
  StartRoutine(DestroyThrown(this, flag, score));
}

// Fires the ball's power at most once. With no power, cell or session, or after an earlier run,
// the callback runs immediately; otherwise it is passed to the board effect.
void Ball::ExecutePowerup(std::function<void()> callback) {
  mainscript* s = Session();
  if (executed || !square || !s || powerUp_ == Powerups::NONE) {
    if (callback) callback();
    return;
  }
  // Set before the effect starts, because the effect can destroy this ball, and destroy comes back
  // here.
  executed = true;
  engine::Ref<Ball> self = this;
  switch (powerUp_) {
    case Powerups::FIRE:
      for (const auto& p : prefabList) {
        if (p) engine().Destroy(p.get());
      }
      s->DestroyAround(this, 2, std::move(callback));
      break;
    case Powerups::TRIPLE:
      s->DestroyAround(this, 1, std::move(callback));
      break;
    case Powerups::GROW:
      s->GrowEffectPub(this, [self, callback = std::move(callback)] {
        if (callback) callback();
        // If destroy started this power, the call returns at once. If the power ran first, destroy
        // now does the removal, and its own ExecutePowerup falls straight through because executed
        // is set.
        if (Ball* b = self.get()) b->destroy();
      });
      break;
    case Powerups::WATER: {
      Ball* anchor = this;
      Square* own = square.get();
      creatorBall* builder = Builder();
      // Applies to the newly shot ball below row 0, since the cells tried include the row above.
      // The first occupied one becomes the line's anchor; with none, the ball itself stays the
      // anchor.
      if (builder && own && own->row > 0 && s->newBall == &gameObject()) {
        const int r = own->row;
        const int c = own->col;
        const int cells[6][2] = {{r - 1, c}, {r - 1, c + 1}, {r - 1, c + 2}, {r - 1, c - 2}, {r, c + 1}, {r, c - 1}};
        for (const auto& rc : cells) {
          Square* sq = builder->GetSquare(rc[0], rc[1]);
          if (sq && sq->Busy()) {
            anchor = sq->Busy();
            break;
          }
        }
      }
      // Comes after the cell search and overrides it: a ball recorded in slot 0 takes precedence
      // over an occupied cell.
      if (s->latestLaunchedBall == this && s->ballOnLine[0]) anchor = s->ballOnLine[0].get();
      s->DestroyLine(anchor, true, [self, callback = std::move(callback)] {
        if (callback) callback();
        if (Ball* b = self.get()) b->destroy();
      });
      break;
    }
    case Powerups::NONE:
      if (callback) callback();
      break;
  }
}

// Fires this ball's own power, then that of each Extra ball linked to it. The callback is passed
// to every one of them, so with three Extra neighbours it can run three times and must tolerate
// that.
void Ball::ExecutPowerupsAround(std::function<void()> callback) {
  engine::Ref<Ball> self = this;
  ExecutePowerup([self, callback = std::move(callback)] {
    Ball* b = self.get();
    // Collected first and fired afterwards, because firing a power can change the neighbour list
    // being read.
    std::vector<Ball*> extras;
    if (b && b->itemKind() && b->itemKind()->itemType == ItemTypes::Simple) {
      for (const engine::Ref<Ball>& r : b->nearBalls) {
        Ball* n = r.get();
        if (n && n != b && !n->Destroyed() && n->itemKind() && n->itemKind()->itemType == ItemTypes::Extra) {
          extras.push_back(n);
        }
      }
    }
    if (extras.empty()) {
      if (callback) callback();
      return;
    }
    for (Ball* n : extras) {
      WaitForDestroyComponent::Mark(n->gameObject());
      n->ExecutePowerup(callback);
    }
  });
}

void Ball::CheckNearBreakable() {
  auto* physics = engine().GetSystem<engine::Physics2D>();
  if (physics) {
    const engine::Vec2 p = transform().position().xy();
    std::vector<engine::Ref<Ball>> shells;
    for (engine::Collider2D* c : physics->OverlapCircleAll(p, kFloodRadius, kBallMask)) {
      Ball* b = c->gameObject().GetComponent<Ball>();
      // A ball can carry both a box and a circle collider, so the query may return it twice.
      // Without the list, one hit could strip two rows from the same shell.
      if (!b || !b->itemKind() || b->itemKind()->itemType != ItemTypes::Breakable || Contains(shells, b)) continue;
      shells.emplace_back(b);
      if (engine::Vec2::Distance(b->transform().position().xy(), p) <= kFloodRadius) b->OpenBreakableBall();
    }
  }
  // A colour-boosted ball is used up by landing, even when it matched nothing. If its removal has
  // already begun, the call does nothing.
  if (colorBoost) destroy();
}

void Ball::OpenBreakableBall() {
  const ItemKindPtr kind = itemKind_;
  ItemKindPtr next = kind ? kind->GetNextBallAfterDestroy() : nullptr;
  if (!kind || kind->appearBallAfterDestroyNum < 1 || !next) {
    // The last row is gone or the kind names no successor. Passing true skips destroy's shell
    // branch, which would lead back here.
    destroy(true);
    return;
  }
  // A random successor is replaced by a concrete kind, after the objects attached for the old look
  // are removed. If no builder or kind is available, the ball keeps its present kind.
  if (next->color == ItemColor::random) {
    for (const auto& p : prefabList) {
      if (p) engine().Destroy(p.get());
    }
    prefabList.clear();
    creatorBall* builder = Builder();
    if (ItemKindPtr plain = builder ? builder->GetItemKindByColor(builder->GetRandomColor()) : nullptr) SetItemKind(plain);
  } else {
    SetItemKind(next);
  }
  WaitForDestroyComponent::Unmark(gameObject());
}

engine::Routine Ball::FlyToTarget() {
  engine::Ref<Ball> self = this;
  const engine::Vec3 start = transform().position();
  if (itemKind_ && itemKind_->itemType == ItemTypes::Cub) {
    SpawnFreedAnimal(engine(), itemKind_->color, start);
    // The idle wobble would fight the flight's spin.
    if (auto* animator = pictureObject().GetComponent<engine::SpriteAnimator>()) animator->Stop();
    if (engine::SpriteRenderer* pic = sprite()) {
      auto* renderer = engine().GetSystem<engine::Renderer>();
      if (cubGui) {
        pic->sprite = cubGui;
      } else if (renderer) {
        pic->sprite = renderer->GetSprite(AnimalSprite(itemKind_->color));
      }
    }
  }
  engine::Vec3 goal = start;
  // Without the icon the goal stays at the start, so the pet dips and comes back to where it was.
  if (engine::GameObject* icon = engine().Find("Target_Icon")) goal = icon->transform().position();
  // Counted at take-off, not on arrival, so losing the ball in flight does not lose the pet. A
  // completed target is not raised further.
  if (!LevelData::CheckTargetComplete()) LevelData::AddTargetCount(1);
  engine::GameObject& object = gameObject();
  object.SetParent(static_cast<engine::GameObject*>(nullptr), true);
  const double begin = engine().time().time;
  // The ref is resolved again on each frame, so the routine ends quietly if the ball is destroyed
  // in flight.
  while (Ball* b = self.get()) {
    const float t = static_cast<float>(engine().time().time - begin);
    const float u = std::min(t / kFlySeconds, 1.0f);
    const float x = start.x + (goal.x - start.x) * u;
    float y = 0;
    if (t <= kFlyDipAt) {
      // The dip covers one unit: 0.5 below the start at 0.1 s and 1 below at 0.2 s. The rise then
      // begins from that lowest point, so the path has no jump; at 0.35 s it is halfway up.
      y = start.y - t / kFlyDipAt;
    } else {
      const float v = std::min((t - kFlyDipAt) / (kFlySeconds - kFlyDipAt), 1.0f);
      y = (start.y - 1) + (goal.y - (start.y - 1)) * v;
    }
    b->transform().SetPosition({x, y, 0});
    b->transform().SetLocalRotation(b->transform().localRotation() - 10);
    if (t >= kFlyGone) {
      b->engine().Destroy(&b->gameObject());
      co_return;
    }
    co_await engine::NextFrame();
  }
}

void Ball::SetBoost(BoostType boostType) {
  // Done for every boost type, before the early return, because the match check finds balls by
  // this tag.
  gameObject().SetTag("Ball");
  if (boostType != BoostType::ColorBallBoost) return;
  if (engine().HasTemplate("Particles/Rainbow")) {
    if (engine::GameObject* fx = engine().Instantiate("Particles/Rainbow", &gameObject())) {
      fx->transform().SetLocalPosition({0, 0, -10});
    }
  }
  colorBoost = true;
  if (engine::SpriteRenderer* pic = sprite()) {
    if (!boosts.empty() && boosts[0]) {
      pic->sprite = boosts[0];
    } else if (auto* renderer = engine().GetSystem<engine::Renderer>()) {
      pic->sprite = renderer->GetSprite("ball_rainbow");
    }
  }
}
