/*
 * Checks tweens by stepping a device and reading the values they write into scene objects, and
 * checks the easing curves directly. The fixture supplies a pawn and the app's tweens, and Seconds
 * turns a duration into whole frames. Tests start tweens, step to a moment inside or past their
 * span, and compare values, callbacks and the number still running.
 */
#include <gtest/gtest.h>

#include "engine/app_context.h"
#include "engine/headless/headless_device.h"
#include "engine/tweens.h"

namespace zelmora::engine {
namespace {

constexpr double kFrame = 1.0 / 30;

struct TweenTest : ::testing::Test {
  headless::HeadlessDevice device;
  AppContext::Scope scope{device.app()};
  SceneObject& pawn = device.app().scene().CreateChild("pawn");
  Tweens& tweens = device.app().tweens();
  // Adding 0.5 rounds to the nearest frame, so a quotient slightly below a whole number loses no
  // frame: 0.5 s is 15 frames.
  void Seconds(double s) {
    for (int i = 0, n = static_cast<int>(s / kFrame + 0.5); i < n; ++i) device.Step(kFrame);
  }
};

TEST_F(TweenTest, ReachesEndValuesAndCompletesOnce) {
  int completed = 0;
  tweens.Move(pawn, {100, 50}, 0.3f).SetEase(Ease::OutSine).OnComplete([&] { ++completed; });
  tweens.Scale(pawn, {2, 2, 1}, 0.5f).SetDelay(0.2f);
  tweens.Fade(pawn, 0.25f, 0.1f);
  Seconds(0.15);
  EXPECT_GT(pawn.position.x, 0);
  EXPECT_LT(pawn.position.x, 100);
  EXPECT_EQ(pawn.scale.x, 1);  // still in its delay
  // In total about 0.75 s have passed, beyond the scale's 0.2 s delay plus 0.5 s run, the latest
  // end of the three.
  Seconds(0.6);
  EXPECT_EQ(pawn.position, (Vec2{100, 50}));
  EXPECT_EQ(pawn.scale, (Vec3{2, 2, 1}));
  EXPECT_FLOAT_EQ(pawn.color.a, 0.25f);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(tweens.running(), 0u);
}

TEST_F(TweenTest, StartValueIsTakenWhenTheDelayEnds) {
  tweens.Move(pawn, {100, 0}, 0.1f).SetDelay(0.2f).SetEase(Ease::Linear);
  Seconds(0.1);
  // Moved during the delay. The tween must set out from 50, so x is above 50 once it is under way.
  pawn.position = {50, 0};
  Seconds(0.15);
  EXPECT_GT(pawn.position.x, 50);
  Seconds(0.2);
  EXPECT_EQ(pawn.position.x, 100);
}

TEST_F(TweenTest, YoyoLoopsAndEndlessLoops) {
  // Each loop lasts 0.2 s: the first turns to 90, the second back to 0, and the tween is over at
  // 0.4 s.
  tweens.Rotate(pawn, 90, 0.2f).SetEase(Ease::Linear).SetLoops(2, LoopType::Yoyo);
  Seconds(0.2);
  EXPECT_NEAR(pawn.rotation, 90, 1e-3);
  Seconds(0.3);
  EXPECT_NEAR(pawn.rotation, 0, 1e-3);  // back where it started
  SceneObject& ring = device.app().scene().CreateChild("ring");
  tweens.Scale(ring, {1.25f, 1.25f, 1}, 0.3f).SetLoops(-1, LoopType::Yoyo);
  Seconds(10);
  EXPECT_EQ(tweens.running(), 1u);
  // KillTarget matches by the object's address and returns how many tweens it stopped.
  EXPECT_EQ(tweens.KillTarget(&ring), 1);
  device.Step(kFrame);
  EXPECT_EQ(tweens.running(), 0u);
}

TEST_F(TweenTest, SequencesPlaceTweensIntervalsAndCallbacks) {
  std::vector<std::string> journal;
  auto& seq = tweens.CreateSequence();
  // On the sequence's timeline the first move fills 0 to 0.2 s, the callback comes at 0.2, the
  // interval lasts until 0.5 and the second move until 0.7. Insert at 0 runs the fade alongside
  // the first move.
  seq.Append(tweens.Move(pawn, {10, 0}, 0.2f))
      .AppendCallback([&] { journal.push_back("after move"); })
      .AppendInterval(0.3f)
      .Append(tweens.Move(pawn, {10, 10}, 0.2f))
      .Insert(0, tweens.Fade(pawn, 0.5f, 0.1f));
  seq.OnComplete([&] { journal.push_back("done"); });
  // A quarter of a second falls in the interval, so the pawn rests at the end of its first move.
  Seconds(0.25);
  EXPECT_EQ(journal, (std::vector<std::string>{"after move"}));
  EXPECT_EQ(pawn.position, (Vec2{10, 0}));
  EXPECT_FLOAT_EQ(pawn.color.a, 0.5f);
  Seconds(0.5);
  EXPECT_EQ(pawn.position, (Vec2{10, 10}));
  EXPECT_EQ(journal, (std::vector<std::string>{"after move", "done"}));
}

TEST_F(TweenTest, TimeScaleZeroFreezesScaledTweensAndDestroyKillsThem) {
  tweens.Move(pawn, {100, 0}, 0.2f);
  tweens.Fade(pawn, 0, 0.2f).SetUnscaled();
  device.app().clock().SetTimeScale(0);
  Seconds(0.5);
  EXPECT_EQ(pawn.position.x, 0);
  EXPECT_EQ(pawn.color.a, 0);
  // The scaled move is still frozen partway, so a count of zero after this can only come from the
  // destruction.
  pawn.Destroy();
  device.Step(kFrame);
  EXPECT_EQ(tweens.running(), 0u);
}

TEST_F(TweenTest, KillWithCompleteJumpsToTheEnd) {
  bool done = false;
  tweens.Move(pawn, {30, 30}, 1).OnComplete([&] { done = true; });
  // No frame is stepped: with true as second argument the call itself writes the end value and
  // runs OnComplete.
  EXPECT_EQ(tweens.KillTarget(&pawn, true), 1);
  EXPECT_EQ(pawn.position, (Vec2{30, 30}));
  EXPECT_TRUE(done);
}

TEST(Easing, CurvesStartAtZeroAndEndAtOne) {
  for (Ease ease :
       {Ease::Linear, Ease::InSine, Ease::OutSine, Ease::InOutSine, Ease::InQuad, Ease::OutQuad,
        Ease::InOutQuad, Ease::OutCubic, Ease::InOutCubic, Ease::OutBack, Ease::InOutBack}) {
    EXPECT_NEAR(Evaluate(ease, 0), 0, 1e-5);
    EXPECT_NEAR(Evaluate(ease, 1), 1, 1e-5);
  }
  // Flash peaks halfway and returns to zero, which is why it is missing from the list above.
  EXPECT_NEAR(Evaluate(Ease::Flash, 0.5f), 1, 1e-5);
  EXPECT_NEAR(Evaluate(Ease::Flash, 1), 0, 1e-5);
  EXPECT_LT(Evaluate(Ease::InOutBack, 0.1f), 0);  // overshoots backwards first
}

}  // namespace
}  // namespace zelmora::engine
