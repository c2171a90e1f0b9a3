// Tweens and sequences driven by a real headless app at fixed frame times.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/time.h"
#include "engine/routine/routine.h"
#include "engine/tween/tween.h"

using namespace Engine;

namespace {

// Slack for rounding, far below one frame's progress: a linear tween from 0 to 1 over 1 s moves
// 0.0625 per kFrame.
constexpr float kEps = 1e-4f;

// 1/16 s frames keep every sum of frame times exact in binary floating point.
constexpr float kFrame = 1.0f / 16.0f;

// Googletest builds a new fixture for each test, so each starts with an app that has no tweens.
// Tweens are created without naming a manager, yet the frames of this app drive them.
class TweenTest : public ::testing::Test {
 protected:
  // Eight default frames make half a second, four a quarter; the expected values below are worked
  // out from that.
  void Frames(int n, float dt = kFrame) {
    for (int i = 0; i < n; ++i) app.Frame(dt);
  }
  App app;
};

// A float that counts how often it was written.
struct Probe {
  float value = 0;
  int writes = 0;
  // Both closures hold a pointer to this Probe, so it must stay in place for as long as a frame
  // may still run its tween.
  std::function<float()> get() {
    return [this] { return value; };
  }
  std::function<void(float)> set() {
    return [this](float v) {
      // Counting writes tells an untouched value from one that was written again with the same
      // number.
      value = v;
      ++writes;
    };
  }
};

TEST_F(TweenTest, SequenceCallbackFiresInTheFrameThatCrossesItsTime) {
  Object obj("mover");
  bool fired = false;
  float firedAt = -1;
  Sequence seq = Sequence::Create();
  seq.Append(Tween::LocalMove(obj.transform(), {4, 0, 0}, 0.25f))
      .AppendInterval(0.25f)
      .AppendCallback([&] {
        fired = true;
        firedAt = seq.Elapsed();
      });
  // The callback takes no time of its own: 0.25 + 0.25 = 0.5.
  EXPECT_FLOAT_EQ(seq.Duration(), 0.5f);
  // Frames of 1/60 s do not land on 0.5 s: the callback belongs to the first frame past it.
  for (int i = 0; i < 40; ++i) {
    float before = seq.Elapsed();
    app.Frame(1.0f / 60);
    // Frames that begin before 0.5 s may pass without the callback. Once it has fired, or a frame
    // begins at or after 0.5 s, the check below applies.
    if (before < 0.5f && !fired) continue;
    EXPECT_TRUE(fired) << "frame " << i;
  }
  EXPECT_TRUE(fired);
  EXPECT_GE(firedAt, 0.5f);
  // The callback reads a clock that has already taken the whole frame step, so it can see up to
  // one frame more than 0.5 s.
  EXPECT_LT(firedAt, 0.5f + 1.0f / 60 + kEps);
  EXPECT_NEAR(obj.transform().localPosition().x, 4, kEps);
  EXPECT_FALSE(seq.IsActive());
  EXPECT_TRUE(seq.IsComplete());
}

TEST_F(TweenTest, JoinStartsWithThePreviousItemAndAfterAnIntervalWhereItBegan) {
  Probe a, b, c;
  Sequence seq = Sequence::Create();
  // Linear easing makes each value equal to the elapsed share of its tween, so the expected
  // numbers can be read straight off the timeline.
  seq.Append(Tween::To(a.get(), a.set(), 1.0f, 0.5f).SetEase(Ease::Linear))
      .Join(Tween::To(b.get(), b.set(), 1.0f, 0.25f).SetEase(Ease::Linear))
      .AppendInterval(0.5f)
      .Join(Tween::To(c.get(), c.set(), 1.0f, 0.25f).SetEase(Ease::Linear));
  // a: 0-0.5, b: 0-0.25, interval 0.5-1.0, c joined to the interval: 0.5-0.75.
  EXPECT_FLOAT_EQ(seq.Duration(), 1.0f);
  Frames(2);  // 0.125
  // 0.125 s is a quarter of a's 0.5 s and half of b's 0.25 s.
  EXPECT_NEAR(a.value, 0.25f, kEps);
  EXPECT_NEAR(b.value, 0.5f, kEps);
  EXPECT_EQ(c.writes, 0);  // not reached: its start value is not even read yet
  Frames(8);               // 0.625
  EXPECT_NEAR(a.value, 1, kEps);
  EXPECT_NEAR(b.value, 1, kEps);
  // c began at 0.5 with the interval, so at 0.625 it is 0.125 s into its 0.25 s.
  EXPECT_NEAR(c.value, 0.5f, kEps);
}

TEST_F(TweenTest, InsertPlacesAtAnAbsoluteTime) {
  Probe a;
  Sequence seq = Sequence::Create();
  seq.AppendInterval(0.25f).Insert(0.5f, Tween::To(a.get(), a.set(), 2.0f, 0.5f).SetEase(Ease::Linear));
  // The length is the latest end on the timeline, 0.5 + 0.5. The gap between the interval's end at
  // 0.25 and the insert at 0.5 stays empty.
  EXPECT_FLOAT_EQ(seq.Duration(), 1.0f);
  Frames(8);  // 0.5
  EXPECT_NEAR(a.value, 0, kEps);
  Frames(4);  // 0.75
  EXPECT_NEAR(a.value, 1, kEps);
}

TEST_F(TweenTest, TimeScaleTwoHalvesTheTotal) {
  Probe a;
  Sequence seq = Sequence::Create();
  seq.Append(Tween::To(a.get(), a.set(), 1.0f, 0.5f)).AppendInterval(0.5f).SetTimeScale(2);
  int frames = 0;
  // The cap of 100 frames makes a sequence that never ends fail the count below instead of hanging
  // the test.
  while (seq.IsActive() && frames < 100) {
    app.Frame(kFrame);
    ++frames;
  }
  EXPECT_EQ(frames, 8);  // 1 s of sequence in 0.5 s
  EXPECT_NEAR(a.value, 1, kEps);

  // The global time scale slows normal tweens but not those on unscaled time.
  Probe scaled, unscaled;
  Tween::To(scaled.get(), scaled.set(), 1.0f, 1.0f).SetEase(Ease::Linear);
  Tween::To(unscaled.get(), unscaled.set(), 1.0f, 1.0f).SetEase(Ease::Linear).SetUpdate(true);
  Time::timeScale = 0.5f;
  // A quarter second of real time: the scaled tween receives 0.125 s of it, the unscaled one all
  // 0.25 s.
  Frames(4);
  // The scale is global, so it is put back before anything else in this process runs frames.
  Time::timeScale = 1;
  EXPECT_NEAR(scaled.value, 0.125f, kEps);
  EXPECT_NEAR(unscaled.value, 0.25f, kEps);
}

TEST_F(TweenTest, NestedSequenceFollowsItsParentsClock) {
  Probe a;
  Sequence inner = Sequence::Create();
  inner.Append(Tween::To(a.get(), a.set(), 1.0f, 1.0f).SetEase(Ease::Linear)).SetTimeScale(10);  // ignored nested
  Sequence outer = Sequence::Create();
  outer.AppendInterval(0.5f).Append(inner).SetTimeScale(2);
  // 0.5 + 1.0: neither the inner nor the outer time scale changes the reported length.
  EXPECT_FLOAT_EQ(outer.Duration(), 1.5f);
  Frames(4);  // outer at 0.5
  EXPECT_NEAR(a.value, 0, kEps);
  Frames(2);  // outer at 0.75
  // Six frames are 0.375 s, doubled by the outer scale to 0.75, which is 0.25 into the inner
  // sequence. Had the inner scale of 10 counted, a would already be at 1.
  EXPECT_NEAR(a.value, 0.25f, kEps);
  Frames(10);
  EXPECT_NEAR(a.value, 1, kEps);
  EXPECT_TRUE(inner.IsComplete());
  EXPECT_FALSE(outer.IsActive());
}

// Only the midpoint needs a column, since every curve in the table is expected to run from 0 to 1.
struct EaseCase {
  Ease ease;
  float half;  // value at t = 0.5
};

TEST(Eases, PennerSetAtZeroHalfAndOne) {
  // Reference values worked out by hand from each curve's formula.
  const EaseCase cases[] = {
      {Ease::Linear, 0.5f},          {Ease::InSine, 0.2928932f},     {Ease::OutSine, 0.7071068f},
      {Ease::InOutSine, 0.5f},       {Ease::InQuad, 0.25f},          {Ease::OutQuad, 0.75f},
      {Ease::InOutQuad, 0.5f},       {Ease::InCubic, 0.125f},        {Ease::OutCubic, 0.875f},
      {Ease::InOutCubic, 0.5f},      {Ease::InQuart, 0.0625f},       {Ease::OutQuart, 0.9375f},
      {Ease::InOutQuart, 0.5f},      {Ease::InQuint, 0.03125f},      {Ease::OutQuint, 0.96875f},
      {Ease::InOutQuint, 0.5f},      {Ease::InExpo, 0.03125f},       {Ease::OutExpo, 0.96875f},
      {Ease::InOutExpo, 0.5f},       {Ease::InCirc, 0.1339746f},     {Ease::OutCirc, 0.8660254f},
      {Ease::InOutCirc, 0.5f},       {Ease::InBack, -0.0876975f},    {Ease::OutBack, 1.0876975f},
      {Ease::InOutBack, 0.5f},       {Ease::InElastic, -0.015625f},  {Ease::OutElastic, 1.015625f},
      {Ease::InOutElastic, 0.5f},    {Ease::InBounce, 0.234375f},    {Ease::OutBounce, 0.765625f},
      {Ease::InOutBounce, 0.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.ease));
    EXPECT_NEAR(Eases::Evaluate(c.ease, 0), 0, 1e-5f);
    // Back and elastic curves leave the range 0 to 1 on the way, as with OutBack's 1.0877 here, so
    // results must not be clamped. In and Out partners add up to 1 at the midpoint.
    EXPECT_NEAR(Eases::Evaluate(c.ease, 0.5f), c.half, 1e-5f);
    EXPECT_NEAR(Eases::Evaluate(c.ease, 1), 1, 1e-5f);
  }
  // Inputs outside [0, 1] are clamped.
  EXPECT_FLOAT_EQ(Eases::Evaluate(Ease::OutBack, 2), 1);
  // Without clamping, squaring -1 would give 1 instead of 0.
  EXPECT_FLOAT_EQ(Eases::Evaluate(Ease::InQuad, -1), 0);
}

