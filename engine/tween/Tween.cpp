/*
 * Plays tweens and sequences, both held in a TweenCore that the public handles lock and edit.
 * StepCore adds the frame's time and calls Goto, which turns a position into a loop and a place
 * within it. A plain tween then sends an eased value to its setter; a sequence moves its play head
 * and brings its children to their own times through Goto again. Playback control on a child goes
 * to its root. A callback may act on the tween being rendered: a kill marks it at once, while
 * complete and restart wait in pending until the render has unwound.
 */
#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/tween/TweenCore.h"

namespace engine {
namespace detail {
namespace {

constexpr double kPi = 3.14159265358979;
// A long frame on a tiny looping sequence replays at most this many loops; the rest are skipped.
constexpr long long kMaxLoopsPerStep = 64;

// Tested on the root after user callbacks, because that is where control calls on a child arrive.
// A true result makes each render level return false, so no more values are written.
bool Interrupted(const TweenCore& root) { return root.killed || root.pending != PendingOp::None; }

float PunchOffset(float progress, int vibrato, float elasticity) {
  if (progress <= 0 || progress >= 1) return 0;
  // vibrato swings, each smaller than the one before, alternating sides.
  const int swings = std::max(1, vibrato);
  float s = progress * static_cast<float>(swings);
  int i = std::min(static_cast<int>(s), swings - 1);
  float local = s - static_cast<float>(i);
  float amplitude = static_cast<float>(swings - i) / static_cast<float>(swings);
  float side = i % 2 == 0 ? 1.0f : -std::clamp(elasticity, 0.0f, 1.0f);
  return static_cast<float>(std::sin(kPi * local)) * amplitude * side;
}

// With three points there are four segments; progress 0.375 gives s = 1.5, halfway from points[0]
// to points[1].
Vec3 ShakeOffset(const std::vector<Vec3>& points, float progress) {
  if (points.empty() || progress <= 0 || progress >= 1) return {};
  // From rest through every point and back to rest.
  const std::size_t segments = points.size() + 1;
  float s = progress * static_cast<float>(segments);
  std::size_t i = std::min(static_cast<std::size_t>(s), segments - 1);
  float local = s - static_cast<float>(i);
  Vec3 a = i == 0 ? Vec3{} : points[i - 1];
  Vec3 b = i == points.size() ? Vec3{} : points[i];
  return Vec3::Lerp(a, b, local);
}

void Apply(TweenCore& c, double frac) {
  // Back and Elastic can take e outside 0..1, and a Lerp follows: from 10 to 20, e = 1.1 gives 21.
  // Punch and Shake are at rest there.
  float e = EaseValue(c.ease, static_cast<float>(frac));
  TweenValue v;
  switch (c.shape) {
    case TweenShape::Lerp:
      v = c.start + (c.end - c.start) * e;
      break;
    case TweenShape::Punch:
      // For a punch, end holds the strength rather than a target value.
      v = c.start + c.end * PunchOffset(e, c.vibrato, c.elasticity);
      break;
    case TweenShape::Shake:
      v = c.start + TweenValue::Of(ShakeOffset(c.shakePoints, e));
      break;
  }
  if (!c.set) return;
  try {
    c.set(v);
  } catch (const std::exception& ex) {
    Log::Exception(std::string("setter of a tween: ") + ex.what());
  }
}

// Runs when the delay has passed, so the tween sets off from the value found at that moment, not
// the one at its creation. Rewind leaves started set, so a restart reuses the captured start and
// does not fire OnStart again.
void Start(TweenCore& c, bool callbacks) {
  c.started = true;
  if (!c.isSequence) {
    TweenValue base = c.start;
    // A start given by From wins over the getter. If the getter throws, the stored start is kept.
    if (!c.hasFrom && c.get) {
      try {
        base = c.get();
      } catch (const std::exception& ex) {
        Log::Exception(std::string("getter of a tween: ") + ex.what());
      }
    }
    c.start = base;
    // A relative end becomes absolute once: base 5 and end 3 give 8.
    if (c.relative && c.shape == TweenShape::Lerp) c.end = base + c.end;
    c.relative = false;
  }
  if (callbacks) Call(c.onStart, "OnStart");
}

void RewindChildren(TweenCore& c) {
  // Last to first, so that where several children drive one property the earliest writes last. For
  // 0 to 1 followed by 1 to 2, the value returns to 1 and then to 0.
  for (std::size_t i = c.items.size(); i-- > 0;) {
    if (TweenCore* child = c.items[i].tween.get()) {
      Rewind(*child);
      // -1 matches no clamped time, so the next render cannot skip this child.
      child->lastPos = -1;
      child->completeFired = false;
    }
  }
}

// Brings the children to sequence time t: forwards in start order, backwards in reverse order.
bool RenderChildren(TweenCore& c, double t, bool forward, bool callbacks, TweenCore& root) {
  const std::size_t n = c.items.size();
  for (std::size_t k = 0; k < n; ++k) {
    TweenItem& item = c.items[forward ? k : n - 1 - k];
    if (!item.tween) continue;
    TweenCore& child = *item.tween;
    if (forward && t + kTimeEpsilon < item.at) continue;  // not reached yet
    // A child that never started has written nothing to undo.
    if (!forward && !child.started) continue;
    const double window = FullLength(child);
    // Time within the child, its delay included. A child at 2 with length 1 gets 0.4 at t = 2.4
    // and 1 at t = 5; after that the equality test skips it, so a finished child does not
    // overwrite later ones.
    const double local = std::clamp(t - item.at, 0.0, window);
    if (local == child.lastPos) continue;
    child.lastPos = local;
    if (!Goto(child, local, callbacks, root)) return false;
    if (local >= window - kTimeEpsilon) {
      if (!child.completeFired) {
        child.completeFired = true;
        if (callbacks) Call(child.onComplete, "OnComplete");
        if (Interrupted(root)) return false;
      }
    } else {
      // Back inside its window, the child may report completion again when it next reaches the
      // end.
      child.completeFired = false;
    }
  }
  return true;
}

// Moves the play head of a sequence from one time to another within one loop, firing the
// callbacks it passes in the order it passes them.
bool Render(TweenCore& c, double from, double to, bool callbacks, TweenCore& root) {
  const std::size_t n = c.items.size();
  const bool forward = to >= from;
  for (std::size_t k = 0; k < n; ++k) {
    const TweenItem& item = c.items[forward ? k : n - 1 - k];
    if (!item.callback) continue;
    // The starting edge is excluded, so a callback on which one frame ends does not fire again in
    // the next. A play head of -1 lets a callback at time 0 pass.
    bool passed = forward ? (item.at > from && item.at <= to) : (item.at >= to && item.at < from);
    if (!passed) continue;
    const double at = item.at;
    Callback fn = item.callback;
    // Children are brought to the callback's own time first, so it sees the values of that moment
    // and not those of the frame's end.
    if (!RenderChildren(c, at, forward, callbacks, root)) return false;
    // Recorded before the call: if the callback interrupts the render to complete the sequence,
    // the next render goes on from here without firing it again.
    c.playhead = at;
    if (callbacks) {
      Call(fn, "sequence callback");
      if (Interrupted(root)) return false;
    }
  }
  if (!RenderChildren(c, to, forward, callbacks, root)) return false;
  c.playhead = to;
  return true;
}

bool AdvanceSequence(TweenCore& c, long long loopIndex, double head, bool callbacks, TweenCore& root) {
  const double len = c.sequenceLength;
  if (loopIndex - c.loop > kMaxLoopsPerStep) {
    // Skip whole pairs of loops so a yoyo keeps its direction.
    c.loop += static_cast<int>(((loopIndex - c.loop - kMaxLoopsPerStep) / 2) * 2);
  }
  // Each loop is played out to its far end before the next begins, so its remaining callbacks
  // fire. With length 1, going from 0.9 to 1.2 renders 0.9 to 1, then start to 0.2 for Restart or
  // 1 to 0.8 for Yoyo.
  while (c.loop < loopIndex) {
    bool wasBackward = c.loopType == LoopType::Yoyo && c.loop % 2 == 1;
    if (!Render(c, c.playhead, wasBackward ? 0.0 : len, callbacks, root)) return false;
    ++c.loop;
    if (c.loopType == LoopType::Restart) {
      RewindChildren(c);
      c.playhead = -1;
    }
  }
  return Render(c, c.playhead, head, callbacks, root);
}

void Finish(TweenCore& c) {
  // Set before OnComplete, so that a Restart inside the callback can clear it and keep the tween
  // from being killed below.
  c.completed = true;
  Call(c.onComplete, "OnComplete");
  // The callback may have restarted or killed it.
  if (!c.killed && c.completed && c.autoKill) KillCore(c);
}

// Runs the request a callback left during the render. The result tells StepCore that this replaces
// its own check for the end.
bool RunPending(TweenCore& c) {
  PendingOp op = std::exchange(c.pending, PendingOp::None);
  if (op == PendingOp::Complete) CompleteCore(c);
  if (op == PendingOp::Restart) RestartCore(c);
  return op != PendingOp::None;
}

}  // namespace

// A component link counts for the object that owns the component; a link whose component is gone
// belongs to no object.
bool TweenLink::Belongs(const GameObject& o) const {
  if (isObject) return object.get() == &o;
  Component* c = component.get();
  return c && &c->gameObject() == &o;
}

double LoopLength(const TweenCore& c) { return c.isSequence ? c.sequenceLength : c.duration; }

// The delay counts once, not per loop: delay 0.5, length 2 and 3 loops give 6.5.
double FullLength(const TweenCore& c) {
  if (c.loops < 0) return std::numeric_limits<double>::infinity();
  return c.delay + LoopLength(c) * std::max(1, c.loops);
}

// A tween without links counts as alive.
bool LinksAlive(const TweenCore& c) {
  return std::all_of(c.links.begin(), c.links.end(), [](const TweenLink& l) { return l.alive(); });
}

std::shared_ptr<TweenCore> RootOf(const std::shared_ptr<TweenCore>& c) {
  std::shared_ptr<TweenCore> at = c;
  while (at) {
    std::shared_ptr<TweenCore> up = at->parent.lock();
    if (!up) break;
    at = std::move(up);
  }
  return at;
}

void Call(const Callback& fn, const char* what) {
  if (!fn || !*fn) return;
  // A copy of the handle keeps the function alive if the callback replaces or drops it.
  Callback keep = fn;  // NOLINT(performance-unnecessary-copy-initialization)
  // Exceptions end here; one that escaped would skip the matching decrement of rendering, and
  // later complete and restart requests would stay deferred.
  try {
    (*keep)();
  } catch (const std::exception& ex) {
    Log::Exception(std::string(what) + " of a tween: " + ex.what());
  } catch (...) {
    Log::Exception(std::string(what) + " of a tween threw");
  }
}

// Brings a tween to pos, counted from before its delay; false means a callback interrupted the
// root. With delay 1, length 2, 3 yoyo loops and pos 4.5, q is 3.5: loop 1 at 1.5, running
// backward, so frac is 0.25.
bool Goto(TweenCore& c, double pos, bool callbacks, TweenCore& root) {
  if (!c.started) {
    if (pos + kTimeEpsilon < c.delay) return true;
    Start(c, callbacks);
    if (Interrupted(root)) return false;
  }
  const double len = LoopLength(c);
  const double q = std::max(0.0, pos - c.delay);
  const int loops = c.loops < 0 ? -1 : std::max(1, c.loops);
  long long loopIndex = 0;
  double local = len;
  // A zero-length tween goes straight to the end of its last loop, which also avoids dividing by
  // zero.
  if (len <= kTimeEpsilon) {
    loopIndex = loops < 0 ? 0 : loops - 1;
  } else if (loops >= 0 && q >= len * loops - kTimeEpsilon) {
    // The end belongs to the last loop, with local at len. Plain division would open one loop more
    // and throw the value back.
    loopIndex = loops - 1;
  } else {
    // The tolerance moves a position rounded to just under a boundary into the next loop; the
    // clamp then lifts the slightly negative remainder to 0.
    loopIndex = static_cast<long long>(std::floor((q + kTimeEpsilon) / len));
    local = std::clamp(q - static_cast<double>(loopIndex) * len, 0.0, len);
  }
  const bool backward = c.loopType == LoopType::Yoyo && loopIndex % 2 == 1;
  if (!c.isSequence) {
    double frac = len > kTimeEpsilon ? local / len : 1.0;
    if (backward) frac = 1 - frac;
    Apply(c, frac);
    if (callbacks) Call(c.onUpdate, "OnUpdate");
    return !Interrupted(root);
  }
  return AdvanceSequence(c, loopIndex, backward ? len - local : local, callbacks, root);
}

// Writes the start values back without firing callbacks. A tween that has not started is left
// alone, since it has changed nothing.
void Rewind(TweenCore& c) {
  if (!c.started) return;
  if (c.isSequence) {
    RewindChildren(c);
    c.loop = 0;
    c.playhead = -1;
  } else {
    Apply(c, 0);
  }
}

void KillCore(TweenCore& c) {
  if (c.killed) return;
  // Set before OnKill, so a Kill from inside that callback returns at once.
  c.killed = true;
  Call(c.onKill, "OnKill");
}

void StepCore(TweenCore& c, double dt) {
  if (c.killed || c.paused || c.completed) return;
  c.elapsed += dt;
  // While this is above zero, CompleteCore and RestartCore called from callbacks only leave a
  // request. It must drop before RunPending, or the request would merely be deferred again.
  ++c.rendering;
  bool ok = Goto(c, c.elapsed, true, c);
  --c.rendering;
  if (c.killed || RunPending(c)) return;
  if (ok && c.loops >= 0 && c.elapsed >= FullLength(c) - kTimeEpsilon) Finish(c);
}

void CompleteCore(TweenCore& c) {
  if (c.killed || c.completed) return;
  if (c.rendering > 0) {
    c.pending = PendingOp::Complete;
    return;
  }
  if (c.loops < 0) {
    // Infinite loops end with the loop they are in.
    double len = LoopLength(c);
    double q = std::max(0.0, c.elapsed - c.delay);
    // With length 2 and q = 5 the third loop is running, so loops becomes 3 and the end is at 6.
    // The cap keeps the conversion to int in range.
    c.loops = len > kTimeEpsilon ? static_cast<int>(std::min(1e9, std::floor(q / len))) + 1 : 1;
  }
  const double end = FullLength(c);
  c.elapsed = end;
  ++c.rendering;
  Goto(c, end, true, c);
  --c.rendering;
  if (c.killed) return;
  // A restart asked for during this last render replaces the finish, so the root's OnComplete is
  // not called.
  if (std::exchange(c.pending, PendingOp::None) == PendingOp::Restart) {
    RestartCore(c);
    return;
  }
  Finish(c);
}

// Also wakes a paused or completed tween, but not a killed one.
void RestartCore(TweenCore& c) {
  if (c.killed) return;
  if (c.rendering > 0) {
    c.pending = PendingOp::Restart;
    return;
  }
  Rewind(c);
  c.elapsed = 0;
  c.completed = false;
  c.paused = false;
}

}  // namespace detail

using detail::TweenCore;

namespace {

bool Configurable(const std::shared_ptr<TweenCore>& c, const char* what) {
  if (!c || c->killed) return false;
  if (c->started) {
    Log::Warning(std::string("Tween: ") + what + " ignored, the tween has already started");
    return false;
  }
  return true;
}

// Timing options decide a tween's place in its sequence, which is fixed when it is added.
bool TimingConfigurable(const std::shared_ptr<TweenCore>& c, const char* what) {
  if (!Configurable(c, what)) return false;
  if (!c->parent.expired()) {
    Log::Warning(std::string("Tween: ") + what + " ignored, set it before putting the tween in a sequence");
    return false;
  }
  return true;
}

// An empty function becomes a null handle, which Call skips; passing one therefore removes a
// callback.
detail::Callback Wrap(std::function<void()> fn) {
  return fn ? std::make_shared<std::function<void()>>(std::move(fn)) : nullptr;
}

void AddLink(const std::shared_ptr<TweenCore>& c, const detail::TweenLink& link) {
  // Stored on every ancestor too, because isActive looks only at the root's links.
  for (std::shared_ptr<TweenCore> at = c; at; at = at->parent.lock()) at->links.push_back(link);
}

// Writes the start value at once, so the old value does not show during a delay.
void ApplyFrom(TweenCore& c) {
  c.hasFrom = true;
  if (!c.set) return;
  try {
    c.set(c.start);
  } catch (const std::exception& ex) {
    Log::Exception(std::string("setter of a tween: ") + ex.what());
  }
}

}  // namespace

bool Tween::isActive() const {
  auto c = Lock();
  if (!c) return false;
  auto root = detail::RootOf(c);
  return !root->killed && detail::LinksAlive(*root);
}

bool Tween::isPlaying() const {
  auto c = Lock();
  if (!c || !isActive()) return false;
  auto root = detail::RootOf(c);
  return !root->paused && !root->completed;
}

bool Tween::isComplete() const {
  auto c = Lock();
  if (!c) return false;
  auto root = detail::RootOf(c);
  return root->completed && !root->killed;
}

float Tween::elapsed() const {
  auto c = Lock();
  if (!c) return 0;
  // Inside a sequence the child's own clock does not run; lastPos holds its time, and -1, not
  // rendered yet, reads as 0.
  if (!c->parent.expired()) return static_cast<float>(std::max(0.0, c->lastPos));
  return static_cast<float>(c->elapsed);
}

float Tween::duration() const {
  auto c = Lock();
  return c ? static_cast<float>(detail::LoopLength(*c)) : 0.0f;
}

void Tween::Kill(bool complete) {
  auto c = Lock();
  if (!c) return;
  auto root = detail::RootOf(c);
  if (complete) {
    // Makes a completion that has to wait for the current render end in a kill as well.
    root->autoKill = true;
    detail::CompleteCore(*root);
    // Killing now would discard the waiting completion, as StepCore ignores requests on a killed
    // tween.
    if (root->pending != detail::PendingOp::None) return;  // finishes after the step that called us
  }
  detail::KillCore(*root);
}

void Tween::Complete() {
  if (auto c = Lock()) detail::CompleteCore(*detail::RootOf(c));
}

void Tween::Pause() {
  if (auto c = Lock()) detail::RootOf(c)->paused = true;
}

void Tween::Play() {
  if (auto c = Lock()) detail::RootOf(c)->paused = false;
}

void Tween::Restart() {
  if (auto c = Lock()) detail::RestartCore(*detail::RootOf(c));
}

Tween& Tween::SetEase(Ease ease) {
  if (auto c = Lock()) c->ease = ease;
  return *this;
}

Tween& Tween::SetDelay(float seconds) {
  if (auto c = Lock(); TimingConfigurable(c, "SetDelay")) c->delay = std::max(0.0f, seconds);
  return *this;
}

Tween& Tween::SetLoops(int count, LoopType type) {
  auto c = Lock();
  if (!TimingConfigurable(c, "SetLoops")) return *this;
  if (count == 0) count = 1;
  if (count < 0) count = -1;
  c->loops = count;
  c->loopType = type;
  return *this;
}

Tween& Tween::SetRelative(bool relative) {
  if (auto c = Lock(); Configurable(c, "SetRelative")) c->relative = relative;
  return *this;
}

Tween& Tween::SetUpdate(bool unscaledTime) {
  if (auto c = Lock()) c->unscaled = unscaledTime;
  return *this;
}

Tween& Tween::SetAutoKill(bool autoKill) {
  if (auto c = Lock()) c->autoKill = autoKill;
  return *this;
}

Tween& Tween::SetId(std::string id) {
  if (auto c = Lock()) c->id = std::move(id);
  return *this;
}

Tween& Tween::SetLink(GameObject& object) {
  if (auto c = Lock()) AddLink(c, {Ref<GameObject>(&object), {}, true});
  return *this;
}

Tween& Tween::SetLink(Component& component) {
  if (auto c = Lock()) AddLink(c, {{}, Ref<Component>(&component), false});
  return *this;
}

Tween& Tween::From() {
  auto c = Lock();
  if (!Configurable(c, "From") || c->isSequence || c->shape != detail::TweenShape::Lerp) return *this;
  detail::TweenValue current = c->get ? c->get() : detail::TweenValue{};
  // Swaps the ends: current 5 and target 20 run from 20 to 5, and a relative target of 3 runs from
  // 8 to 5.
  c->start = c->relative ? current + c->end : c->end;
  c->end = current;
  // The ends are absolute by now; left set, Start would add the base to end again.
  c->relative = false;
  ApplyFrom(*c);
  return *this;
}

// Replaces only the start. A relative end is still resolved by Start, so From(2) with a relative
// end of 3 finishes at 5.
Tween& Tween::From(float value) {
  auto c = Lock();
  if (!Configurable(c, "From") || c->isSequence || c->shape != detail::TweenShape::Lerp) return *this;
  c->start = detail::TweenValue::All(value);
  ApplyFrom(*c);
  return *this;
}

Tween& Tween::From(Vec3 value) {
  auto c = Lock();
  if (!Configurable(c, "From") || c->isSequence || c->shape != detail::TweenShape::Lerp) return *this;
  c->start = detail::TweenValue::Of(value);
  ApplyFrom(*c);
  return *this;
}

Tween& Tween::From(Color value) {
  auto c = Lock();
  if (!Configurable(c, "From") || c->isSequence || c->shape != detail::TweenShape::Lerp) return *this;
  c->start = detail::TweenValue::Of(value);
  ApplyFrom(*c);
  return *this;
}

Tween& Tween::OnStart(std::function<void()> fn) {
  if (auto c = Lock()) c->onStart = Wrap(std::move(fn));
  return *this;
}

Tween& Tween::OnUpdate(std::function<void()> fn) {
  if (auto c = Lock()) c->onUpdate = Wrap(std::move(fn));
  return *this;
}

Tween& Tween::OnComplete(std::function<void()> fn) {
  if (auto c = Lock()) c->onComplete = Wrap(std::move(fn));
  return *this;
}

Tween& Tween::OnKill(std::function<void()> fn) {
  if (auto c = Lock()) c->onKill = Wrap(std::move(fn));
  return *this;
}

// Handles are equal when they share a core; two that lock to nothing are equal as well.
bool Tween::operator==(const Tween& other) const { return Lock() == other.Lock(); }

// Sequence ---------------------------------------------------------------------------------------

namespace {

bool Buildable(const std::shared_ptr<TweenCore>& seq) {
  if (!seq || seq->killed || !seq->isSequence) return false;
  // A parent takes over the length and links when the sequence is added, so later changes would
  // not reach it.
  if (seq->started || detail::RootOf(seq)->started || !seq->parent.expired()) {
    Log::Warning("Sequence: cannot change a sequence once it has started or been put in another");
    return false;
  }
  return true;
}

void InsertItem(TweenCore& seq, detail::TweenItem item) {
  // Keeps the items sorted by time, as rendering expects, and those with equal times in the order
  // they were added.
  auto at = std::upper_bound(seq.items.begin(), seq.items.end(), item.at,
                             [](double t, const detail::TweenItem& i) { return t < i.at; });
  seq.items.insert(at, std::move(item));
}

void AddTween(const std::shared_ptr<TweenCore>& seq, double at, const std::shared_ptr<TweenCore>& child) {
  if (!Buildable(seq)) return;
  if (!child || child->killed) {
    Log::Warning("Sequence: an inactive tween cannot be added");
    return;
  }
  if (child == seq || !child->parent.expired()) {
    Log::Warning("Sequence: the tween is already in a sequence");
    return;
  }
  if (child->started || child->elapsed > 0) {
    Log::Warning("Sequence: a tween that has started cannot be added");
    return;
  }
  if (child->loops < 0) {
    Log::Warning("Sequence: infinite loops are not allowed inside a sequence; it plays once");
    // An endless child would give the sequence an infinite length.
    child->loops = 1;
  }
  at = std::max(0.0, at);
  // The parent reference is weak while the item owns the child, so the two do not keep each other
  // alive.
  child->parent = seq;
  InsertItem(*seq, {at, child, nullptr});
  // Delay and loops count: a child at 2 with delay 0.5, duration 1 and 2 loops ends at 4.5.
  seq->sequenceLength = std::max(seq->sequenceLength, at + detail::FullLength(*child));
  seq->lastAddedAt = at;
  seq->links.insert(seq->links.end(), child->links.begin(), child->links.end());
}

}  // namespace

Sequence& Sequence::Append(const Tween& tween) {
  auto seq = Lock();
  if (seq) AddTween(seq, seq->sequenceLength, tween.Lock());
  return *this;
}

// Starts together with the latest addition: after appending 1 s and then 2 s, a joined tween
// starts at 1.
Sequence& Sequence::Join(const Tween& tween) {
  auto seq = Lock();
  if (seq) AddTween(seq, seq->lastAddedAt, tween.Lock());
  return *this;
}

Sequence& Sequence::Insert(float atSeconds, const Tween& tween) {
  auto seq = Lock();
  if (seq) AddTween(seq, atSeconds, tween.Lock());
  return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
  auto seq = Lock();
  if (!Buildable(seq)) return *this;
  // A Join after the gap starts where the gap starts; an Append starts where it ends.
  seq->lastAddedAt = seq->sequenceLength;
  seq->sequenceLength += std::max(0.0f, seconds);
  return *this;
}

Sequence& Sequence::PrependInterval(float seconds) {
  auto seq = Lock();
  if (!Buildable(seq)) return *this;
  double shift = std::max(0.0f, seconds);
  // The same shift for every item keeps their order.
  for (auto& item : seq->items) item.at += shift;
  seq->sequenceLength += shift;
  seq->lastAddedAt += shift;
  return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> fn) {
  auto seq = Lock();
  if (!Buildable(seq)) return *this;
  seq->lastAddedAt = seq->sequenceLength;
  InsertItem(*seq, {seq->sequenceLength, nullptr, Wrap(std::move(fn))});
  return *this;
}

Sequence& Sequence::InsertCallback(float atSeconds, std::function<void()> fn) {
  auto seq = Lock();
  if (!Buildable(seq)) return *this;
  double at = std::max(0.0f, atSeconds);
  seq->lastAddedAt = at;
  InsertItem(*seq, {at, nullptr, Wrap(std::move(fn))});
  // Stretches the sequence when needed, so the play head reaches a callback placed past the end.
  seq->sequenceLength = std::max(seq->sequenceLength, at);
  return *this;
}

}  // namespace engine
