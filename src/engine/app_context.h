#pragma once
// One device: its scene, clock, scheduler, tweens, preferences, random, view
// manager, message bus, log, input state and service connections. Game state
// (GameManager, the single-instance managers) resolves through the current
// context, so several devices can live in one process on one thread.

#include <any>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/clock.h"
#include "engine/log.h"
#include "engine/preferences.h"
#include "engine/random.h"
#include "engine/scene_object.h"
#include "engine/scheduler.h"

namespace zelmora::platform {
class IAudioOutput;
class ISystemServices;
}  // namespace zelmora::platform

namespace zelmora::engine {

class Tweens;
class ViewManager;
class MessageBus;
class Input;

struct AppOptions {
  std::string name = "device";
  uint64_t seed = 1;
  // Null: an in-memory store.
  std::unique_ptr<Preferences> preferences;
  LogLevel stderrLevel = LogLevel::Warning;
};

namespace detail {
// A new number for a slot type, counted from 0 over the process.
size_t NewSlotIndex();
// The number of the slot of type T, the same in every device.
template <class T>
size_t SlotIndex() {
  static const size_t index = NewSlotIndex();
  return index;
}
}  // namespace detail

class AppContext {
 public:
  explicit AppContext(AppOptions options = {});
  ~AppContext();
  AppContext(const AppContext&) = delete;
  AppContext& operator=(const AppContext&) = delete;

  // The device whose code is running now. Step() makes its device current;
  // Scope does so for code outside a frame (set-up, tests).
  static AppContext& Current();
  static AppContext* CurrentOrNull();
  class Scope {
   public:
    explicit Scope(AppContext& app);
    ~Scope();

   private:
    AppContext* previous_;
  };

  const std::string& name() const { return name_; }
  Clock& clock() { return clock_; }
  Scheduler& scheduler() { return scheduler_; }
  Tweens& tweens() { return *tweens_; }
  Preferences& prefs() { return *preferences_; }
  Random& random() { return random_; }
  ViewManager& views() { return *views_; }
  MessageBus& bus() { return *bus_; }
  Logger& log() { return log_; }
  Input& input() { return *input_; }

  // The scene that LoadScene rebuilds, and the root that outlives scene loads.
  SceneObject& scene() { return *scene_root_; }
  SceneObject& persistentRoot() { return *persistent_root_; }
  // Builds the scene's objects; LoadScene destroys the scene's children at the
  // end of the frame and calls the builder again.
  void SetSceneBuilder(std::function<void(SceneObject& scene)> builder);
  void LoadScene();

  // Runs one frame of `dt` real seconds: posted tasks, starts, updates, due
  // waits and timed calls, tweens, end of frame, deferred destruction.
  void Step(double dt);

  // Queues a task for this device's next frame; safe from any thread.
  void Post(std::function<void()> task);
  // Like Post, for a task that only keeps a service's books and never
  // touches the scene (a keep-alive's answer): it runs in its frame as any
  // posted task, but that frame still counts as quiet.
  void PostQuiet(std::function<void()> task);
  // Whether every task posted so far (if any) is a quiet one.
  bool OnlyQuietPosted();
  // Runs the posted tasks at once, as the frame just left out (SkipFrames)
  // would have run them first; only when OnlyQuietPosted.
  void RunQuietPosted();

  // Time that jumps. A headless device may leave out the frames in which
  // nothing would happen: no posted task, start or input, no due timed call,
  // routine wait or next-frame task (polls wait for a change), no tween
  // starting or ending, no component whose Update would act
  // (Component::QuietFrames). QuietFrames: how many of the coming frames of
  // `dt`, up to `limit`, are such frames. SkipFrames leaves out `frames` of
  // them: the clock advances as Step would, tweens carry on without
  // applying their values and components replay their bookkeeping; the next
  // Step applies the tweens' values first, so it sees what stepping every
  // frame leaves.
  // QuietFrames may make the coming frame's looks ahead of it (a poller's,
  // see Component::QuietFrames and PollNextFrame): Step or SkipFrames must
  // follow it.
  long QuietFrames(double dt, long limit);
  void SkipFrames(double dt, long frames);
  // Grows whenever a frame does more than look and carry on (a posted task,
  // a start, an acting Update, a timed call, a tween starting or ending, a
  // destruction): a poller that saw nothing at one count sees nothing new
  // until it grows.
  uint64_t changeCount() const { return changes_; }

