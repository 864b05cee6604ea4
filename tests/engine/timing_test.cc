/*
 * Checks routines, timed calls, time scale and scene loading against a clock that moves only when
 * a test steps frames. A host component supplies the routines and notes in its journal or in
 * resumed_frame how far they got. The fixture builds device, scope, object and host, and each test
 * starts its work on the host, runs a number of frames and compares. After the object is destroyed
 * or a new scene is loaded, the host is gone and must not be read.
 */
#include <gtest/gtest.h>

#include "engine/app_context.h"
#include "engine/headless/headless_device.h"

namespace zelmora::engine {
namespace {

constexpr double kFrame = 1.0 / 30;

class Host : public Component {
 public:
  std::vector<std::string> journal;
  // Stays -1 until WaitThenMark resumes, so -1 means that the wait is still pending or was
  // stopped.
  long resumed_frame = -1;

  Routine WaitThenMark(double seconds) {
    co_await WaitSeconds(seconds);
    resumed_frame = app().clock().frameCount();
    journal.push_back("resumed");
  }
  Routine Steps() {
    journal.push_back("step0");
    co_await NextFrame();
    journal.push_back("step1");
    // Steps stays suspended here until Child has finished, then goes on in the same frame.
    co_await Child();
    journal.push_back("after child");
    co_await EndOfFrame();
    journal.push_back("end of frame");
  }
  Routine Child() {
    co_await WaitSeconds(0.1);
    journal.push_back("child done");
  }
  Routine DeactivateSelf() {
    co_await NextFrame();
    // Deactivation does not cut the running step short: the code goes on to the next co_await,
    // where the routine ends for good.
    sceneObject().SetActive(false);
    journal.push_back("still running this step");
    co_await NextFrame();
    journal.push_back("never");
  }
};

// Members are initialised in the order written, and each needs the ones above it, so they cannot
// be reordered.
struct TimingTest : ::testing::Test {
  headless::HeadlessDevice device;
  AppContext::Scope scope{device.app()};
  SceneObject& object = device.app().scene().CreateChild("host");
  Host& host = object.AddComponent<Host>();
  void Frames(int n) {
    for (int i = 0; i < n; ++i) device.Step(kFrame);
  }
};

TEST_F(TimingTest, WaitResumesOnFirstFrameAtOrAfterItsTime) {
  host.StartRoutine(host.WaitThenMark(0.3));
  // Eight frames are about 0.267 s, still short of the 0.3 s asked for.
  Frames(8);
  EXPECT_EQ(host.resumed_frame, -1);
  Frames(1);
  EXPECT_EQ(host.resumed_frame, 9);  // 9 frames of 1/30 s are 0.3 s
}

TEST_F(TimingTest, RoutineRunsAtOnceThenFollowsFramesAndChildren) {
  host.StartRoutine(host.Steps());
  EXPECT_EQ(host.journal, (std::vector<std::string>{"step0"}));
  Frames(1);
  EXPECT_EQ(host.journal.back(), "step1");
  // Child begins waiting on frame 1 and is due 0.1 s, or three frames, later. On frame 4 it
  // finishes, Steps resumes, and the end of that same frame completes it.
  Frames(3);
  EXPECT_EQ(host.journal, (std::vector<std::string>{"step0", "step1", "child done", "after child",
                                                    "end of frame"}));
  EXPECT_EQ(host.runningRoutines(), 0u);
}

TEST_F(TimingTest, InvokeRunsOnceAndCancelByNameStopsIt) {
  int runs = 0, cancelled_runs = 0;
  host.Invoke("Pass", 0.5, [&] { ++runs; });
  host.Invoke("Other", 0.5, [&] { ++cancelled_runs; });
  EXPECT_TRUE(host.IsInvoking("Pass"));
  host.CancelInvoke("Other");
  EXPECT_FALSE(host.IsInvoking("Other"));
  Frames(20);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(cancelled_runs, 0);
  EXPECT_FALSE(host.IsInvoking("Pass"));
}

TEST_F(TimingTest, NothingRunsAfterTheOwnerIsDestroyed) {
  bool invoked = false;
  host.Invoke("Late", 0.2, [&] { invoked = true; });
  host.StartRoutine(host.WaitThenMark(0.2));
  object.Destroy();
  // One second is well past both 0.2 s delays. Only the local flag is read afterwards, since host
  // no longer exists.
  Frames(30);
  EXPECT_FALSE(invoked);
  EXPECT_EQ(device.app().scene().Find("host"), nullptr);
}

TEST_F(TimingTest, DeactivationStopsRoutinesButKeepsTimedCalls) {
  bool invoked = false;
  host.Invoke("Keep", 0.2, [&] { invoked = true; });
  host.StartRoutine(host.DeactivateSelf());
  // Ten frames are about 0.33 s, so the 0.2 s call falls due while the object is inactive.
  Frames(10);
  EXPECT_EQ(host.journal, (std::vector<std::string>{"still running this step"}));
  EXPECT_TRUE(invoked);
  EXPECT_EQ(host.runningRoutines(), 0u);
  EXPECT_EQ(host.StartRoutine(host.WaitThenMark(0.1)).lock(), nullptr);  // inactive: no start
}

TEST_F(TimingTest, TimeScaleZeroPausesScaledWaitsOnly) {
  host.StartRoutine(host.WaitThenMark(0.2));
  bool real = false;
  // The flag is passed as a parameter, not captured. The lambda is a temporary that ends with this
  // statement, while the routine keeps its own copy of the parameters; a capture would dangle at
  // the first resume.
  host.StartRoutine([](bool& flag) -> Routine {
    co_await WaitRealSeconds(0.2);
    flag = true;
  }(real));
  device.app().clock().SetTimeScale(0);
  Frames(30);
  EXPECT_EQ(host.resumed_frame, -1);
  EXPECT_TRUE(real);
  device.app().clock().SetTimeScale(1);
  // Scaled time stood still during the pause, so the whole 0.2 s is still to come: six frames, and
  // one to spare.
  Frames(7);
  EXPECT_NE(host.resumed_frame, -1);
}

TEST_F(TimingTest, TimeSinceSceneLoadRestartsOnLoad) {
  int builds = 0;
  device.app().SetSceneBuilder([&](SceneObject& scene) {
    ++builds;
    scene.CreateChild("fresh");
  });
  Frames(30);
  device.app().LoadScene();
  Frames(1);
  EXPECT_EQ(builds, 1);
  EXPECT_EQ(device.app().scene().Find("host"), nullptr);
  EXPECT_NE(device.app().scene().Find("fresh"), nullptr);
  // Time since the load starts again from zero, but the total time runs on over 30 + 1 frames.
  EXPECT_NEAR(device.app().clock().timeSinceLevelLoad(), 0, 1e-9);
  EXPECT_NEAR(device.app().clock().time(), 31 * kFrame, 1e-9);
}

}  // namespace
}  // namespace zelmora::engine
