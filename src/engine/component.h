#pragma once
// Components: behaviour attached to a scene object, with a lifecycle.
//
// Awake      once, when the component is created on an active object (or when
//            its object first becomes active).
// OnEnable   each time the component becomes enabled and active in hierarchy.
// Start      once, at the beginning of the first frame after it was enabled.
// Update     every frame while enabled and active, for components that called
//            RequestUpdates() (idle components cost nothing per frame).
// OnDisable  each time it stops being enabled and active.
// OnDestroy  when its object is destroyed (end of the frame), after OnDisable.
//
// Timed calls and routines belong to the component: they never run after it is
// gone. Routines also stop when the object becomes inactive.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/ref.h"
#include "engine/routine.h"

namespace zelmora::engine {

class SceneObject;
class AppContext;
class Clock;

class Component {
 public:
  Component() : life_(std::make_shared<const char>(0)) {}
  virtual ~Component();
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  // Window focus and app pause notifications, sent to active components.
  virtual void OnApplicationFocus(bool /*has_focus*/) {}
  virtual void OnApplicationPause(bool /*paused*/) {}

  // Time that jumps (see AppContext::QuietFrames), for components that asked
  // for updates. UpdateActs: whether the Update about to run acts (does more
  // than the bookkeeping SkipUpdates replays); the device counts it as a
  // change. QuietFrames: how many of the coming frames, up to `limit`, this
  // Update would not act in; `clock` shows the last frame and every coming
  // one adds `dt`. SkipUpdates stands in for the Updates of `frames` frames
  // left out (the clock already shows the last of them). The defaults: every
  // Update acts, so a device never leaves out a frame such a component runs in.
  virtual bool UpdateActs() { return true; }
  virtual long QuietFrames(const Clock& clock, double dt, long limit) {
    (void)clock, (void)dt, (void)limit;
    return 0;
  }
  virtual void SkipUpdates(long frames) { (void)frames; }

  SceneObject& sceneObject() const { return *object_; }
  AppContext& app() const;
  const std::string& name() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool isActiveAndEnabled() const;

  // Runs `fn` after `seconds` of scaled time, under `name`.
  void Invoke(const std::string& name, double seconds, std::function<void()> fn);
  // Cancels every pending timed call of that name.
  void CancelInvoke(const std::string& name);
  void CancelInvoke();
  bool IsInvoking(const std::string& name) const;

  // Starts `routine` at once (it runs to its first wait). Returns a handle that
  // StopRoutine accepts. On an inactive object nothing starts.
  std::weak_ptr<RoutineRecord> StartRoutine(Routine routine);
  void StopRoutine(const std::weak_ptr<RoutineRecord>& routine);
  void StopAllRoutines();
  size_t runningRoutines() const { return routines_.size(); }

  const LifeToken& life() const { return life_; }

 protected:
  // Opts this component into per-frame Update calls.
  void RequestUpdates();

 private:
  friend class SceneObject;
  friend class AppContext;
  friend struct RoutineRecord;
  struct InvokeRecord {
    std::string name;
    bool cancelled = false;
  };

  void SetActiveState(bool active);
  void ForgetRoutine(RoutineRecord* record);

  SceneObject* object_ = nullptr;
  LifeToken life_;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool live_ = false;  // enabled and active in hierarchy, as last notified
  bool wants_update_ = false;
  std::vector<std::shared_ptr<InvokeRecord>> invokes_;
  std::vector<std::shared_ptr<RoutineRecord>> routines_;
};

}  // namespace zelmora::engine