TEST_F(TweenTest, DefaultEaseIsOutQuadAndCustomCurvesApply) {
  Probe a, b;
  Tween::To(a.get(), a.set(), 1.0f, 1.0f);
  Tween::To(b.get(), b.set(), 1.0f, 1.0f).SetEase([](float t) { return t * t * t; });
  Frames(8);
  // At half time OutQuad gives 1 - 0.5 * 0.5 = 0.75, and the custom cube gives 0.125.
  EXPECT_NEAR(a.value, 0.75f, kEps);
  EXPECT_NEAR(b.value, 0.125f, kEps);
}

TEST_F(TweenTest, TweenDiesWithItsTargetWithoutTouchingIt) {
  auto obj = std::make_unique<Object>("target");
  Probe p;
  bool completed = false, killed = false;
  Tweener move = Tween::LocalMove(obj->transform(), {10, 0, 0}, 1.0f);
  // A tween made from plain closures knows no object, so its lifetime is tied to one explicitly.
  // LocalMove is already registered under the transform, as the IsTweening check shows.
  Tweener value = Tween::To(p.get(), p.set(), 1.0f, 1.0f)
                      .SetTarget(obj.get())
                      .OnComplete([&] { completed = true; })
                      .OnKill([&] { killed = true; });
  Frames(2);
  EXPECT_GT(obj->transform().localPosition().x, 0);
  EXPECT_TRUE(Tween::IsTweening(&obj->transform()));
  // Taken just before the target goes, so any later write through the setter shows up as a
  // difference.
  int writes = p.writes;
  obj.reset();
  Frames(20);
  EXPECT_EQ(p.writes, writes);
  EXPECT_FALSE(move.IsActive());
  EXPECT_FALSE(value.IsActive());
  // Losing the target counts as a kill and not as a completion: OnKill runs, OnComplete does not.
  EXPECT_FALSE(completed);
  EXPECT_TRUE(killed);
  // Commands on the dead handles are harmless.
  value.Kill(true);
  move.Complete();
  move.Restart();
  EXPECT_EQ(p.writes, writes);
  EXPECT_FALSE(completed);
}

