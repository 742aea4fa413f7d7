/*
 * Builds sequences out of tweens, intervals and callbacks, steps them in frames of fixed length,
 * and compares the journal and the object's values with a timeline worked out beforehand.
 * Callbacks made by Note and NoteAt write to the fixture's journal, so one comparison covers both
 * which callbacks ran and in what order. Looping, killing, completing, nesting and late changes
 * are each checked on that basis.
 */
#include <gtest/gtest.h>

#include "tests/engine/tween/TweenFixture.h"

namespace engine {
namespace {

using Fixture = testing::TweenFixture;
using Journal = std::vector<std::string>;

TEST_F(Fixture, CallbacksFireInTimeOrderWithIntervals) {
  Sequence s = tween::MakeSequence(engine);
  // The timeline is a at 0, d at 0.1, b at 0.2, the move from 0.2 to 0.4, and c at 0.4. The
  // inserted callback does not lengthen it.
  s.AppendCallback(NoteAt("a"))
      .AppendInterval(0.2f)
      .AppendCallback(NoteAt("b"))
      .Append(tween::MoveX(*obj, 1, 0.2f))
      .AppendCallback(NoteAt("c"))
      .InsertCallback(0.1f, NoteAt("d"));
  s.OnComplete(NoteAt("done"));
  EXPECT_NEAR(s.duration(), 0.4f, 1e-6);
  Steps(10, 0.05f);
  // The callback at time 0 runs in the first frame, hence 5 hundredths. At the end c still comes
  // before the sequence's own completion.
  EXPECT_EQ(journal, (Journal{"a@5", "d@10", "b@20", "c@40", "done@40"}));
  EXPECT_EQ(X(), 1);
  EXPECT_FALSE(s.isActive());
}

TEST_F(Fixture, SeveralCallbacksPassedInOneFrameKeepTheirOrder) {
  Sequence s = tween::MakeSequence(engine);
  // Added out of order and all passed by a single 0.5 s frame, they must run by their time and not
  // by the order of the calls.
  s.InsertCallback(0.3f, Note("3")).InsertCallback(0.1f, Note("1")).InsertCallback(0.2f, Note("2"));
  Steps(1, 0.5f);
  EXPECT_EQ(journal, (Journal{"1", "2", "3"}));
}

TEST_F(Fixture, AppendedTweensFollowEachOtherAndJoinedOnesRunTogether) {
  GameObject* other = engine.CreateObject("other");
  Sequence s = tween::MakeSequence(engine);
  // The moves take 0 to 0.2 and 0.2 to 0.4. Join starts with the tween appended last, so MoveY
  // runs from 0.2 to 0.6 and sets the duration.
  s.Append(tween::MoveX(*obj, 1, 0.2f).SetEase(Ease::Linear))
      .Append(tween::MoveX(*obj, 3, 0.2f).SetEase(Ease::Linear))  // starts from x = 1
      .Join(tween::MoveY(*other, 1, 0.4f).SetEase(Ease::Linear))
      .Insert(0, tween::Scale(*other, 2, 0.1f).SetEase(Ease::Linear));
  EXPECT_NEAR(s.duration(), 0.6f, 1e-6);
  Steps(1);
  EXPECT_NEAR(X(), 0.5f, 1e-4);
  EXPECT_EQ(other->transform().localScale().x, 2);
  // At 0.3 the second move is half way from 1 to 3, and MoveY has done 0.1 of its 0.4 s, a
  // quarter.
  Steps(2);
  EXPECT_NEAR(X(), 2, 1e-4);
  EXPECT_NEAR(other->transform().position().y, 0.25f, 1e-4);
  Steps(3);
  EXPECT_EQ(X(), 3);
  EXPECT_EQ(other->transform().position().y, 1);
}

TEST_F(Fixture, PrependIntervalShiftsEverything) {
  Sequence s = tween::MakeSequence(engine);
  // The callback shifts from 0 to 0.2 and the move now runs from 0.2 to 0.3.
  s.AppendCallback(NoteAt("a")).Append(tween::MoveX(*obj, 1, 0.1f)).PrependInterval(0.2f);
  Steps(1);
  EXPECT_TRUE(journal.empty());
  Steps(1);
  EXPECT_EQ(journal, (Journal{"a@20"}));
  EXPECT_EQ(X(), 0);
  Steps(1);
  EXPECT_EQ(X(), 1);
}

TEST_F(Fixture, LoopingSequencesReplayTheirCallbacksAndValues) {
  Sequence s = tween::MakeSequence(engine);
  s.AppendCallback(Note("start")).Append(tween::MoveX(*obj, 1, 0.2f).SetEase(Ease::Linear)).AppendCallback(Note("end"));
  s.SetLoops(2);
  Steps(3);  // into the second loop, which starts again from x = 0
  EXPECT_NEAR(X(), 0.5f, 1e-4);
  EXPECT_EQ(journal, (Journal{"start", "end", "start"}));
  Steps(1);
  EXPECT_EQ(journal, (Journal{"start", "end", "start", "end"}));
  EXPECT_FALSE(s.isActive());

  journal.clear();
  // The first sequence left x at 1. The next one reads its start value from the object, so x has
  // to go back to 0.
  obj->transform().SetPosition({});
  Sequence yoyo = tween::MakeSequence(engine);
  yoyo.Append(tween::MoveX(*obj, 1, 0.2f).SetEase(Ease::Linear)).InsertCallback(0.1f, Note("mid"));
  yoyo.SetLoops(2, LoopType::Yoyo);
  // At 0.3 the second loop is half way back from 1 to 0.
  Steps(3);
  EXPECT_NEAR(X(), 0.5f, 1e-4);
  Steps(1);
  EXPECT_EQ(X(), 0);
  EXPECT_EQ(journal, (Journal{"mid", "mid"}));  // passed going out and coming back
}

TEST_F(Fixture, KillingASequenceStopsItsCallbacksAndCompletingRunsThem) {
  Sequence killed = tween::MakeSequence(engine);
  killed.AppendInterval(0.2f).AppendCallback(Note("never"));
  killed.OnKill(Note("killed"));
  Steps(1);
  // Killed at 0.1, before the callback at 0.2 is due; only OnKill runs.
  killed.Kill();
  Steps(5);
  EXPECT_EQ(journal, (Journal{"killed"}));

  journal.clear();
  Sequence done = tween::MakeSequence(engine);
  done.AppendCallback(Note("a"))
      .Append(tween::MoveX(*obj, 2, 1))
      .AppendCallback(Note("b"))
      .AppendInterval(1)
      .AppendCallback(Note("c"));
  done.OnComplete(Note("complete"));
  Steps(1);
  // Completing runs the callbacks still ahead in their order and then OnComplete. The one that ran
  // in the first frame is not repeated.
  done.Complete();
  EXPECT_EQ(journal, (Journal{"a", "b", "c", "complete"}));
  EXPECT_EQ(X(), 2);
}

TEST_F(Fixture, ACallbackCanKillItsOwnSequence) {
  Sequence s = tween::MakeSequence(engine);
  // The lambda holds the handle by reference, so the handle must outlive the step that runs it.
  s.InsertCallback(0.1f, Note("1")).InsertCallback(0.2f, [&] {
    journal.push_back("2");
    s.Kill();
  });
  s.InsertCallback(0.3f, Note("3")).Insert(0.35f, tween::MoveX(*obj, 1, 0.1f));
  // One frame of 1 s passes over everything, yet nothing after the kill at 0.2 may take effect,
  // neither the callback at 0.3 nor the move at 0.35.
  Steps(1, 1);
  EXPECT_EQ(journal, (Journal{"1", "2"}));
  EXPECT_EQ(X(), 0);
}

TEST_F(Fixture, SequencesNestAndDieWithAnyOfTheirTargets) {
  GameObject* other = engine.CreateObject("other");
  Sequence inner = tween::MakeSequence(engine);
  inner.Append(tween::MoveX(*other, 1, 0.4f)).AppendCallback(Note("inner"));
  Sequence outer = tween::MakeSequence(engine);
  // The inner sequence runs from 0.2 to 0.6 inside the outer one.
  outer.Append(tween::MoveY(*obj, 1, 0.2f)).Append(inner).AppendCallback(Note("outer"));
  outer.OnKill(Note("killed"));
  EXPECT_NEAR(outer.duration(), 0.6f, 1e-6);
  Steps(3);
  EXPECT_EQ(Y(), 1);
  EXPECT_TRUE(inner.isActive());  // answers for the outer sequence
  // This object is a target of the inner sequence only, but its end kills the outer one as well,
  // and neither "inner" nor "outer" is written.
  engine.Destroy(other);
  Steps(3);
  EXPECT_EQ(journal, (Journal{"killed"}));
  EXPECT_FALSE(outer.isActive());
}

TEST_F(Fixture, ASequenceCannotChangeOnceStartedNorTakeAStartedTween) {
  LogCapture log;
  Tween running = tween::MoveX(*obj, 1, 1);
  Sequence s = tween::MakeSequence(engine);
  s.AppendInterval(1);
  // One step is enough for both the tween and the sequence to count as started.
  Steps(1);
  s.AppendCallback(Note("late"));
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "once it has started"));
  Sequence fresh = tween::MakeSequence(engine);
  // The refused tween is left as it was: it keeps running by itself and reaches x = 1.
  fresh.Append(running);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "has started cannot be added"));
  EXPECT_TRUE(running.isActive());
  Steps(10);
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(X(), 1);
}

