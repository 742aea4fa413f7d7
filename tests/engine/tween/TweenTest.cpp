/*
 * Exercises single tweens from start to end: values at chosen frames, delays, loops, pausing,
 * killing and completing, and what happens when a target, a component or the whole engine goes
 * away. Most tests start a tween on the fixture's object, step frames of 0.1 s and compare the
 * value with one worked out from a linear ease. Counters raised in OnComplete and OnKill show that
 * each ending is reported once and under the right name. Tests that need a fresh state or no
 * Tweens system build their own engine.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/render/SpriteRenderer.h"
#include "tests/engine/tween/TweenFixture.h"

namespace engine {
namespace {

using Fixture = testing::TweenFixture;
using Journal = std::vector<std::string>;

TEST_F(Fixture, MoveReachesItsEndExactlyAtItsDurationAndCompletesOnce) {
  int completed = 0;
  // Each 0.1 s frame covers a third of the way: (1, 2), then (2, 4), then the end.
  Tween tw = tween::Move(*obj, {3, 6, 0}, 0.3f).SetEase(Ease::Linear).OnComplete([&] { ++completed; });
  EXPECT_TRUE(tw.isActive());
  Steps(1);
  EXPECT_NEAR(X(), 1, 1e-4);
  EXPECT_NEAR(Y(), 2, 1e-4);
  Steps(1);
  EXPECT_NEAR(X(), 2, 1e-4);
  EXPECT_EQ(completed, 0);
  Steps(1);
  // Values on the way are compared with a tolerance, but the end value must be hit exactly.
  EXPECT_EQ(X(), 3);
  EXPECT_EQ(Y(), 6);
  EXPECT_EQ(completed, 1);
  EXPECT_FALSE(tw.isActive());
  // Further frames must not complete the tween again, and it must be gone from the active count.
  Steps(3);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(tweens.activeCount(), 0u);
}

TEST_F(Fixture, TheEaseShapesTheMotionAndOutQuadIsTheDefault) {
  tween::MoveX(*obj, 1, 1).SetEase(Ease::InQuad);
  GameObject* other = engine.CreateObject("other");
  tween::MoveX(*other, 1, 1);
  // Half of the duration: InQuad gives 0.25, and the tween without an ease gives OutQuad's 0.75.
  Steps(5);
  EXPECT_NEAR(X(), 0.25f, 1e-4);
  EXPECT_NEAR(other->transform().position().x, 0.75f, 1e-4);
}

TEST_F(Fixture, ADelayedTweenReadsItsStartValueWhenItStarts) {
  // The delay ends at 0.2 with x at 2, so the move goes from 2 to 4 and stands at 3 half way. A
  // start value read when the tween was made would have been 0.
  Tween tw = tween::MoveX(*obj, 4, 0.2f).SetEase(Ease::Linear).SetDelay(0.2f).OnStart(NoteAt("start"));
  Steps(1);
  obj->transform().SetPosition({2, 0, 0});  // moved during the delay
  Steps(1);
  EXPECT_EQ(journal, (Journal{"start@20"}));
  EXPECT_NEAR(X(), 2, 1e-4);
  Steps(1);
  EXPECT_NEAR(X(), 3, 1e-4);
  Steps(1);
  EXPECT_EQ(X(), 4);
  EXPECT_FALSE(tw.isActive());
  EXPECT_EQ(journal.size(), 1u);
}

// The time at which to look and the scale expected then.
struct LoopCase {
  LoopType type;
  float at;
  float scale;
};

TEST_F(Fixture, LoopsRestartOrGoBackAndForth) {
  // Scale 1 -> 2 in 0.2 s, three loops; sampled every 0.05 s.
  const LoopCase cases[] = {
      {LoopType::Restart, 0.05f, 1.25f}, {LoopType::Restart, 0.25f, 1.25f}, {LoopType::Restart, 0.35f, 1.75f},
      {LoopType::Restart, 0.60f, 2.00f}, {LoopType::Yoyo, 0.05f, 1.25f},    {LoopType::Yoyo, 0.25f, 1.75f},
      {LoopType::Yoyo, 0.35f, 1.25f},    {LoopType::Yoyo, 0.45f, 1.25f},    {LoopType::Yoyo, 0.60f, 2.00f},
  };
  for (const LoopCase& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.type)) + " at " + std::to_string(c.at));
    // A new engine for each case makes every one start at scale 1 and time 0.
    Engine e;
    e.AddSystem<Tweens>();
    GameObject* o = e.CreateObject("o");
    int completed = 0;
    tween::Scale(*o, 2, 0.2f).SetEase(Ease::Linear).SetLoops(3, c.type).OnComplete([&] { ++completed; });
    // Adding 0.5 rounds to the nearest frame; a quotient just under 7, as 0.35 / 0.05 can give,
    // would otherwise be cut to 6.
    int frames = static_cast<int>(c.at / 0.05f + 0.5f);
    for (int i = 0; i < frames; ++i) e.Step(0.05f);
    // For Yoyo at 0.25 the second loop is a quarter of the way back, 2 - 0.25 = 1.75, where
    // Restart shows 1.25. With three loops Yoyo also ends going forward, at 2.
    EXPECT_NEAR(o->transform().localScale().x, c.scale, 1e-4);
    EXPECT_EQ(completed, c.at >= 0.6f ? 1 : 0);
  }
}

TEST_F(Fixture, InfiniteLoopsRunUntilCompletedAtTheEndOfTheLoop) {
  int completed = 0;
  Tween tw = tween::LocalMoveX(*obj, 1, 0.2f).SetEase(Ease::Linear).SetLoops(-1).OnComplete([&] { ++completed; });
  Steps(25, 0.1f);
  EXPECT_TRUE(tw.isPlaying());
  Steps(1, 0.05f);  // half way through a loop
  // An endless tween has no last loop, so Complete goes to the end of the current one and reports
  // completion once.
  tw.Complete();
  EXPECT_EQ(obj->transform().localPosition().x, 1);
  EXPECT_EQ(completed, 1);
  EXPECT_FALSE(tw.isActive());
}

TEST_F(Fixture, RelativeAndFromValues) {
  // Relative to y = 2 the end is 2.6, which gives 2.3 after half of the second.
  obj->transform().SetPosition({0, 2, 0});
  // A floating score: up 0.6 in 1 s from wherever it is.
  tween::MoveY(*obj, 0.6f, 1).SetRelative().SetEase(Ease::Linear);
  GameObject* tick = engine.CreateObject("tick");
  // From with a value sets the start and keeps 1 as the end. The start is written straight away,
  // so no frame shows the old scale.
  tween::Scale(*tick, 1, 0.3f).From(1.5f).SetEase(Ease::Linear);
  EXPECT_EQ(tick->transform().localScale(), Vec3(1.5f, 1.5f, 1.5f));  // shown at once
  GameObject* pop = engine.CreateObject("pop");
  pop->transform().SetLocalScale(1);
  // From without a value swaps the ends: the given 0 becomes the start and the scale held now, 1,
  // becomes the end.
  tween::Scale(*pop, 0, 0.2f).From();  // from 0 up to its current scale
  EXPECT_EQ(pop->transform().localScale().x, 0);
  Steps(5);
  EXPECT_NEAR(Y(), 2.3f, 1e-4);
  Steps(5);
  EXPECT_NEAR(Y(), 2.6f, 1e-4);
  EXPECT_EQ(tick->transform().localScale(), Vec3(1, 1, 1));
  EXPECT_EQ(pop->transform().localScale().x, 1);
}

TEST_F(Fixture, UnscaledTweensRunWhileTheGameIsPaused) {
  GameObject* menu = engine.CreateObject("menu");
  Tween scaled = tween::MoveX(*obj, 1, 0.2f);
  Tween unscaled = tween::MoveX(*menu, 1, 0.2f).SetUpdate(true);
  // Scaled time stands still from here, while three frames of 0.1 s are still enough for the
  // unscaled tween of 0.2 s.
  engine.time().timeScale = 0;
  Steps(3);
  EXPECT_EQ(X(), 0);
  EXPECT_TRUE(scaled.isPlaying());
  EXPECT_EQ(menu->transform().position().x, 1);
  EXPECT_FALSE(unscaled.isActive());
  // The paused tween was held and not dropped; it needs its full 0.2 s from here.
  engine.time().timeScale = 1;
  Steps(2);
  EXPECT_EQ(X(), 1);
}

TEST_F(Fixture, DestroyingTheTargetKillsItsTweensSilently) {
  auto* sprite = obj->AddComponent<SpriteRenderer>();
  int completes = 0;
  int kills = 0;
  Tween move = tween::Move(*obj, {5, 0, 0}, 1).OnComplete([&] { ++completes; }).OnKill([&] { ++kills; });
  // This tween's target is a component of the object, so it has to end with the object too.
  Tween fade = tween::Fade(*sprite, 0, 1).OnComplete([&] { ++completes; }).OnKill([&] { ++kills; });
  Sequence seq = tween::MakeSequence(engine);
  seq.Append(tween::Scale(*obj, 2, 0.5f)).AppendCallback([&] { ++completes; });
  seq.OnKill([&] { ++kills; });
  Steps(2);
  engine.Destroy(obj);
  EXPECT_TRUE(move.isActive());  // the object lives until the end of the frame
  Steps(1);
  EXPECT_FALSE(move.isActive());
  EXPECT_FALSE(fade.isActive());
  EXPECT_FALSE(seq.isActive());
  Steps(10);
  EXPECT_EQ(completes, 0);
  // One kill each for the move, the fade and the sequence. None of them may also report
  // completion.
  EXPECT_EQ(kills, 3);
  EXPECT_EQ(tweens.activeCount(), 0u);
}

TEST_F(Fixture, DestroyingAComponentKillsOnlyTheTweensOfThatComponent) {
  auto* sprite = obj->AddComponent<SpriteRenderer>();
  Tween fade = tween::Fade(*sprite, 0, 1);
  Tween move = tween::MoveX(*obj, 1, 1);
  Steps(1);
  // The object itself stays alive, so the move on it must go on while the fade on the sprite ends.
  engine.Destroy(sprite);
  Steps(1);
  EXPECT_FALSE(fade.isActive());
  EXPECT_TRUE(move.isActive());
}

TEST_F(Fixture, ATweenCanKillOrCompleteItselfFromItsCallbacks) {
  int updates = 0;
  int completes = 0;
  int kills = 0;
  // Declared before it is assigned because the callback captures it by reference and first uses it
  // when a frame runs.
  Tween self;
  self = tween::MoveX(*obj, 10, 1)
             .SetEase(Ease::Linear)
             .OnUpdate([&] {
               if (++updates == 2) self.Kill();
             })
             .OnComplete([&] { ++completes; })
             .OnKill([&] { ++kills; });
  Steps(5);
  EXPECT_EQ(updates, 2);
  EXPECT_EQ(completes, 0);
  EXPECT_EQ(kills, 1);
  // The value is written before OnUpdate runs, so the second update leaves x at 10 * 0.2 = 2, and
  // the kill does not undo it.
  EXPECT_NEAR(X(), 2, 1e-4);

  GameObject* other = engine.CreateObject("other");
  Tween second;
  // Completing from inside the first update jumps to the end and must run OnComplete only once,
  // even though the step is still under way.
  second = tween::MoveX(*other, 10, 1).OnUpdate([&] { second.Complete(); }).OnComplete([&] { ++completes; });
  Steps(1);
  EXPECT_EQ(other->transform().position().x, 10);
  EXPECT_EQ(completes, 1);
  EXPECT_FALSE(second.isActive());
}

TEST_F(Fixture, ATweenStartedFromACallbackBeginsWithTheNextFrame) {
  tween::MoveX(*obj, 1, 0.2f).SetEase(Ease::Linear).OnComplete([&] {
    tween::MoveY(*obj, 1, 0.2f).SetEase(Ease::Linear);
  });
  // The first move ends in the second frame and its callback starts the next one. That tween gets
  // no time from this frame, so y is still 0.
  Steps(2);
  EXPECT_EQ(X(), 1);
  EXPECT_EQ(Y(), 0);
  Steps(1);
  EXPECT_NEAR(Y(), 0.5f, 1e-4);
  Steps(1);
  EXPECT_EQ(Y(), 1);
}

TEST_F(Fixture, ACallbackCanKillOtherTweensInTheSameStep) {
  GameObject* other = engine.CreateObject("other");
  int otherCompletes = 0;
  // This tween was made first and is stepped first, so its callback reaches the other one before
  // it has moved. KillAll has to come before the new MoveY, or it would kill that as well.
  tween::MoveX(*obj, 1, 0.1f).OnComplete([&] {
    tween::KillAll(*other);
    tween::MoveY(*other, 5, 0.1f);  // made during the step: waits for the next frame
  });
  tween::MoveX(*other, 1, 0.1f).OnComplete([&] { ++otherCompletes; });
  Steps(1);
  EXPECT_EQ(otherCompletes, 0);
  EXPECT_EQ(other->transform().position().x, 0);
  // The one left is the MoveY made in the callback.
  EXPECT_EQ(tweens.activeCount(), 1u);
  Steps(1);
  EXPECT_EQ(other->transform().position().y, 5);
}

TEST_F(Fixture, KillAllStopsEveryTweenOfOneObjectOrId) {
  GameObject* other = engine.CreateObject("other");
  auto* sprite = obj->AddComponent<SpriteRenderer>();
  tween::MoveX(*obj, 1, 1);
  tween::Fade(*sprite, 0, 1);
  Tween kept = tween::MoveX(*other, 1, 1).SetId("kept");
  // The count takes in the fade, whose target is a component of the object.
  EXPECT_EQ(tween::KillAll(*obj), 2);
  EXPECT_TRUE(kept.isActive());
  EXPECT_EQ(tweens.KillById("nothing"), 0);

  int completes = 0;
  tween::MoveY(*obj, 3, 1).OnComplete([&] { ++completes; });
  EXPECT_EQ(tween::KillAll(*obj, true), 1);  // jumps to the end first
  EXPECT_EQ(Y(), 3);
  EXPECT_EQ(completes, 1);
  EXPECT_EQ(tweens.KillById("kept"), 1);
  Steps(1);
  // No frame ran before the first KillAll, and killing without completing leaves the value alone.
  EXPECT_EQ(X(), 0);
  EXPECT_EQ(tweens.activeCount(), 0u);
}

TEST_F(Fixture, FadesAndTintsChangeSpriteAndTextColours) {
  auto* sprite = obj->AddComponent<SpriteRenderer>();
  auto* text = engine.CreateObject("score")->AddComponent<WorldText>();
  text->style.outlineColor = Color::Hex(0x2FA8FF);
  tween::Fade(*sprite, 0.5f, 0.2f).SetEase(Ease::Linear);
  // Fading a text drives the alpha of its outline along with that of its letters.
  tween::Fade(*text, 0, 0.2f).SetEase(Ease::Linear);
  GameObject* ball = engine.CreateObject("ball");
  auto* ballSprite = ball->AddComponent<SpriteRenderer>();
  // Tint moves all four channels, alpha included, whereas Fade leaves red, green and blue alone.
  tween::Tint(*ballSprite, Color{0, 0, 0, 0}, 0.2f).SetEase(Ease::Linear);
  Steps(1);
  EXPECT_NEAR(sprite->color.a, 0.75f, 1e-4);
  EXPECT_NEAR(text->style.color.a, 0.5f, 1e-4);
  EXPECT_NEAR(text->style.outlineColor.a, 0.5f, 1e-4);
  EXPECT_NEAR(ballSprite->color.g, 0.5f, 1e-4);
  Steps(1);
  EXPECT_EQ(sprite->color.a, 0.5f);
  EXPECT_EQ(sprite->color.r, 1);
  EXPECT_EQ(text->style.outlineColor.a, 0);
  EXPECT_EQ(ballSprite->color, (Color{0, 0, 0, 0}));
}

TEST_F(Fixture, PunchesAndShakesSwingAndComeBackToRest) {
  obj->transform().SetLocalScale(1);
  float biggest = 0;
  // The largest scale is gathered in OnUpdate because the punch returns to its start and the end
  // value would not show it. The peak of 1 + 0.2 falls at 0.25 s, the fifth frame of 0.05 s.
  tween::PunchScale(*obj, {0.2f, 0.2f, 0}, 0.5f, 1).OnUpdate([&] { biggest = std::max(biggest, ScaleX()); });
  Steps(5, 0.05f);
  EXPECT_NEAR(biggest, 1.2f, 1e-4);  // one swing peaks half way
  Steps(5, 0.05f);
  EXPECT_EQ(obj->transform().localScale(), Vec3(1, 1, 1));

  // Shakes come from the tweens' own seeded stream: two engines shake the same way.
  auto shakeAt = [](int frames) {
    // Each call builds its own engine, so both shakes begin at the same point of the random
    // stream.
    Engine e;
    e.AddSystem<Tweens>();
    GameObject* o = e.CreateObject("o");
    tween::ShakePosition(*o, 0.3f, 0.5f);
    for (int i = 0; i < frames; ++i) e.Step(0.05f);
    return o->transform().localPosition();
  };
  Vec3 a = shakeAt(3);
  EXPECT_EQ(a, shakeAt(3));
  // After 0.15 of 0.5 s the object is off its place, but by no more than the strength of 0.3.
  // After the full time it is back at exactly zero.
  EXPECT_GT(a.Length(), 0);
  EXPECT_LE(a.Length(), 0.3f + 1e-4);
  EXPECT_EQ(shakeAt(10), Vec3{});
}

// Holds a plain value that the tween reaches only through a getter and a setter.
class Panel : public Component {
 public:
  float alpha = 1;
};

TEST_F(Fixture, GenericTweensDriveAnyValueAndDieWithTheirLink) {
  auto* panel = obj->AddComponent<Panel>();
  // The lambdas keep a bare pointer to the panel. SetLink ends the tween with the panel, so the
  // setter does not write to a destroyed component.
  Tween tw = tween::To(
                 engine, [panel] { return panel->alpha; }, [panel](float a) { panel->alpha = a; }, 0, 0.4f)
                 .SetEase(Ease::Linear)
                 .SetLink(*panel);
  Vec3 seen;
  tween::To(
      engine, [] { return Vec3{}; }, [&](Vec3 v) { seen = v; }, Vec3{2, 4, 0}, 0.2f)
      .SetEase(Ease::Linear);
  Steps(1);
  EXPECT_NEAR(panel->alpha, 0.75f, 1e-4);
  EXPECT_NEAR(seen.y, 2, 1e-4);
  engine.Destroy(panel);
  EXPECT_TRUE(tw.isActive());  // the panel lives until the end of the frame
  Steps(1);
  EXPECT_FALSE(tw.isActive());
  // The second tween has no link and runs on to its end after the panel is gone.
  Steps(3);
  EXPECT_EQ(seen, Vec3(2, 4, 0));
}

TEST_F(Fixture, PauseAutoKillAndRestart) {
  int completes = 0;
  // Without automatic killing the finished tween stays alive, which is what lets Restart play it
  // again.
  Tween tw = tween::MoveX(*obj, 1, 0.2f).SetEase(Ease::Linear).SetAutoKill(false).OnComplete([&] { ++completes; });
  Steps(1);
  tw.Pause();
  EXPECT_FALSE(tw.isPlaying());
  // Frames passed while paused do not count: x stays at half way, and one more frame of 0.1 s
  // would finish the move.
  Steps(3);
  EXPECT_NEAR(X(), 0.5f, 1e-4);
  tw.Play();
  Steps(2);
  EXPECT_EQ(X(), 1);
  EXPECT_TRUE(tw.isActive());
  EXPECT_TRUE(tw.isComplete());
  tw.Restart();
  // Restart puts the start value back at once, before the next frame.
  EXPECT_EQ(X(), 0);
  Steps(2);
  EXPECT_EQ(X(), 1);
  EXPECT_EQ(completes, 2);
  tw.Kill();
  EXPECT_FALSE(tw.isActive());
  tw.Restart();  // harmless on a dead handle
  EXPECT_FALSE(tw.isActive());
}

TEST_F(Fixture, ThrowingCallbacksAreLoggedAndTheTweenGoesOn) {
  LogCapture log;
  int completes = 0;
  // The callback throws on each update. The exception is logged, and both the movement and
  // OnComplete go on as if it had returned.
  tween::MoveX(*obj, 1, 0.2f).OnUpdate([] { throw std::runtime_error("boom"); }).OnComplete([&] { ++completes; });
  Steps(2);
  EXPECT_TRUE(log.Contains(LogLevel::Exception, "boom"));
  EXPECT_EQ(completes, 1);
  EXPECT_EQ(X(), 1);
}

TEST(Tweens, BuildersWithoutTheSystemLogAndReturnAnInactiveHandle) {
  LogCapture log;
  // No Tweens system is added here. The builder logs an error and hands back an inactive handle,
  // on which the chained calls, Kill and even Append do nothing harmful.
  Engine engine;
  GameObject* o = engine.CreateObject("o");
  Tween tw = tween::MoveX(*o, 1, 1).SetEase(Ease::Linear).OnComplete([] {});
  EXPECT_FALSE(tw.isActive());
  tw.Kill();
  EXPECT_TRUE(log.Contains(LogLevel::Error, "no Tweens system"));
  Sequence s = tween::MakeSequence(engine);
  s.Append(tw).AppendInterval(1);
  EXPECT_FALSE(s.isActive());
}

TEST(Tweens, HandlesOutliveTheirEngine) {
  // Declared outside the inner scope so that it outlives the engine, which is destroyed with the
  // tween only 0.1 s into its 10 s.
  Tween tw;
  {
    Engine engine;
    engine.AddSystem<Tweens>();
    tw = tween::MoveX(*engine.CreateObject("o"), 1, 10);
    engine.Step(0.1f);
  }
  EXPECT_FALSE(tw.isActive());
  // Calls on such a handle must do nothing; the system that held the tween no longer exists.
  tw.Kill();
  tw.Complete();
}

// Notes the frame in which the wait ended; 0 means it is still waiting. The handle is taken by
// value, so the suspended routine keeps its own copy.
class Waiter : public Component {
 public:
  std::uint64_t resumedAt = 0;
  Routine Wait(Tween tw) {
    co_await WaitForCompletion(tw);
    resumedAt = engine().time().frameCount;
  }
};

TEST_F(Fixture, RoutinesCanAwaitATween) {
  auto* waiter = obj->AddComponent<Waiter>();
  Tween tw = tween::MoveX(*obj, 1, 0.3f);
  waiter->StartRoutine(waiter->Wait(tw));
  Steps(3);  // completes in the Animate phase of frame 3
  EXPECT_EQ(waiter->resumedAt, 0u);
  // The routine goes on in the frame after the one in which the tween finished.
  Steps(1);
  EXPECT_EQ(waiter->resumedAt, 4u);
  // A killed tween ends the wait too.
  Tween killed = tween::MoveY(*obj, 1, 5);
  waiter->StartRoutine(waiter->Wait(killed));
  Steps(1);
  // The wait began before frame 5 and the kill comes after it, so the routine resumes in frame 6.
  killed.Kill();
  Steps(1);
  EXPECT_EQ(waiter->resumedAt, 6u);
}

}  // namespace
}  // namespace engine
