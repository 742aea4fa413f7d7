/*
 * Plays keyframe clips by sampling them at a clip time and writing the values to the object's
 * transform and sprite. Play picks a clip, resets the time and applies the first pose; Advance
 * then moves the time on, applies the new pose, and wraps or ends the clip. Sampling needs keys
 * sorted by time: MakeClip sorts them, but a clip added as a shared pointer is taken as it is.
 * Clips can be shared, so the time and the resolved frames are kept in the animator.
 */
#include "engine/effects/SpriteAnimator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteRenderer.h"

namespace engine {
namespace {

// Slack for sums of float frame times landing just short of a frame or the end.
constexpr double kEpsilon = 1e-5;

float Mix(float a, float b, float k) { return a + (b - a) * k; }
Vec3 Mix(Vec3 a, Vec3 b, float k) { return Vec3::Lerp(a, b, k); }

template <class T>
T Sample(const std::vector<Keyframe<T>>& keys, double t) {
  // The track must not be empty, which Apply checks. These two returns also ensure that the search
  // below finds a key on both sides of t.
  if (t <= keys.front().time) return keys.front().value;
  if (t >= keys.back().time) return keys.back().value;
  auto next = std::upper_bound(keys.begin(), keys.end(), t, [](double v, const Keyframe<T>& k) { return v < k.time; });
  auto prev = next - 1;
  float span = next->time - prev->time;
  // Keys at 0 and 0.3 with t = 0.15 give k = 0.5, halfway between their values.
  float k = span > 0 ? static_cast<float>((t - prev->time) / span) : 1.0f;
  return Mix(prev->value, next->value, k);
}

template <class T>
void SortKeys(std::vector<Keyframe<T>>& keys) {
  // Stable, so two keys at one time keep their given order and make a jump from the first value to
  // the second.
  std::stable_sort(keys.begin(), keys.end(),
                   [](const Keyframe<T>& a, const Keyframe<T>& b) { return a.time < b.time; });
}

template <class T>
float LastTime(const std::vector<Keyframe<T>>& keys) {
  return keys.empty() ? 0.0f : keys.back().time;
}

}  // namespace

float AnimationClip::Length() const {
  // An explicit length wins even when the tracks run longer, which cuts them off.
  if (length > 0) return length;
  float end = std::max({LastTime(position), LastTime(scale), LastTime(rotation), LastTime(alpha)});
  // The last frame gets its full time: 6 frames at 12 per second last 0.5 s.
  if (frameCount() > 0 && frameRate > 0) end = std::max(end, static_cast<float>(frameCount()) / frameRate);
  return end;
}

std::shared_ptr<const AnimationClip> MakeClip(AnimationClip clip) {
  SortKeys(clip.position);
  SortKeys(clip.scale);
  SortKeys(clip.rotation);
  SortKeys(clip.alpha);
  return std::make_shared<const AnimationClip>(std::move(clip));
}

void SpriteAnimator::OnEnable() {
  // Only a request: Advance starts the default clip later, unless something is already playing by
  // then.
  needsDefault_ = true;
  if (Effects* fx = engine().GetSystem<Effects>()) {
    fx->Register(this);
  } else if (!warnedNoSystem_) {
    warnedNoSystem_ = true;
    Log::Warning("SpriteAnimator on \"" + gameObject().name() + "\": no Effects system, it will not play");
  }
}

void SpriteAnimator::OnDisable() {
  if (Effects* fx = engine().GetSystem<Effects>()) fx->Unregister(this);
}

void SpriteAnimator::AddClip(std::string name, AnimationClip clip) {
  AddClip(std::move(name), MakeClip(std::move(clip)));
}

void SpriteAnimator::AddClip(std::string name, std::shared_ptr<const AnimationClip> clip) {
  if (!clip) return;
  for (auto& [n, c] : clips_) {
    if (n == name) {
      // A clip being played is not disturbed, since current_ holds its own reference until the
      // next Play.
      c = std::move(clip);
      return;
    }
  }
  clips_.emplace_back(std::move(name), std::move(clip));
}

bool SpriteAnimator::HasClip(std::string_view name) const { return Find(name) != nullptr; }

const AnimationClip* SpriteAnimator::Find(std::string_view name) const {
  for (const auto& [n, c] : clips_) {
    if (n == name) return c.get();
  }
  return nullptr;
}

bool SpriteAnimator::Play(std::string_view name) {
  std::shared_ptr<const AnimationClip> clip;
  for (const auto& [n, c] : clips_) {
    if (n == name) clip = c;
  }
  if (!clip) {
    Log::Warning("SpriteAnimator on \"" + gameObject().name() + "\": no clip named \"" + std::string(name) + "\"");
    return false;
  }
  current_ = std::move(clip);
  currentName_ = std::string(name);
  resolvedFrames_.clear();
  if (current_->frames.empty() && !current_->frameNames.empty()) {
    Renderer* renderer = engine().GetSystem<Renderer>();
    for (const std::string& frameName : current_->frameNames) {
      // A null still takes its slot, so indexes keep matching frameNames and Apply can skip that
      // frame.
      resolvedFrames_.push_back(renderer ? renderer->GetSprite(frameName) : nullptr);
    }
  }
  time_ = 0;
  playing_ = true;
  Apply(0);
  return true;
}

void SpriteAnimator::Stop() { playing_ = false; }

SpriteRenderer* SpriteAnimator::TargetSprite() {
  // Tried again on each call while none is found, so a SpriteRenderer added later is picked up.
  if (!sprite_) sprite_ = GetComponent<SpriteRenderer>();
  return sprite_.get();
}

void SpriteAnimator::Apply(double t) {
  const AnimationClip& clip = *current_;
  Transform& tr = transform();
  if (!clip.position.empty()) tr.SetLocalPosition(Sample(clip.position, t));
  if (!clip.scale.empty()) tr.SetLocalScale(Sample(clip.scale, t));
  if (!clip.rotation.empty()) tr.SetLocalRotation(Sample(clip.rotation, t));
  const auto& frames = clip.frames.empty() ? resolvedFrames_ : clip.frames;
  frame_ = -1;
  if (!frames.empty()) {
    // The slack is 1e-4 of a frame: a product of 2.99999 from rounding shows frame 3 instead of 2.
    double at = std::floor(t * std::max(0.0f, clip.frameRate) + kEpsilon * 10);
    // Holds the last frame when the clip runs longer than its frames.
    frame_ = static_cast<int>(std::clamp(at, 0.0, static_cast<double>(frames.size() - 1)));
  }
  if (clip.alpha.empty() && frame_ < 0) return;
  SpriteRenderer* sr = TargetSprite();
  if (!sr) return;
  if (!clip.alpha.empty()) sr->color.a = Sample(clip.alpha, t);
  if (frame_ >= 0 && frames[static_cast<std::size_t>(frame_)]) sr->sprite = frames[static_cast<std::size_t>(frame_)];
}

void SpriteAnimator::Advance(const Time& time) {
  if (needsDefault_) {
    needsDefault_ = false;
    // Comes before the time step, so the default clip already moves by this frame's time.
    if (!playing_ && !defaultClip.empty()) Play(defaultClip);
  }
  if (!playing_ || !current_) return;
  // Keep the clip alive through the end callback, which may replace it.
  std::shared_ptr<const AnimationClip> clip = current_;
  double dt = (unscaledTime ? time.unscaledDeltaTime : time.deltaTime) * std::max(0.0f, speed);
  time_ += dt;
  const double len = clip->Length();
  if (clip->loop) {
    // The shift makes a sum just short of the end wrap: with len 0.6, a time of 0.599995 turns
    // slightly negative and is set to 0 below.
    time_ = len > 0 ? std::fmod(time_ + kEpsilon, len) - kEpsilon : 0;
    if (time_ < 0) time_ = 0;
    Apply(time_);
    return;
  }
  if (time_ + kEpsilon < len) {
    Apply(time_);
    return;
  }
  // Drops any overshoot, so the final pose is the one at the clip's end.
  time_ = len;
  Apply(len);
  // Cleared before the callback, so a Play made inside it stays in effect.
  playing_ = false;
  if (onClipEnd) {
    // Copies, because the callback may replace onClipEnd or change currentName_ through Play while
    // both are in use.
    auto callback = onClipEnd;
    std::string name = currentName_;
    Engine::Guard(*this, "onClipEnd", [&] { callback(name); });
  }
}

}  // namespace engine
