#pragma once
// SpriteAnimator: named clips of keyframes on the local position, scale, rotation and sprite alpha
// of its object, and sprite frames at a frame rate (flames, leaves, water, pets' idle moves).
//
//   AnimationClip idle;
//   idle.scale = {{0, {1, 1, 1}}, {0.3f, {1.1f, 0.9f, 1}}, {0.6f, {1, 1, 1}}};
//   animator->AddClip("animal_idle", std::move(idle));
//   animator->Play("animal_idle");
//
// Values are interpolated linearly between keyframes and hold their first and last values
// outside them; a track left empty is not touched. Alpha and frames act on the SpriteRenderer of
// the same object. Clips advance in the Animate phase (the Effects system), on scaled time unless
// unscaledTime is set.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/effects/Effects.h"
#include "engine/render/Sprite.h"

namespace engine {

class SpriteRenderer;

template <class T>
struct Keyframe {
  float time = 0;  // seconds from the start of the clip
  T value{};
};

struct AnimationClip {
  std::vector<Keyframe<Vec3>> position;   // local position
  std::vector<Keyframe<Vec3>> scale;      // local scale
  std::vector<Keyframe<float>> rotation;  // local degrees about the view axis
  std::vector<Keyframe<float>> alpha;     // of the SpriteRenderer's colour
  // Sprite frames, shown one after another at frameRate; or sprite names resolved through the
  // Renderer when the clip is played (missing names leave the sprite as it is).
  std::vector<std::shared_ptr<Sprite>> frames;
  std::vector<std::string> frameNames;
  float frameRate = 12;
  bool loop = false;
  // Seconds; 0: the last keyframe or the end of the last frame, whichever is later.
  float length = 0;

  float Length() const;
  std::size_t frameCount() const { return frames.empty() ? frameNames.size() : frames.size(); }
};

// Sorts the keyframes by time and freezes the clip so several animators can share it.
std::shared_ptr<const AnimationClip> MakeClip(AnimationClip clip);

class SpriteAnimator : public Component, public detail::Animated {
 public:
  // Played whenever the component is enabled with nothing playing (a template's idle loop).
  std::string defaultClip;
  // Multiplies the clip time; negative counts as 0.
  float speed = 1;
  bool unscaledTime = false;
  // Runs once when a clip that does not loop reaches its end, with the clip's name. It may play
  // another clip or destroy the object.
  std::function<void(const std::string&)> onClipEnd;

  // Adds or replaces a clip under a name.
  void AddClip(std::string name, AnimationClip clip);
  void AddClip(std::string name, std::shared_ptr<const AnimationClip> clip);
  bool HasClip(std::string_view name) const;

  // Starts the clip from its beginning (also when it is already playing) and shows its first pose
  // at once. An unknown name logs a warning, changes nothing and returns false.
  bool Play(std::string_view name);
  // Stops where it is; the pose stays.
  void Stop();
  bool isPlaying() const { return playing_; }
  bool isPlaying(std::string_view name) const { return playing_ && currentName_ == name; }
  // The clip playing or played last; empty before the first.
  const std::string& currentClip() const { return currentName_; }
  float clipTime() const { return static_cast<float>(time_); }
  // Index of the sprite frame shown; -1 when the clip has no frames.
  int currentFrame() const { return frame_; }

  void Advance(const Time& time) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  const AnimationClip* Find(std::string_view name) const;
  void Apply(double t);
  SpriteRenderer* TargetSprite();

  std::vector<std::pair<std::string, std::shared_ptr<const AnimationClip>>> clips_;
  std::shared_ptr<const AnimationClip> current_;
  std::string currentName_;
  std::vector<std::shared_ptr<Sprite>> resolvedFrames_;
  Ref<SpriteRenderer> sprite_;
  double time_ = 0;
  int frame_ = -1;
  bool playing_ = false;
  bool needsDefault_ = false;
  bool warnedNoSystem_ = false;
};

}  // namespace engine