TEST_F(TweenTest, KillLeavesTheValueKillTrueJumpsToTheEnd) {
  Probe a, b;
  int aComplete = 0, aKill = 0, bComplete = 0, bKill = 0;
  Tweener ta = Tween::To(a.get(), a.set(), 1.0f, 1.0f).OnComplete([&] { ++aComplete; }).OnKill([&] { ++aKill; });
  Tweener tb = Tween::To(b.get(), b.set(), 1.0f, 1.0f).OnComplete([&] { ++bComplete; }).OnKill([&] { ++bKill; });
  Frames(4);
  ta.Kill();
  tb.Kill(true);
  // Read right after the kill, at about 1 - 0.75 * 0.75 = 0.4375. The zero tolerance below demands
  // that later frames leave it exactly as it was.
  float aAtKill = a.value;
  Frames(20);
  EXPECT_NEAR(a.value, aAtKill, 0);
  EXPECT_LT(a.value, 1);
  EXPECT_EQ(aComplete, 0);
  EXPECT_EQ(aKill, 1);
  EXPECT_FALSE(ta.IsComplete());
  EXPECT_NEAR(b.value, 1, kEps);
  // Kill(true) reports both events, the completion and the kill, once each.
  EXPECT_EQ(bComplete, 1);
  EXPECT_EQ(bKill, 1);
  EXPECT_TRUE(tb.IsComplete());
  EXPECT_FALSE(tb.IsActive());
}

