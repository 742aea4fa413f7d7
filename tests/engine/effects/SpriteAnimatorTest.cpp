/*
 * Plays animation clips on an object and checks the pose, the sprite and the playing state after a
 * known number of steps. A clip is added under a name and started by Play, which shows its first
 * pose at once; each engine step then advances it through the Effects system until it wraps or
 * ends. Keyframes drive the transform and the sprite's alpha, while frames swap the sprite itself.
 * When a clip that does not loop ends, the callback gets its name and may start another.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/effects/SpriteAnimator.h"
#include "engine/render/SpriteRenderer.h"

namespace engine {
namespace {

// Members initialize in this order and depend on it: the object needs the engine, and the two
// components need the object.
struct AnimatorFixture : ::testing::Test {
  Engine engine;
  Effects& effects = engine.AddSystem<Effects>();
  GameObject* obj = engine.CreateObject("pet");
  SpriteRenderer* sprite = obj->AddComponent<SpriteRenderer>();
  SpriteAnimator* animator = obj->AddComponent<SpriteAnimator>();

  void Steps(int n, float dt = 0.1f) {
    for (int i = 0; i < n; ++i) engine.Step(dt);
  }
  // These sprites carry nothing but a name, which is enough to tell which frame is showing.
  static std::shared_ptr<Sprite> Named(std::string name) {
    auto s = std::make_shared<Sprite>();
    s->name = std::move(name);
    return s;
  }
};

TEST_F(AnimatorFixture, KeyframesInterpolateLinearly) {
  AnimationClip clip;
  clip.position = {{0, {0, 0, 0}}, {1, {2, 4, 0}}};
  clip.scale = {{1, {1, 1, 1}}, {0, {0, 0, 1}}};  // out of order: sorted when added
  clip.rotation = {{0, 0}, {1, 90}};
  clip.alpha = {{0, 0}, {0.5f, 1}, {1, 0}};
  animator->AddClip("grow", std::move(clip));
  ASSERT_TRUE(animator->Play("grow"));
  EXPECT_EQ(obj->transform().localScale().x, 0);  // the first pose shows at once
  // Five steps of 0.1 s reach the middle of the clip, so position, scale and rotation are halfway,
  // while alpha is exactly on its peak key at 0.5.
  Steps(5);
  EXPECT_NEAR(obj->transform().localPosition().x, 1, 1e-4);
  EXPECT_NEAR(obj->transform().localPosition().y, 2, 1e-4);
  EXPECT_NEAR(obj->transform().localScale().x, 0.5f, 1e-4);
  EXPECT_NEAR(obj->transform().localRotation(), 45, 1e-3);
  EXPECT_NEAR(sprite->color.a, 1, 1e-4);
  Steps(2);
  // At 0.7 s alpha is 0.2 into the 0.5 s fall from 1 to 0: 1 - 0.2 / 0.5 = 0.6.
  EXPECT_NEAR(sprite->color.a, 0.6f, 1e-4);
}

TEST_F(AnimatorFixture, AClipThatDoesNotLoopEndsOnceOnItsLastPose) {
  AnimationClip clip;
  clip.position = {{0, {0, 0, 0}}, {0.3f, {3, 0, 0}}};
  animator->AddClip("hop", std::move(clip));
  std::vector<std::string> ended;
  animator->onClipEnd = [&](const std::string& name) { ended.push_back(name); };
  animator->Play("hop");
  Steps(2);
  EXPECT_TRUE(animator->isPlaying("hop"));
  Steps(1);
  EXPECT_FALSE(animator->isPlaying());
  // The comparison is exact: the clip has to finish on its last key, not on a value interpolated
  // just before or beyond it.
  EXPECT_EQ(obj->transform().localPosition().x, 3);
  // Further steps would expose a callback that fires again after the end.
  Steps(5);
  EXPECT_EQ(ended, (std::vector<std::string>{"hop"}));
}

TEST_F(AnimatorFixture, LoopingClipsWrapAndNeverEnd) {
  AnimationClip clip;
  clip.rotation = {{0, 0}, {0.4f, 40}};
  clip.loop = true;
  animator->AddClip("spin", std::move(clip));
  int ended = 0;
  animator->onClipEnd = [&](const std::string&) { ++ended; };
  animator->Play("spin");
  Steps(6);  // 0.6 s: 0.2 s into the second round
  // 0.2 s into a 0.4 s turn of 40 degrees is 20.
  EXPECT_NEAR(obj->transform().localRotation(), 20, 1e-3);
  EXPECT_TRUE(animator->isPlaying("spin"));
  EXPECT_EQ(ended, 0);
}

TEST_F(AnimatorFixture, SpriteFramesSwitchAtTheFrameRate) {
  AnimationClip flame;
  for (int i = 0; i < 6; ++i) flame.frames.push_back(Named("flame" + std::to_string(i)));
  // Six frames at 10 per second make a round of 0.6 s.
  flame.frameRate = 10;
  flame.loop = true;
  animator->AddClip("burn", std::move(flame));
  animator->Play("burn");
  EXPECT_EQ(sprite->sprite->name, "flame0");
  std::vector<int> frames;
  for (int i = 0; i < 14; ++i) {
    Steps(1, 0.05f);
    frames.push_back(animator->currentFrame());
    EXPECT_EQ(sprite->sprite->name, "flame" + std::to_string(frames.back()));
  }
  // The frame is the elapsed time times 10, rounded down: 0.05 s gives 0, 0.10 and 0.15 s give 1,
  // and the twelfth step reaches 0.6 s and wraps to 0. Frame 0 appears once at the start because
  // the pose at time 0 is not recorded.
  EXPECT_EQ(frames, (std::vector<int>{0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 0, 0, 1}));
}

TEST_F(AnimatorFixture, PlayingByNameUnknownNamesAndTheDefaultClip) {
  LogCapture log;
  AnimationClip idle;
  idle.scale = {{0, {1, 1, 1}}, {0.2f, {1.2f, 0.8f, 1}}};
  animator->AddClip("animal_idle", idle);
  AnimationClip rest;
  rest.scale = {{0, {1, 1, 1}}};
  rest.loop = true;
  // Passed as a copy, not moved, because the same clip is added to a second animator below.
  animator->AddClip("idle", rest);
  EXPECT_FALSE(animator->Play("Play"));
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "no clip named \"Play\""));
  EXPECT_FALSE(animator->isPlaying());

  // The end callback may chain another clip.
  animator->onClipEnd = [&](const std::string& name) {
    if (name == "animal_idle") animator->Play("idle");
  };
  animator->Play("animal_idle");
  // The 0.2 s clip ends in the second step and its callback starts "idle". The animator must not
  // clear its playing state after the callback returns, or the new clip would be lost.
  Steps(3);
  EXPECT_TRUE(animator->isPlaying("idle"));
  EXPECT_EQ(obj->transform().localScale().x, 1);

  // A template's idle loop starts by itself whenever its object is enabled.
  GameObject* lamp = engine.CreateObject("lamp");
  auto* glow = lamp->AddComponent<SpriteAnimator>();
  glow->AddClip("Play", rest);
  glow->defaultClip = "Play";
  Steps(1);
  EXPECT_TRUE(glow->isPlaying("Play"));
  // Even after an explicit Stop, switching the object off and on starts the default clip again.
  glow->Stop();
  lamp->SetActive(false);
  lamp->SetActive(true);
  Steps(1);
  EXPECT_TRUE(glow->isPlaying("Play"));
}

TEST_F(AnimatorFixture, FrameNamesWithoutARendererLeaveTheSprite) {
  auto original = Named("ball");
  sprite->sprite = original;
  AnimationClip leaf;
  // Names have to be looked up through a renderer, and this engine has none. The clip still runs
  // for its 0.2 s and ends, but the sprite pointer stays untouched.
  leaf.frameNames = {"leaf0", "leaf1"};
  leaf.frameRate = 10;
  animator->AddClip("grow", std::move(leaf));
  animator->Play("grow");
  Steps(3);
  EXPECT_EQ(sprite->sprite, original);
  EXPECT_FALSE(animator->isPlaying());
}

TEST_F(AnimatorFixture, ADestroyedAnimatorIsDroppedAndUnscaledTimeRunsWhilePaused) {
  AnimationClip clip;
  clip.position = {{0, {0, 0, 0}}, {1, {1, 0, 0}}};
  animator->AddClip("move", clip);
  animator->unscaledTime = true;
  animator->Play("move");
  // Scaled time now stands still, so the half unit of movement after five steps can only come from
  // unscaled time.
  engine.time().timeScale = 0;
  Steps(5);
  EXPECT_NEAR(obj->transform().localPosition().x, 0.5f, 1e-4);
  EXPECT_EQ(effects.registeredCount(), 1u);
  engine.Destroy(obj);
  // The destroyed animator leaves the list during the next step, so the count is checked after it.
  Steps(1);
  EXPECT_EQ(effects.registeredCount(), 0u);
}

}  // namespace
}  // namespace engine
