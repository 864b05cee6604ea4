/*
 * Steps a headless device by hand and checks the order of component callbacks, lookup and
 * transforms in the object tree, the separation of two devices, random ranges, and tasks posted
 * from another thread. The device tests share one path: a scope makes the device's app the current
 * one, the test builds objects in its scene, and Step runs whole frames. The callback tests then
 * compare a journal, which recorders fill through a reference, with the exact sequence expected.
 * Because the recorders write to that journal until the device is gone, it has to be declared
 * before the device.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/app_context.h"
#include "engine/headless/headless_device.h"

namespace zelmora::engine {
namespace {

// Records every lifecycle call into a shared journal.
class Recorder : public Component {
 public:
  // The journal is held by reference and shared between recorders, which is how calls on different
  // components end up in one sequence. With updates false the component never calls
  // RequestUpdates.
  Recorder(std::vector<std::string>& journal, std::string tag, bool updates = false)
      : journal_(journal), tag_(std::move(tag)), updates_(updates) {}
  void Awake() override {
    Log("Awake");
    if (updates_) RequestUpdates();
  }
  void OnEnable() override { Log("OnEnable"); }
  void Start() override { Log("Start"); }
  void Update() override { Log("Update"); }
  void OnDisable() override { Log("OnDisable"); }
  void OnDestroy() override { Log("OnDestroy"); }

 private:
  // Tag a and call Awake become a:Awake, the form in which the expected journals are written.
  void Log(const std::string& what) { journal_.push_back(tag_ + ":" + what); }
  std::vector<std::string>& journal_;
  std::string tag_;
  bool updates_;
};

constexpr double kFrame = 1.0 / 30;

TEST(Lifecycle, CallsComeInOrderAcrossFrames) {
  std::vector<std::string> journal;  // outlives the device, which reports to it on exit
  headless::HeadlessDevice device;
  AppContext::Scope scope(device.app());
  SceneObject& o = device.app().scene().CreateChild("o");
  // Adding to an active object runs Awake and OnEnable inside this call, as the journal shows
  // before any frame has run. Start waits for the first Step.
  o.AddComponent<Recorder>(journal, "a", true);
  EXPECT_EQ(journal, (std::vector<std::string>{"a:Awake", "a:OnEnable"}));
  // The first frame gives both Start and Update, the second only Update.
  device.Step(kFrame);
  device.Step(kFrame);
  o.SetActive(false);
  device.Step(kFrame);  // no update while inactive
  // Switching the object back on logs OnEnable but no second Awake or Start.
  o.SetActive(true);
  o.Destroy();  // no update for an object on its way out
  // The object was active when destroyed, so this frame logs OnDisable before OnDestroy.
  device.Step(kFrame);
  EXPECT_EQ(journal,
            (std::vector<std::string>{"a:Awake", "a:OnEnable", "a:Start", "a:Update", "a:Update",
                                      "a:OnDisable", "a:OnEnable", "a:OnDisable", "a:OnDestroy"}));
  EXPECT_EQ(device.app().scene().Find("o"), nullptr);
}

TEST(Lifecycle, InactiveObjectDefersAwakeUntilFirstActivation) {
  std::vector<std::string> journal;  // outlives the device, which reports to it on exit
  headless::HeadlessDevice device;
  AppContext::Scope scope(device.app());
  SceneObject& parent = device.app().scene().CreateChild("parent");
  // The parent is switched off before the child exists, so the child is created with its own flag
  // on but inactive through its parent.
  parent.SetActive(false);
  SceneObject& child = parent.CreateChild("child");
  child.AddComponent<Recorder>(journal, "c");
  EXPECT_TRUE(journal.empty());
  EXPECT_TRUE(child.activeSelf());
  EXPECT_FALSE(child.activeInHierarchy());
  // Activating the parent reaches the child's component at once: the held back Awake runs, then
  // OnEnable, with no Step in between.
  parent.SetActive(true);
  EXPECT_EQ(journal, (std::vector<std::string>{"c:Awake", "c:OnEnable"}));
}

TEST(Lifecycle, DestroyTakesChildrenAndIsDeferredToFrameEnd) {
  std::vector<std::string> journal;  // outlives the device, which reports to it on exit
  headless::HeadlessDevice device;
  AppContext::Scope scope(device.app());
  SceneObject& parent = device.app().scene().CreateChild("parent");
  parent.CreateChild("child").AddComponent<Recorder>(journal, "child");
  // The Ref turns false once its object is gone, so it can still be tested after the frame, when a
  // plain reference would dangle.
  Ref<SceneObject> child_ref(parent.Find("child"));
  parent.Destroy();
  parent.Destroy();        // twice is harmless
  EXPECT_TRUE(child_ref);  // still there until the frame ends
  device.Step(kFrame);
  EXPECT_FALSE(child_ref);
  // Only the parent was destroyed, so one entry shows that the child went with it and that the
  // second Destroy did not repeat the callback.
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "child:OnDestroy"), 1);
}

TEST(Hierarchy, SiblingOrderIsDrawingOrderAndPathsFindObjects) {
  headless::HeadlessDevice device;
  AppContext::Scope scope(device.app());
  SceneObject& root = device.app().scene().CreateChild("Board");
  SceneObject& a = root.CreateChild("a");
  root.CreateChild("b");
  SceneObject& c = root.CreateChild("c");
  // Moving a last turns a, b, c into b, c, a. Moving c first then gives c, b, a.
  a.SetAsLastSibling();
  EXPECT_EQ(root.child(2).name(), "a");
  c.SetAsFirstSibling();
  EXPECT_EQ(root.child(0).name(), "c");
  a.CreateChild("deep");
  // The device looks a path up from the scene, while root.Find starts below root, so the same
  // object has a longer path here.
  EXPECT_EQ(device.Find("Board/a/deep"), root.Find("a/deep"));
  // A bare name also finds an object that is not a direct child of the scene.
  EXPECT_EQ(device.Find("deep"), root.Find("a/deep"));
  EXPECT_EQ(device.Find("Board/x"), nullptr);
  EXPECT_EQ(root.Find("a/deep")->path(), "Board/a/deep");
}

TEST(Hierarchy, WorldTransformComposesAnchorsScaleAndRotation) {
  headless::HeadlessDevice device;
  AppContext::Scope scope(device.app());
  SceneObject& board = device.app().scene().CreateChild("board");
  board.size = {200, 200};
  board.rotation = 90;
  board.scale = {2, 2, 1};
  SceneObject& pawn = board.CreateChild("pawn");
  pawn.position = {10, 0};
  // Offsets are measured from the scene's own position, so the expected numbers do not depend on
  // the screen size.
  const Vec2 centre = device.app().scene().WorldPosition();
  const Vec2 at = pawn.WorldPosition();
  EXPECT_NEAR(at.x - centre.x, 0, 1e-3);
  // The pawn's (10, 0) is doubled to (20, 0) by the board's scale. A quarter turn takes (x, y) to
  // (-y, x), which gives (0, 20).
  EXPECT_NEAR(at.y - centre.y, 20, 1e-3);
  // Anchor (0, 0) is a corner of the 200 by 200 board, (-100, -100) from its centre. Scaling makes
  // that (-200, -200) and the turn (200, -200).
  pawn.anchor = {0, 0};
  pawn.position = {};
  const Vec2 corner = pawn.WorldPosition();
  EXPECT_NEAR(corner.x - centre.x, 200, 1e-3);  // (-100,-100) scaled, turned a quarter
  EXPECT_NEAR(corner.y - centre.y, -200, 1e-3);
}

TEST(Devices, TwoDevicesKeepSeparateState) {
  headless::HeadlessDevice first("first", 7), second("second", 7);
  {
    // LogInfo names no device and writes to the app whose scope is open, so the scope decides
    // which log gets the line.
    AppContext::Scope scope(first.app());
    AppContext::Current().prefs().SetInt("k", 1);
    LogInfo("hello from first");
  }
  EXPECT_EQ(first.app().prefs().GetInt("k"), 1);
  EXPECT_FALSE(second.app().prefs().HasKey("k"));
  EXPECT_TRUE(first.app().log().capture().Contains("hello from first"));
  EXPECT_FALSE(second.app().log().capture().Contains("hello from first"));
  // Same seed, same draws: each device has its own generator.
  EXPECT_EQ(first.app().random().Range(0, 1000), second.app().random().Range(0, 1000));
}

TEST(Random, RangesFollowTheirBounds) {
  Random random(3);
  bool saw_low = false;
  for (int i = 0; i < 2000; ++i) {
    const int v = random.Range(1, 4);
    ASSERT_GE(v, 1);
    ASSERT_LT(v, 4);
    // The bounds checks alone would pass if 1 never came up; this shows that the lower bound can
    // be drawn.
    saw_low |= v == 1;
    const float f = random.RangeFloat(2.0f, 2.5f);
    ASSERT_GE(f, 2.0f);
    // The float range may return its upper bound, whereas the integer range above stops short of
    // it.
    ASSERT_LE(f, 2.5f);
  }
  EXPECT_TRUE(saw_low);
  // Equal bounds would leave nothing to draw with an exclusive upper end, so the bound itself is
  // returned.
  EXPECT_EQ(random.Range(5, 5), 5);
}

TEST(Lifecycle, ARemovedComponentGoesAtTheEndOfTheFrameAndItsObjectStays) {
  std::vector<std::string> journal;
  headless::HeadlessDevice device;
  AppContext::Scope scope(device.app());
  SceneObject& o = device.app().scene().CreateChild("o");
  auto& a = o.AddComponent<Recorder>(journal, "a", true);
  auto& b = o.AddComponent<Recorder>(journal, "b", true);
  // This frame takes care of Start, so that after the clear the journal holds only what the
  // removal causes.
  device.Step(kFrame);
  journal.clear();
  // The component still gets its update in the coming frame. Its OnDisable and OnDestroy follow
  // after b has updated too.
  o.DestroyComponent(&a);
  device.Step(kFrame);
  EXPECT_EQ(journal,
            (std::vector<std::string>{"a:Update", "b:Update", "a:OnDisable", "a:OnDestroy"}));
  journal.clear();
  device.Step(kFrame);
  EXPECT_EQ(journal, std::vector<std::string>{"b:Update"});
  // Recorder a was added first, so finding b here shows that a has left the list and that b was
  // not disturbed.
  EXPECT_EQ(o.GetComponent<Recorder>(), &b);
  EXPECT_EQ(o.components().size(), 1u);
}

// The network clients post their results from their own thread while the
// device runs frames; every task runs on the device's thread, in order.
TEST(Lifecycle, TasksPostedFromAnotherThreadRunInOrderOnTheFrames) {
  headless::HeadlessDevice device;
  AppContext::Scope scope(device.app());
  constexpr int kTasks = 2000;
  std::vector<int> ran;  // touched by the device's thread only
  std::atomic<bool> posted{false};
  const auto main_thread = std::this_thread::get_id();
  bool off_thread = false;
  // The thread uses the test's locals by reference, so it has to be joined before they go out of
  // scope.
  std::thread poster([&] {
    for (int i = 0; i < kTasks; ++i) {
      // The number is captured by value because the loop has moved on by the time the task runs.
      device.app().Post([&, i] {
        if (std::this_thread::get_id() != main_thread) off_thread = true;
        ran.push_back(i);
      });
    }
    // Set after the last Post, so once the stepping loop sees it, every task has been queued.
    posted = true;
  });
  while (!posted) device.Step(kFrame);
  poster.join();
  // Tasks may have been posted after the loop's last frame had run its share, and this frame runs
  // what is left.
  device.Step(kFrame);
  ASSERT_EQ(ran.size(), static_cast<size_t>(kTasks));
  for (int i = 0; i < kTasks; ++i) ASSERT_EQ(ran[i], i);
  EXPECT_FALSE(off_thread);
}

}  // namespace
}  // namespace zelmora::engine