TEST_F(TweenTest, CompletingASequenceRunsTheRestOfItsTimeline) {
  Probe a, b;
  int callbacks = 0, completes = 0, kills = 0;
  Sequence seq = Sequence::Create();
  seq.Append(Tween::To(a.get(), a.set(), 1.0f, 0.5f))
      .AppendCallback([&] { ++callbacks; })
      .Append(Tween::To(b.get(), b.set(), 2.0f, 0.5f))
      .OnComplete([&] { ++completes; })
      .OnKill([&] { ++kills; });
  Frames(2);
  // The sequence is only 0.125 s into a, so this call has to finish a, fire the callback, and
  // start and finish b. The checks follow without another frame, so it all happens inside the
  // call.
  seq.Kill(true);
  EXPECT_NEAR(a.value, 1, kEps);
  EXPECT_NEAR(b.value, 2, kEps);
  EXPECT_EQ(callbacks, 1);
  EXPECT_EQ(completes, 1);
  EXPECT_EQ(kills, 1);
  Frames(10);
  // A finished sequence must not report its completion again on later frames.
  EXPECT_EQ(completes, 1);

  // Killed without completing, the later items are never started.
  Probe c, d;
  Sequence cut = Sequence::Create();
  cut.Append(Tween::To(c.get(), c.set(), 1.0f, 0.5f)).Append(Tween::To(d.get(), d.set(), 1.0f, 0.5f));
  Frames(2);
  cut.Kill();
  Frames(20);
  EXPECT_LT(c.value, 1);
  EXPECT_EQ(d.writes, 0);
}

TEST_F(TweenTest, KillingDuringCallbacksIsSafe) {
  Probe a, b, c;
  // Declared empty first so that a's callback can capture it by reference; it is assigned before
  // the first frame runs.
  Tweener tb;
  int bKills = 0;
  // a kills itself and then b from its own update; c kills everything on its first update.
  Tweener ta = Tween::To(a.get(), a.set(), 1.0f, 1.0f);
  ta.OnUpdate([&] {
    ta.Kill();
    tb.Kill(true);
  });
  tb = Tween::To(b.get(), b.set(), 1.0f, 1.0f).OnKill([&] { ++bKills; });
  Frames(1);
  EXPECT_FALSE(ta.IsActive());
  EXPECT_NEAR(b.value, 1, kEps);
  // b may be killed by a's callback before or after its own step in this frame; either way its
  // OnKill must run exactly once.
  EXPECT_EQ(bKills, 1);

  bool created = false;
  Tween::To(c.get(), c.set(), 1.0f, 1.0f).OnUpdate([&] {
    // This also kills the tween whose callback is running. The new tween is created after the
    // call, so it is not among those killed.
    Tween::KillAll();
    if (!created) {
      created = true;
      Tween::To(a.get(), a.set(), 5.0f, 1.0f);  // made in a callback: lives on to the next pass
    }
  });
  Frames(1);
  // Only the tween created in the callback is left; c has gone with KillAll.
  EXPECT_EQ(app.tweens().activeCount(), 1);
  Frames(16);
  EXPECT_NEAR(a.value, 5, kEps);
  EXPECT_EQ(app.tweens().activeCount(), 0);
}

// One loop lasts 1 s and goes from 0 to 1, so 1.25 s is a quarter into the second loop.
struct LoopCase {
  LoopType type;
  int loops;
  float at1_25;  // value after 1.25 s
  float atEnd;
};