TEST_F(Fixture, AFadeOutAndInSequence) {
  // The screen fade: opaque in half the time, a callback, transparent again, another callback.
  float alpha = 0;
  auto get = [&] { return alpha; };
  auto set = [&](float a) { alpha = a; };
  Sequence s = tween::MakeSequence(engine);
  s.Append(tween::To(engine, get, set, 1, 0.25f).SetEase(Ease::Linear))
      .AppendCallback([&] { journal.push_back("out " + std::to_string(alpha)); })
      .Append(tween::To(engine, get, set, 0, 0.25f).SetEase(Ease::Linear))
      .AppendCallback(Note("in"));
  // The sequence runs on unscaled time and so goes on with the time scale at 0.
  s.SetUpdate(true);
  engine.time().timeScale = 0;
  // The fade ends at 0.25, inside the third frame. The callback must still see exactly 1, and the
  // remaining 0.05 of 0.25 s takes alpha back to 0.8.
  Steps(3, 0.1f);
  EXPECT_EQ(journal, (Journal{"out 1.000000"}));
  EXPECT_NEAR(alpha, 0.8f, 1e-4);
  Steps(2, 0.1f);
  EXPECT_EQ(alpha, 0);
  EXPECT_EQ(journal.back(), "in");
}

}  // namespace
}  // namespace engine