  // Broadcasts the focus and pause notifications to active components.
  void SendFocus(bool has_focus);
  void SendPause(bool paused);

  // Nobody ever looks at this device (a simulator's): pictures it makes are
  // named placeholders without pixels, and effects that are only seen (a
  // pawn's footprints) are left out.
  bool unseen() const { return unseen_; }
  void SetUnseen(bool unseen) { unseen_ = unseen; }

  // Platform facilities; null means none (headless defaults are installed by
  // the headless device).
  platform::IAudioOutput* audioOutput() const { return audio_output_; }
  void SetAudioOutput(platform::IAudioOutput* output) { audio_output_ = output; }
  platform::ISystemServices* system() const { return system_; }
  void SetSystem(platform::ISystemServices* system) { system_ = system; }

  // Per-device objects by type: game state, managers' records, service
  // connections. Get returns null when none is set.
  template <class T>
  T* Get() const {
    const size_t index = detail::SlotIndex<T>();
    return index < slots_.size() ? static_cast<T*>(slots_[index].get()) : nullptr;
  }
  template <class T>
  void Set(std::shared_ptr<T> value) {
    Put(detail::SlotIndex<T>(), std::move(value));
  }
  template <class T>
  T& GetOrCreate() {
    if (T* t = Get<T>()) return *t;
    auto value = std::make_shared<T>();
    T& ref = *value;
    Set<T>(std::move(value));
    return ref;
  }
  template <class T>
  void Reset() {
    Put(detail::SlotIndex<T>(), nullptr);
  }

  // Engine internals used by components and objects.
  void RegisterUpdate(Component* component) { updatables_.push_back(component); }
  void QueueStart(Component* component) { pending_starts_.push_back(component); }
  void Forget(Component* component);
  void QueueDestroy(SceneObject* object) { pending_destroy_.push_back(object); }
  size_t objectCount() const;

 private:
  int RunStarts();
  void RunUpdates();
  int RunPosted();
  int DestroyPending();
  // The phases from the due timed calls to the end of the frame.
  void FinishFrame();
  void Broadcast(SceneObject& root, const std::function<void(Component&)>& fn);

  std::string name_;
  Clock clock_;
  Scheduler scheduler_;
  Random random_;
  Logger log_;
  std::unique_ptr<Preferences> preferences_;
  std::unique_ptr<Tweens> tweens_;
  std::unique_ptr<MessageBus> bus_;
  std::unique_ptr<Input> input_;
  std::unique_ptr<SceneObject> world_root_;
  SceneObject* scene_root_ = nullptr;
  SceneObject* persistent_root_ = nullptr;
  std::unique_ptr<ViewManager> views_;
  std::function<void(SceneObject&)> scene_builder_;
  bool scene_load_requested_ = false;

  std::vector<Component*> updatables_;
  std::vector<Component*> pending_starts_;
  std::vector<SceneObject*> pending_destroy_;
  struct PostedTask {
    std::function<void()> task;
    bool quiet;
  };
  void Enqueue(std::function<void()> task, bool quiet);
  std::mutex posted_mutex_;
  std::deque<PostedTask> posted_, posted_scratch_;
  std::atomic<bool> has_posted_{false};
  std::vector<Component*> starts_scratch_;
  std::vector<SceneObject*> destroy_scratch_;
  uint64_t changes_ = 0;
  // Frames were left out since the tweens last applied their values.
  bool skipped_ = false;
  bool unseen_ = false;
  // Slots are read every frame and event: indexed by a number per type
  // (detail::SlotIndex), with the order they were filled in, in which the
  // device releases them.
  void Put(size_t index, std::shared_ptr<void> value);
  std::vector<std::shared_ptr<void>> slots_;
  std::vector<size_t> slot_order_;

  platform::IAudioOutput* audio_output_ = nullptr;
  platform::ISystemServices* system_ = nullptr;
};

}  // namespace zelmora::engine