TEST_F(TweenTest, LoopsRestartYoyoIncremental) {
  // A quarter into loop two, Restart is at 0.25 again, Yoyo is on its way back at 0.75, and
  // Incremental has added a whole loop and stands at 1.25. Yoyo ends at 1 after an odd number of
  // loops and at 0 after an even one.
  const LoopCase cases[] = {
      {LoopType::Restart, 3, 0.25f, 1},
      {LoopType::Yoyo, 3, 0.75f, 1},
      {LoopType::Yoyo, 2, 0.75f, 0},
      {LoopType::Incremental, 3, 1.25f, 3},
  };
  for (const auto& c : cases) {
    // The loop count is part of the trace because Yoyo appears twice in the table.
    SCOPED_TRACE(int(c.type) * 10 + c.loops);
    Probe p;
    int completes = 0;
    Tweener t = Tween::To(p.get(), p.set(), 1.0f, 1.0f)
                    .SetEase(Ease::Linear)
                    .SetLoops(c.loops, c.type)
                    .OnComplete([&] { ++completes; });
    EXPECT_FLOAT_EQ(t.Duration(), float(c.loops));
    Frames(20);
    EXPECT_NEAR(p.value, c.at1_25, kEps);
    EXPECT_EQ(t.CompletedLoops(), 1);
    // 60 frames in all, 3.75 s, is past the end of the longest case at 3 s.
    Frames(40);
    EXPECT_NEAR(p.value, c.atEnd, kEps);
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(t.IsActive());
  }

  // Infinite loops run until killed; Complete() ends at the end of the current loop.
  Probe p;
  int completes = 0;
  Tweener t = Tween::To(p.get(), p.set(), 1.0f, 0.5f).SetEase(Ease::Linear).SetLoops(-1).OnComplete([&] { ++completes; });
  Frames(16 * 10 + 2);
  EXPECT_TRUE(t.IsPlaying());
  // 162 frames are 10.125 s: 20 loops of 0.5 s, with 0.125 s left over, which is a quarter of the
  // next loop.
  EXPECT_EQ(t.CompletedLoops(), 20);
  EXPECT_NEAR(p.value, 0.25f, kEps);
  t.Complete();
  EXPECT_NEAR(p.value, 1, kEps);
  EXPECT_EQ(completes, 1);
  EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, SequenceLoopsReplayChildrenAndCallbacksCompleteOnce) {
  Probe a;
  int callbacks = 0, completes = 0;
  Sequence seq = Sequence::Create();
  seq.Append(Tween::To(a.get(), a.set(), 1.0f, 0.5f).SetEase(Ease::Linear))
      .AppendCallback([&] { ++callbacks; })
      .AppendInterval(0.25f)
      .SetLoops(3)
      .OnComplete([&] { ++completes; });
  // One loop lasts 0.5 + 0.25 = 0.75 s. The callback sits at 0.5 within it, so the second loop has
  // not reached it yet.
  Frames(14);  // 0.875: second loop, 0.125 in
  EXPECT_NEAR(a.value, 0.25f, kEps);
  EXPECT_EQ(callbacks, 1);
  Frames(40);
  EXPECT_EQ(callbacks, 3);
  // Three loops fire the callback three times, but OnComplete belongs to the sequence as a whole
  // and runs once.
  EXPECT_EQ(completes, 1);
  EXPECT_NEAR(a.value, 1, kEps);

  // Yoyo: the second loop plays the timeline backwards and crosses the callback again.
  Probe b;
  // The counter can be reused because the first sequence has completed and no longer fires.
  callbacks = 0;
  Sequence yoyo = Sequence::Create();
  yoyo.Append(Tween::To(b.get(), b.set(), 1.0f, 0.5f).SetEase(Ease::Linear))
      .InsertCallback(0.25f, [&] { ++callbacks; })
      .SetLoops(2, LoopType::Yoyo);
  Frames(10);  // 0.625: back at 0.375
  EXPECT_NEAR(b.value, 0.75f, kEps);
  Frames(10);
  EXPECT_NEAR(b.value, 0, kEps);
  // The callback is crossed at 0.25 s going forward and again at 0.75 s on the way back.
  EXPECT_EQ(callbacks, 2);
}

TEST_F(TweenTest, SequenceIsLockedOnceItPlays) {
  Probe a, b;
  Sequence seq = Sequence::Create();
  seq.Append(Tween::To(a.get(), a.set(), 1.0f, 0.5f));
  Frames(1);
  Tweener late = Tween::To(b.get(), b.set(), 1.0f, 0.5f);
  seq.Append(late);
  // A single frame is enough to lock the sequence. The late Append is refused, so the length does
  // not grow to 1.0.
  EXPECT_FLOAT_EQ(seq.Duration(), 0.5f);
  EXPECT_TRUE(late.IsActive());  // still a top-level tween of its own
  // A tween that already played cannot be nested.
  Sequence other = Sequence::Create();
  // Gives late its first step, which is what makes it unfit for nesting below.
  Frames(1);
  Sequence third = Sequence::Create();
  third.Append(late);
  // The refused tween adds nothing, so the sequence stays empty.
  EXPECT_FLOAT_EQ(third.Duration(), 0);
  (void)other;
}

TEST_F(TweenTest, PhysicsTweensAdvanceOnlyInFixedSteps) {
  Probe phys, normal;
  Tweener tp = Tween::To(phys.get(), phys.set(), 1.0f, 1.0f).SetEase(Ease::Linear).SetUpdate(UpdateType::Physics);
  Tween::To(normal.get(), normal.set(), 1.0f, 1.0f).SetEase(Ease::Linear);
  // These 0.01 s are carried over. Without the carry, the next 0.05 s would yield two physics
  // steps instead of three.
  app.Frame(0.01f);  // less than one physics step
  EXPECT_EQ(phys.writes, 0);
  EXPECT_NEAR(normal.value, 0.01f, kEps);
  app.Frame(0.05f);  // 0.06 in all: three steps of 0.02
  EXPECT_NEAR(tp.Elapsed(), 0.06f, kEps);
  EXPECT_NEAR(phys.value, 0.06f, kEps);

  // Driven by hand, the frame update never moves it.
  app.tweens().Update(0.5f, 0.5f);
  EXPECT_NEAR(phys.value, 0.06f, kEps);
  // Only this call moves it, by exactly the step it is given: 0.06 + 0.02 = 0.08.
  app.tweens().FixedUpdate(0.02f);
  EXPECT_NEAR(phys.value, 0.08f, kEps);
}

