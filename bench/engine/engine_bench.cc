// One headless frame of a busy scene: 1,000 objects, 100 updating components,
// 50 running tweens and 50 routines waiting in loops.

#include <benchmark/benchmark.h>

#include "engine/headless/headless_device.h"
#include "engine/tweens.h"

namespace zelmora::engine {
namespace {

// Builds one scene tree up front, then times single steps of 1/30 s over it, so setup cost stays
// out of the figure.
class Spinner : public Component {
 public:
  void Awake() override { RequestUpdates(); }
  void Update() override { sceneObject().rotation += 1; }
};

class Waiter : public Component {
 public:
  void Start() override { StartRoutine(Loop()); }
  Routine Loop() {
    // The wait cycles with ticks: 0 gives 0.25 s, 6 gives 0.31 s, 7 is back to 0.25 s.
    for (;;) co_await WaitSeconds(0.25 + 0.01 * (ticks++ % 7));
  }
  int ticks = 0;
};

void BM_HeadlessFrame(benchmark::State& state) {
  headless::HeadlessDevice device("bench");
  AppContext::Scope scope(device.app());
  SceneObject& root = device.app().scene();
  for (int group = 0; group < 50; ++group) {
    SceneObject& parent = root.CreateChild("group" + std::to_string(group));
    // A parent and 19 children per group make 50 * 20 = 1,000 objects below the root.
    for (int i = 0; i < 19; ++i) {
      SceneObject& o = parent.CreateChild("o" + std::to_string(i));
      if (i < 2) o.AddComponent<Spinner>();
      if (i == 2) o.AddComponent<Waiter>();
      // Endless, because one 0.5 s pass would be over after 15 steps.
      if (i == 3) device.app().tweens().Move(o, {100, 100}, 0.5f).SetLoops(-1, LoopType::Yoyo);
    }
  }
  // Untimed, to keep first-step work out of the loop.
  device.Step(1.0 / 30);
  for (auto _ : state) device.Step(1.0 / 30);
  state.counters["objects"] = static_cast<double>(device.app().objectCount());
}
BENCHMARK(BM_HeadlessFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zelmora::engine
