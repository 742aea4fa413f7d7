#pragma once
// Internal to engine/tween: the state of one tween or sequence and the code that plays it.
// Game code uses Tween.h and Tweens.h.
//
// A tween is a pure function of its position in time: Goto(pos) puts its target where it belongs
// at pos (delay and loops included). A sequence places its children on its own timeline and fires
// its callbacks as the play head passes them, in time order.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"

namespace engine {

class Component;
class GameObject;

namespace detail {

// Up to four channels: a float uses x, a position or scale x, y, z, a colour all four.
struct TweenValue {
  float x = 0;
  float y = 0;
  float z = 0;
  float w = 0;

  static TweenValue All(float v) { return {v, v, v, v}; }
  static TweenValue Of(Vec3 v) { return {v.x, v.y, v.z, 0}; }
  static TweenValue Of(Color c) { return {c.r, c.g, c.b, c.a}; }
  Vec3 vec3() const { return {x, y, z}; }
  Color color() const { return {x, y, z, w}; }
  TweenValue operator+(const TweenValue& o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
  TweenValue operator-(const TweenValue& o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
  TweenValue operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
};

enum class TweenShape {
  Lerp,   // start to end
  Punch,  // swings around the start by the end vector and comes back
  Shake,  // random offsets around the start, fading out
};

enum class PendingOp { None, Complete, Restart };

struct TweenLink {
  Ref<GameObject> object;
  Ref<Component> component;
  bool isObject = true;
  bool alive() const { return isObject ? static_cast<bool>(object) : static_cast<bool>(component); }
  bool Belongs(const GameObject& o) const;
  bool Belongs(const Component& c) const { return !isObject && component.get() == &c; }
};

using Callback = std::shared_ptr<std::function<void()>>;

struct TweenCore;

struct TweenItem {
  double at = 0;
  std::shared_ptr<TweenCore> tween;  // or a callback
  Callback callback;
};

struct TweenCore {
  // What it changes.
  std::function<TweenValue()> get;
  std::function<void(const TweenValue&)> set;
  TweenShape shape = TweenShape::Lerp;
  TweenValue start;
  TweenValue end;  // target, offset (relative) or punch vector
  int vibrato = 10;
  float elasticity = 1;
  std::vector<Vec3> shakePoints;  // offsets at even steps of the progress, made with the tween

  // How it plays.
  float duration = 0;
  float delay = 0;
  int loops = 1;  // -1: forever
  LoopType loopType = LoopType::Restart;
  Ease ease = Ease::OutQuad;
  bool unscaled = false;
  bool relative = false;
  bool autoKill = true;
  bool paused = false;
  bool hasFrom = false;
  std::string id;
  // Its own links and those of everything inside it.
  std::vector<TweenLink> links;

  Callback onStart;
  Callback onUpdate;
  Callback onComplete;
  Callback onKill;

  // Sequence.
  bool isSequence = false;
  std::vector<TweenItem> items;  // sorted by time, stable
  double sequenceLength = 0;
  double lastAddedAt = 0;
  std::weak_ptr<TweenCore> parent;

  // State.
  double elapsed = 0;  // clock of a top-level tween
  bool started = false;
  bool completed = false;
  bool killed = false;
  bool completeFired = false;  // inside a sequence: OnComplete ran for this pass
  double lastPos = -1;         // inside a sequence: the last position its parent gave it
  int loop = 0;                // sequences: loop of the last render
  double playhead = -1;        // sequences: -1 is before the start
  int rendering = 0;
  PendingOp pending = PendingOp::None;
};

// Slack for sums of float frame times (3 x 0.1f falls short of 0.3f).
inline constexpr double kTimeEpsilon = 1e-5;

double LoopLength(const TweenCore& c);
// Delay plus every loop; a huge number for infinite loops.
double FullLength(const TweenCore& c);
bool LinksAlive(const TweenCore& c);
// The outermost sequence holding c (c itself at the top).
std::shared_ptr<TweenCore> RootOf(const std::shared_ptr<TweenCore>& c);

// Puts c where it belongs at pos. False when playing was interrupted (the root was killed or a
// callback asked to complete or restart it).
bool Goto(TweenCore& c, double pos, bool callbacks, TweenCore& root);
// Back to the start values of everything that started, without callbacks.
void Rewind(TweenCore& c);

void Call(const Callback& fn, const char* what);
// Marks a top-level tween dead and runs OnKill once.
void KillCore(TweenCore& c);
// Advances a top-level tween by dt (the Tweens system calls it once per frame).
void StepCore(TweenCore& c, double dt);
void CompleteCore(TweenCore& c);
void RestartCore(TweenCore& c);

}  // namespace detail
}  // namespace engine