TEST_F(TweenTest, DelayStartReadAndOnStartOnce) {
  Probe p;
  p.value = 2;
  int starts = 0;
  Tweener t = Tween::To(p.get(), p.set(), 4.0f, 0.5f).SetEase(Ease::Linear).SetDelay(0.5f).OnStart([&] { ++starts; });
  Frames(4);
  p.value = 3;  // changed during the delay: the tween starts from here
  // Eight frames use up the 0.5 s delay exactly, so the tween has started but has not moved yet.
  Frames(4);
  EXPECT_EQ(starts, 1);
  EXPECT_NEAR(p.value, 3, kEps);
  Frames(4);
  EXPECT_NEAR(p.value, 3.5f, kEps);
  // Elapsed leaves out the delay: 0.75 s have passed, of which 0.25 count. That is half of the way
  // from 3 to 4.
  EXPECT_NEAR(t.Elapsed(), 0.25f, kEps);
  Frames(8);
  EXPECT_NEAR(p.value, 4, kEps);
  EXPECT_EQ(starts, 1);
}

TEST_F(TweenTest, RelativeFromPauseAndRestart) {
  Probe rel, from;
  rel.value = 10;
  from.value = 1;
  Tween::To(rel.get(), rel.set(), 5.0f, 0.5f).SetRelative();
  // From() without a value swaps the ends: 0 becomes the start, and the current value 1 becomes
  // the goal.
  Tweener f = Tween::To(from.get(), from.set(), 0.0f, 0.5f).SetEase(Ease::Linear).From();
  EXPECT_FLOAT_EQ(from.value, 0);  // jumped to the "from" value at once
  Frames(4);
  EXPECT_NEAR(from.value, 0.5f, kEps);
  f.Pause();
  EXPECT_FALSE(f.IsPlaying());
  EXPECT_TRUE(f.IsActive());
  Frames(4);
  EXPECT_NEAR(from.value, 0.5f, kEps);
  f.Play();
  f.Restart();
  // Restart rewinds at once, without waiting for a frame, and returns to the "from" value rather
  // than to where the tween was paused.
  EXPECT_NEAR(from.value, 0, kEps);
  Frames(8);
  EXPECT_NEAR(from.value, 1, kEps);
  // Relative means the 5 is added to the starting 10.
  EXPECT_NEAR(rel.value, 15, kEps);

  Probe given;
  given.value = 7;
  // With an explicit start the goal remains 1, and the value of 7 held before is discarded.
  Tween::To(given.get(), given.set(), 1.0f, 0.5f).From(0.0f);
  EXPECT_FLOAT_EQ(given.value, 0);
  Frames(8);
  EXPECT_NEAR(given.value, 1, kEps);
}

TEST_F(TweenTest, TransformShortcuts) {
  Object obj("o");
  Transform& t = obj.transform();
  t.SetLocalEulerAngles({0, 350, 0});
  Tween::Rotate(t, {0, 10, 0}, 1.0f).SetEase(Ease::Linear);
  Tween::LocalMoveY(t, 2, 1.0f).SetEase(Ease::Linear);
  Tween::Scale(t, 3, 1.0f).SetEase(Ease::Linear);
  Frames(8);
  // The short way round: through 0, not back across 180.
  EXPECT_NEAR(Math::Angle(t.localRotation(), Math::Euler(0, 0, 0)), 0, 0.01f);
  // Half way: y is 1 of 2, and the scale is midway between its initial 1 and 3.
  EXPECT_NEAR(t.localPosition().y, 1, kEps);
  EXPECT_NEAR(t.localScale().x, 2, kEps);
  Frames(8);
  EXPECT_NEAR(Math::Angle(t.localRotation(), Math::Euler(0, 10, 0)), 0, 0.01f);

  // Kill by transform stops its tweens only.
  Probe other;
  Tween::LocalMoveX(t, 5, 1.0f);
  Tween::To(other.get(), other.set(), 1.0f, 1.0f);
  // The three earlier tweens ended after 16 frames, so the X move is the only one left on this
  // transform. The return value is the number of tweens killed.
  EXPECT_EQ(Tween::Kill(&t), 1);
  EXPECT_FALSE(Tween::IsTweening(&t));
  EXPECT_EQ(app.tweens().activeCount(), 1);

  std::vector<float> counted;
  Tween::Counter(10, 20, 0.25f, [&](float v) { counted.push_back(v); }).SetEase(Ease::Linear);
  Frames(4);
  // One call per frame gives 12.5, 15, 17.5 and 20; the start value 10 is not reported separately.
  // The size is asserted first because the elements are indexed next.
  ASSERT_EQ(counted.size(), 4u);
  EXPECT_NEAR(counted[0], 12.5f, kEps);
  EXPECT_NEAR(counted[3], 20, kEps);
}

