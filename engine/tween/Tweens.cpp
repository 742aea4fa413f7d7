/*
 * Owns an engine's running tweens, advances them on each Animate call, and builds new ones for
 * transforms, colours, text and free getter/setter pairs. A builder packs a getter, a setter, an
 * end value and a duration into a core, links it to its target if it has one, and passes it to
 * Add, which gives back a weak handle. Two lists hold the cores: Animate walks the active one,
 * while tweens made during that walk wait in the pending one. Once a core has a sequence as its
 * parent, the lists skip and then drop it, and the sequence plays it.
 */
#include "engine/tween/Tweens.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/TweenCore.h"

namespace engine {

using detail::TweenCore;
using detail::TweenLink;
using detail::TweenShape;
using detail::TweenValue;

Tweens::Tweens(std::uint64_t seed) : random_(seed) {}

// Cores are dropped here without being killed, so no OnKill runs.
Tweens::~Tweens() {
  active_.clear();
  pending_.clear();
}

void Tweens::Animate(Engine& engine) {
  const Time& time = engine.time();
  animating_ = true;
  // Nothing is added to or removed from active_ while it is walked: new tweens wait in pending_.
  const std::size_t n = active_.size();
  for (std::size_t i = 0; i < n; ++i) {
    TweenCore& c = *active_[i];
    // A core with a live parent is played by its sequence; stepping it here as well would advance
    // it twice.
    if (c.killed || !c.parent.expired()) continue;
    // Checked before the step so that a tween whose target is gone ends with OnKill and takes no
    // further step.
    if (!detail::LinksAlive(c)) {
      detail::KillCore(c);
      continue;
    }
    detail::StepCore(c, c.unscaled ? time.unscaledDeltaTime : time.deltaTime);
  }
  animating_ = false;
  // Sequence children can go from the list because the items of their sequence still hold them.
  std::erase_if(active_, [](const std::shared_ptr<TweenCore>& c) { return c->killed || !c->parent.expired(); });
  // A tween made by a callback in this walk therefore takes its first step in the next Animate,
  // not in this one.
  for (auto& c : pending_) active_.push_back(std::move(c));
  pending_.clear();
}

// Both lists are searched, so a kill asked for by a callback during Animate also reaches tweens
// made earlier in the same walk. The result counts top-level kills: a sequence with three matching
// tweens inside counts as one.
template <class Match>
int Tweens::KillMatching(Match match, bool complete) {
  int count = 0;
  // Killing runs callbacks that may add tweens, so walk by index and re-read the size.
  for (auto* list : {&active_, &pending_}) {
    for (std::size_t i = 0; i < list->size(); ++i) {
      // The copied pointer keeps the core alive and stays valid if a callback's new tween makes
      // the list reallocate; a reference into the list would dangle.
      std::shared_ptr<TweenCore> c = (*list)[i];
      // Children are passed over because the links of a sequence include theirs, so the sequence
      // itself matches. An id set on a child is not found this way; only the id of the outermost
      // sequence counts.
      if (c->killed || !c->parent.expired() || !match(*c)) continue;
      Tween(c).Kill(complete);
      ++count;
    }
  }
  return count;
}

int Tweens::KillAll(const GameObject& target, bool complete) {
  return KillMatching(
      [&target](const TweenCore& c) {
        return std::any_of(c.links.begin(), c.links.end(), [&](const TweenLink& l) { return l.Belongs(target); });
      },
      complete);
}

// Matches only links made to this very component. A Fade on a renderer is found through that
// renderer, but a Move is linked to the object and is not.
int Tweens::KillAll(const Component& target, bool complete) {
  return KillMatching(
      [&target](const TweenCore& c) {
        return std::any_of(c.links.begin(), c.links.end(), [&](const TweenLink& l) { return l.Belongs(target); });
      },
      complete);
}

// The view is read again for every core, so its text must stay valid while the callbacks of
// earlier kills run.
int Tweens::KillById(std::string_view id, bool complete) {
  return KillMatching([id](const TweenCore& c) { return c.id == id; }, complete);
}

// Paused tweens and complete ones kept by SetAutoKill(false) count too; a sequence counts once,
// without its children.
std::size_t Tweens::activeCount() const {
  std::size_t n = 0;
  for (const auto* list : {&active_, &pending_}) {
    for (const auto& c : *list) {
      if (!c->killed && c->parent.expired() && detail::LinksAlive(*c)) ++n;
    }
  }
  return n;
}

Tween Tweens::Add(std::shared_ptr<TweenCore> core) {
  // The handle must be made first, since the next line moves the pointer out of core.
  Tween handle(core);
  (animating_ ? pending_ : active_).push_back(std::move(core));
  return handle;
}

Sequence Tweens::AddSequence() {
  auto core = std::make_shared<TweenCore>();
  core->isSequence = true;
  Sequence handle(core);
  Add(std::move(core));
  return handle;
}

namespace tween {
namespace {

// The builders turn a null result into an inactive handle, so game code can go on chaining options
// on it.
Tweens* Find(Engine& engine) {
  Tweens* t = engine.GetSystem<Tweens>();
  if (!t) Log::Error("Tweens: no Tweens system in this engine; the tween does nothing");
  return t;
}

// The flag tells alive() which of the two refs to test; the other one stays empty.
TweenLink LinkTo(GameObject& o) { return {Ref<GameObject>(&o), {}, true}; }
TweenLink LinkTo(Component& c) { return {{}, Ref<Component>(&c), false}; }

std::shared_ptr<TweenCore> NewCore(std::function<TweenValue()> get, std::function<void(const TweenValue&)> set,
                                   TweenValue end, float duration) {
  auto c = std::make_shared<TweenCore>();
  c->get = std::move(get);
  c->set = std::move(set);
  c->end = end;
  // Negative durations become 0. So does NaN, because the comparison in max is false and the first
  // argument is kept.
  c->duration = std::max(0.0f, duration);
  return c;
}

// The link is copied into the core, so callers may pass the address of a local. With a null link
// the tween is tied to no object until SetLink is called.
Tween Build(Engine& engine, std::shared_ptr<TweenCore> core, const TweenLink* link) {
  Tweens* system = Find(engine);
  if (!system) return {};
  if (link) core->links.push_back(*link);
  return system->Add(std::move(core));
}

// Each axis is one bit, so a mask can combine them: 1 + 2 + 4 = 7 selects all three.
enum Axis { kX = 1, kY = 2, kZ = 4, kXyz = 7 };

// Takes the selected axes from v and leaves the others alone: current (5, 2, 0) with v all 8 and
// kX gives (8, 2, 0).
Vec3 Masked(Vec3 current, const TweenValue& v, int mask) {
  if (mask & kX) current.x = v.x;
  if (mask & kY) current.y = v.y;
  if (mask & kZ) current.z = v.z;
  return current;
}

enum class Channel { Position, LocalPosition, Scale, Rotation, LocalRotation };

std::shared_ptr<TweenCore> TransformCore(GameObject& target, Channel channel, TweenValue end, float duration,
                                         int mask = kXyz) {
  // The closures hold a Ref, not a plain reference, so a call after the object is freed finds null
  // and does nothing.
  Ref<GameObject> ref(&target);
  auto get = [ref, channel]() -> TweenValue {
    GameObject* o = ref.get();
    if (!o) return {};
    const Transform& t = o->transform();
    switch (channel) {
      case Channel::Position:
        return TweenValue::Of(t.position());
      case Channel::LocalPosition:
        return TweenValue::Of(t.localPosition());
      case Channel::Scale:
        return TweenValue::Of(t.localScale());
      case Channel::Rotation:
        // An angle fills every channel to match the end values built with All; the setter reads
        // only x.
        return TweenValue::All(t.rotation());
      case Channel::LocalRotation:
        return TweenValue::All(t.localRotation());
    }
    return {};
  };
  // The current vector is read again at each write, so a MoveX and a MoveY can run on one object
  // together without undoing each other's axis.
  auto set = [ref, channel, mask](const TweenValue& v) {
    GameObject* o = ref.get();
    if (!o) return;
    Transform& t = o->transform();
    switch (channel) {
      case Channel::Position:
        t.SetPosition(Masked(t.position(), v, mask));
        break;
      case Channel::LocalPosition:
        t.SetLocalPosition(Masked(t.localPosition(), v, mask));
        break;
      case Channel::Scale:
        t.SetLocalScale(Masked(t.localScale(), v, mask));
        break;
      case Channel::Rotation:
        t.SetRotation(v.x);
        break;
      case Channel::LocalRotation:
        t.SetLocalRotation(v.x);
        break;
    }
  };
  return NewCore(get, set, end, duration);
}

Tween TransformTween(GameObject& target, Channel channel, TweenValue end, float duration, int mask = kXyz) {
  TweenLink link = LinkTo(target);
  return Build(target.engine(), TransformCore(target, channel, end, duration, mask), &link);
}

// Sets up the core fully before Add, and needs the system early because a shake draws from its
// random stream. The amount is stored as the end value, which a punch uses as its vector.
Tween Vibrate(GameObject& target, Channel channel, TweenShape shape, Vec3 amount, float duration, int vibrato,
              float elasticity) {
  Tweens* system = Find(target.engine());
  if (!system) return {};
  auto core = TransformCore(target, channel, TweenValue::Of(amount), duration);
  core->shape = shape;
  // Replaces the default OutQuad, so progress runs evenly through the swings or shake points.
  core->ease = Ease::Linear;
  // At least one, since zero would leave a shake without points and a negative count would become
  // a huge size in reserve.
  core->vibrato = std::max(1, vibrato);
  core->elasticity = elasticity;
  if (shape == TweenShape::Shake) {
    // Made now from the tweens' own random stream, so a run with the same seed shakes the same way.
    const int n = core->vibrato;
    core->shakePoints.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      // Strength falls in even steps: with amount.x = 1 and n = 4 the points have lengths 1, 0.75,
      // 0.5 and 0.25. Only amount.x is read here.
      float strength = amount.x * static_cast<float>(n - i) / static_cast<float>(n);
      // One draw per point, so a different vibrato also shifts the numbers that later shakes get.
      float angle = system->random().Range(0.0f, 360.0f);
      // Turns a vector of that length to a random direction in the xy plane. The engine:: prefix
      // picks the vector function, not the tween builder of the same name.
      Vec2 d = engine::Rotate({strength, 0}, angle);
      core->shakePoints.push_back({d.x, d.y, 0});
    }
  }
  core->links.push_back(LinkTo(target));
  return system->Add(std::move(core));
}

}  // namespace

Tween Move(GameObject& target, Vec3 to, float duration) {
  return TransformTween(target, Channel::Position, TweenValue::Of(to), duration);
}
// The target value fills every channel, and the mask lets only x through to the object.
Tween MoveX(GameObject& target, float to, float duration) {
  return TransformTween(target, Channel::Position, TweenValue::All(to), duration, kX);
}
Tween MoveY(GameObject& target, float to, float duration) {
  return TransformTween(target, Channel::Position, TweenValue::All(to), duration, kY);
}
Tween LocalMove(GameObject& target, Vec3 to, float duration) {
  return TransformTween(target, Channel::LocalPosition, TweenValue::Of(to), duration);
}
Tween LocalMoveX(GameObject& target, float to, float duration) {
  return TransformTween(target, Channel::LocalPosition, TweenValue::All(to), duration, kX);
}
Tween LocalMoveY(GameObject& target, float to, float duration) {
  return TransformTween(target, Channel::LocalPosition, TweenValue::All(to), duration, kY);
}
Tween Scale(GameObject& target, float to, float duration) {
  return TransformTween(target, Channel::Scale, TweenValue::All(to), duration);
}
Tween Scale(GameObject& target, Vec3 to, float duration) {
  return TransformTween(target, Channel::Scale, TweenValue::Of(to), duration);
}
Tween Rotate(GameObject& target, float toDegrees, float duration) {
  return TransformTween(target, Channel::Rotation, TweenValue::All(toDegrees), duration);
}
Tween LocalRotate(GameObject& target, float toDegrees, float duration) {
  return TransformTween(target, Channel::LocalRotation, TweenValue::All(toDegrees), duration);
}

// Linked to the renderer, not its object, so the tween also ends when only the component is freed.
Tween Fade(SpriteRenderer& target, float toAlpha, float duration) {
  Ref<SpriteRenderer> ref(&target);
  auto get = [ref] { return ref ? TweenValue::All(ref->color.a) : TweenValue{}; };
  auto set = [ref](const TweenValue& v) {
    if (SpriteRenderer* s = ref.get()) s->color.a = v.x;
  };
  TweenLink link = LinkTo(target);
  return Build(target.engine(), NewCore(get, set, TweenValue::All(toAlpha), duration), &link);
}

Tween Fade(WorldText& target, float toAlpha, float duration) {
  Ref<WorldText> ref(&target);
  // x: the text's alpha, y: the outline's, so both reach the end value together.
  auto get = [ref] { return ref ? TweenValue{ref->style.color.a, ref->style.outlineColor.a, 0, 0} : TweenValue{}; };
  auto set = [ref](const TweenValue& v) {
    if (WorldText* t = ref.get()) {
      t->style.color.a = v.x;
      t->style.outlineColor.a = v.y;
    }
  };
  TweenLink link = LinkTo(target);
  return Build(target.engine(), NewCore(get, set, TweenValue::All(toAlpha), duration), &link);
}

// Writes all four channels, alpha included. If a Fade runs on the same sprite, both set alpha and
// the one stepped later in the frame wins.
Tween Tint(SpriteRenderer& target, Color to, float duration) {
  Ref<SpriteRenderer> ref(&target);
  auto get = [ref] { return ref ? TweenValue::Of(ref->color) : TweenValue{}; };
  auto set = [ref](const TweenValue& v) {
    if (SpriteRenderer* s = ref.get()) s->color = v.color();
  };
  TweenLink link = LinkTo(target);
  return Build(target.engine(), NewCore(get, set, TweenValue::Of(to), duration), &link);
}

// Leaves the outline colour as it is, unlike Fade, which changes the outline's alpha too.
Tween Tint(WorldText& target, Color to, float duration) {
  Ref<WorldText> ref(&target);
  auto get = [ref] { return ref ? TweenValue::Of(ref->style.color) : TweenValue{}; };
  auto set = [ref](const TweenValue& v) {
    if (WorldText* t = ref.get()) t->style.color = v.color();
  };
  TweenLink link = LinkTo(target);
  return Build(target.engine(), NewCore(get, set, TweenValue::Of(to), duration), &link);
}

Tween PunchScale(GameObject& target, Vec3 punch, float duration, int vibrato, float elasticity) {
  return Vibrate(target, Channel::Scale, TweenShape::Punch, punch, duration, vibrato, elasticity);
}
Tween PunchPosition(GameObject& target, Vec3 punch, float duration, int vibrato, float elasticity) {
  return Vibrate(target, Channel::LocalPosition, TweenShape::Punch, punch, duration, vibrato, elasticity);
}
// The zero z has no effect on the points, which are flat anyway; depth scale is not shaken.
Tween ShakeScale(GameObject& target, float strength, float duration, int vibrato) {
  return Vibrate(target, Channel::Scale, TweenShape::Shake, {strength, strength, 0}, duration, vibrato, 1);
}
Tween ShakePosition(GameObject& target, float strength, float duration, int vibrato) {
  return Vibrate(target, Channel::LocalPosition, TweenShape::Shake, {strength, strength, 0}, duration, vibrato, 1);
}

// An empty getter reads as 0 and an empty setter is skipped, as calling an empty std::function
// would throw.
Tween To(Engine& engine, std::function<float()> getter, std::function<void(float)> setter, float to, float duration) {
  auto get = [g = std::move(getter)] { return g ? TweenValue::All(g()) : TweenValue{}; };
  auto set = [s = std::move(setter)](const TweenValue& v) {
    if (s) s(v.x);
  };
  return Build(engine, NewCore(get, set, TweenValue::All(to), duration), nullptr);
}

Tween To(Engine& engine, std::function<Vec3()> getter, std::function<void(Vec3)> setter, Vec3 to, float duration) {
  auto get = [g = std::move(getter)] { return g ? TweenValue::Of(g()) : TweenValue{}; };
  auto set = [s = std::move(setter)](const TweenValue& v) {
    if (s) s(v.vec3());
  };
  return Build(engine, NewCore(get, set, TweenValue::Of(to), duration), nullptr);
}

Tween To(Engine& engine, std::function<Color()> getter, std::function<void(Color)> setter, Color to, float duration) {
  auto get = [g = std::move(getter)] { return g ? TweenValue::Of(g()) : TweenValue{}; };
  auto set = [s = std::move(setter)](const TweenValue& v) {
    if (s) s(v.color());
  };
  return Build(engine, NewCore(get, set, TweenValue::Of(to), duration), nullptr);
}

Sequence MakeSequence(Engine& engine) {
  Tweens* system = Find(engine);
  return system ? system->AddSequence() : Sequence{};
}

// Asks for the system directly instead of through Find, so without one it returns 0 and logs no
// error.
int KillAll(const GameObject& target, bool complete) {
  Tweens* system = target.engine().GetSystem<Tweens>();
  return system ? system->KillAll(target, complete) : 0;
}

int KillAll(const Component& target, bool complete) {
  Tweens* system = target.engine().GetSystem<Tweens>();
  return system ? system->KillAll(target, complete) : 0;
}

}  // namespace tween
}  // namespace engine