TEST(PunchShake, SegmentCountIsMaxTwoFloorVibratoTimesDuration) {
  // For example, 10 * 0.1 = 1 is raised to the minimum of 2, and 10 * 1.05 = 10.5 is cut to 10.
  struct Case {
    int vibrato;
    float duration;
    size_t n;
  } cases[] = {{10, 0.5f, 5}, {10, 0.1f, 2}, {50, 0.5f, 25}, {0, 1.0f, 2}, {10, 1.05f, 10}};
  auto half = [] { return 0.5f; };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.vibrato * 1000 + int(c.duration * 100));
    for (const auto& pts : {Tween::PunchPoints({1, 0, 0}, c.duration, c.vibrato, 1),
                            Tween::ShakePoints(c.duration, {0.5f, 0.5f, 0.5f}, true, c.vibrato, 90, true, half)}) {
      // Asserted, not just expected, because the checks below use back() and the first two
      // elements.
      ASSERT_EQ(pts.offsets.size(), c.n);
      ASSERT_EQ(pts.ends.size(), c.n);
      EXPECT_EQ(pts.offsets.back(), Vec3(0));
      // The ends are running times, not lengths. For five segments over 0.5 s the lengths go as 1
      // to 5 parts of 15, so the first two ends are 0.0333 and 0.1.
      EXPECT_FLOAT_EQ(pts.ends.back(), c.duration);
      // Durations grow in proportion to the segment's index.
      EXPECT_NEAR(pts.ends[1] - pts.ends[0], 2 * pts.ends[0], 1e-5f);
    }
  }
}

TEST(PunchShake, PunchSwingsBackShrinkingAndClampedByElasticity) {
  auto pts = Tween::PunchPoints({2, 0, 0}, 0.5f, 10, 1);  // N = 5, shrinking by 2/5 a swing
  const float expect[] = {2, -1.6f, 1.2f, -0.8f, 0};
  for (size_t i = 0; i < 5; ++i) EXPECT_NEAR(pts.offsets[i].x, expect[i], 1e-5f) << i;
  // Elasticity scales only the swings to the opposite side. At 0 the second offset vanishes, while
  // the third keeps its 1.2.
  auto stiff = Tween::PunchPoints({2, 0, 0}, 0.5f, 10, 0);
  EXPECT_NEAR(stiff.offsets[1].x, 0, 1e-6f);
  EXPECT_NEAR(stiff.offsets[2].x, 1.2f, 1e-5f);
}

TEST(PunchShake, ShakeFadesTurnsBackAndKeepsToItsAxes) {
  // A fixed source: every random draw is the middle of its range (angle 180, no extra turn).
  auto half = [] { return 0.5f; };
  auto pts = Tween::ShakePoints(0.5f, {0, 0.5f, 0}, true, 10, 90, true, half);
  // The last offset is left out because it is zero on all axes anyway and would prove nothing
  // about the strength per axis.
  for (size_t i = 0; i + 1 < pts.offsets.size(); ++i) {
    EXPECT_NEAR(pts.offsets[i].x, 0, 1e-6f);
    EXPECT_NEAR(pts.offsets[i].z, 0, 1e-6f);
  }
  auto flat = Tween::ShakePoints(0.5f, Vec3(1), false, 10, 90, true, half);
  // Angle 180, then 0, 180, ...: the direction flips each segment and the strength fades by 1/N.
  const float expect[] = {-1, 0.8f, -0.6f, 0.4f, 0};
  for (size_t i = 0; i < 5; ++i) EXPECT_NEAR(flat.offsets[i].x, expect[i], 1e-5f) << i;
  auto steady = Tween::ShakePoints(0.5f, Vec3(1), false, 10, 90, false, half);
  // With fading off, the fourth offset keeps its full length of 1, where the faded shake above has
  // dropped to 0.4.
  EXPECT_NEAR(glm::length(steady.offsets[3]), 1, 1e-5f);

  // The same source gives the same shake.
  uint32_t s1 = 1, s2 = 1;
  // Each generator advances the seed it was given by reference, with unsigned arithmetic that
  // wraps around. The top 24 bits divided by 2^24 fit a float exactly and lie in [0, 1).
  auto lcg = [](uint32_t& s) { return [&s] { s = s * 1664525u + 1013904223u; return float(s >> 8) / float(1u << 24); }; };
  // Two seeds with equal start values are needed; sharing one would let the second shake continue
  // the first one's number series.
  auto r1 = Tween::ShakePoints(1, Vec3(1), true, 20, 90, true, lcg(s1));
  auto r2 = Tween::ShakePoints(1, Vec3(1), true, 20, 90, true, lcg(s2));
  EXPECT_EQ(r1.offsets, r2.offsets);
}

TEST_F(TweenTest, PunchAndShakeOnTransformsEndWhereTheyStarted) {
  // A constant source makes the shake repeatable, so the check for movement after two frames
  // cannot fail by chance.
  app.tweens().SetRandomSource([] { return 0.25f; });
  Object obj("o");
  Transform& t = obj.transform();
  t.SetLocalPosition({1, 2, 3});
  Tweener punch = Tween::PunchScale(t, {0.5f, 0.5f, 0.5f}, 0.5f, 10, 1);
  Tweener shake = Tween::ShakePosition(t, 0.5f, Vec3(0, 0.5f, 0), 50, 90, true);
  Frames(2);
  EXPECT_NE(t.localScale().x, 1);
  EXPECT_NE(t.localPosition().y, 2);
  // The shake has no strength on x, so that coordinate must hold still even in the middle of it.
  EXPECT_NEAR(t.localPosition().x, 1, kEps);
  Frames(8);
  EXPECT_FALSE(punch.IsActive());
  EXPECT_FALSE(shake.IsActive());
  // Compared exactly, not within kEps: the last step has to land on the start value itself,
  // without leftover rounding.
  EXPECT_EQ(t.localScale(), Vec3(1));
  EXPECT_EQ(t.localPosition(), Vec3(1, 2, 3));
}

TEST_F(TweenTest, ShakeRotationReturnsToTheStartRotation) {
  Object obj("o");
  Transform& t = obj.transform();
  t.SetLocalEulerAngles({0, 30, 0});
  Quat start = t.localRotation();
  Tween::ShakeRotation(t, 0.5f, {0, 0, 20});
  Frames(3);
  // No random source is set here, so the test asks only for a noticeable turn and not for a
  // particular angle.
  EXPECT_GT(Math::Angle(t.localRotation(), start), 0.1f);
  Frames(10);
  EXPECT_NEAR(Math::Angle(t.localRotation(), start), 0, 0.01f);
}

// The sequence handle is taken by value so that the coroutine frame keeps its own copy across the
// suspension. The flag is only pointed to and must outlive the routine.
Routine CoWaitFor(Sequence seq, bool* done) {
  co_await seq;
  *done = true;
}

TEST_F(TweenTest, RoutinesCanAwaitATween) {
  Probe a;
  Sequence seq = Sequence::Create();
  seq.Append(Tween::To(a.get(), a.set(), 1.0f, 0.25f));
  bool done = false;
  app.routines().Start(CoWaitFor(seq, &done));
  // 0.1875 s is short of the 0.25 s the tween takes. The second batch reaches 0.375 s, which
  // leaves room for the waiter to resume after the tween ends.
  Frames(3);
  EXPECT_FALSE(done);
  Frames(3);
  EXPECT_TRUE(done);

  // A killed tween releases its waiter too.
  Sequence endless = Sequence::Create();
  endless.AppendInterval(0.25f).SetLoops(-1);
  bool done2 = false;
  app.routines().Start(CoWaitFor(endless, &done2));
  // 0.625 s covers two full loops, so reaching the end of a loop must not release the waiter.
  Frames(10);
  EXPECT_FALSE(done2);
  endless.Kill();
  Frames(1);
  EXPECT_TRUE(done2);
}

TEST(TweenManagerLife, HandlesOutliveTheManager) {
  Tweener t;
  Probe p;
  {
    // There is no app in this test: the tween attaches to this manager, which is stepped by hand.
    // The handle is declared outside the block so that it outlives the manager.
    TweenManager m;
    t = Tween::To(p.get(), p.set(), 1.0f, 1.0f);
    m.Update(0.5f, 0.5f);
    EXPECT_TRUE(t.IsActive());
  }
  EXPECT_FALSE(t.IsActive());
  t.Kill(true);
  t.SetEase(Ease::InQuad).SetLoops(3);
  // Half way on the default OutQuad is 0.75. Kill(true) on the dead handle must not jump to the
  // end value 1.
  EXPECT_NEAR(p.value, 0.75f, kEps);
}

}  // namespace
