/*
 * Runs one device: it owns the scene tree, clock, input, tweens, scheduler and posted tasks, and
 * moves them on frame by frame. Step fixes the order: input, posted tasks, starts, updates, then
 * FinishFrame with timers, tweens, destruction and a requested scene load. Work that acts is added
 * to changes_, which the scheduler's polls receive. When nothing is going to act, QuietFrames
 * tells how many frames can pass and SkipFrames passes them without updates. Code reached from
 * here finds its device through Current(), which a Scope sets for the running thread.
 */
#include "engine/app_context.h"

#include <algorithm>

#include "engine/input.h"
#include "engine/message_bus.h"
#include "engine/tweens.h"
#include "engine/views.h"

namespace zelmora::engine {

namespace {
// One pointer per thread, so devices can run on different threads; a thread that has not opened a
// Scope has no current device.
thread_local AppContext* current_app = nullptr;
constexpr float kLogicalWidth = 720, kLogicalHeight = 1280;
}  // namespace

AppContext::AppContext(AppOptions options)
    : name_(options.name),
      random_(options.seed),
      log_(options.name, options.stderrLevel),
      preferences_(options.preferences ? std::move(options.preferences)
                                       : std::make_unique<MemoryPreferences>()),
      tweens_(std::make_unique<Tweens>()),
      bus_(std::make_unique<MessageBus>()),
      input_(std::make_unique<Input>()) {
  // Opened before the tree is built, so that code run by the constructors below can already call
  // Current().
  Scope scope(*this);
  world_root_ = std::make_unique<SceneObject>(*this, "World");
  world_root_->size = {kLogicalWidth, kLogicalHeight};
  world_root_->position = {kLogicalWidth / 2, kLogicalHeight / 2};
  persistent_root_ = &world_root_->CreateChild("DontDestroyOnLoad");
  scene_root_ = &world_root_->CreateChild("Scene");
  persistent_root_->size = scene_root_->size = world_root_->size;
  views_ = std::make_unique<ViewManager>(*this);
}

AppContext::~AppContext() {
  Scope scope(*this);
  // Components see their OnDisable/OnDestroy while the device still exists.
  world_root_->NotifyDestroy();
  // Tweens stop before the tree is freed, so none is left to work on objects that are gone.
  tweens_->KillAll();
  world_root_.reset();
  // In the order they were filled in; a release may still read the others.
  for (size_t i = 0; i < slot_order_.size(); ++i) slots_[slot_order_[i]].reset();
  slots_.clear();
}

size_t detail::NewSlotIndex() {
  static std::atomic<size_t> next{0};
  return next++;
}

// slot_order_ keeps the order of filling for the destructor. Replacing a filled slot keeps its
// place, while clearing and refilling moves it to the end: fill 3, fill 1, clear 3, fill 3 leaves
// the order 1, 3.
void AppContext::Put(size_t index, std::shared_ptr<void> value) {
  if (index >= slots_.size()) slots_.resize(index + 1);
  if (!slots_[index] && value)
    slot_order_.push_back(index);
  else if (slots_[index] && !value)
    std::erase(slot_order_, index);
  slots_[index] = std::move(value);
}

AppContext& AppContext::Current() {
  if (!current_app) {
    LogError("No current device: code ran outside a device's frame or scope");
    std::abort();
  }
  return *current_app;
}

AppContext* AppContext::CurrentOrNull() {
  return current_app;
}

// Scopes nest: each remembers the device before it and restores it on exit, so they must end in
// reverse order, as local variables do.
AppContext::Scope::Scope(AppContext& app) : previous_(current_app) {
  current_app = &app;
}
AppContext::Scope::~Scope() {
  current_app = previous_;
}

void AppContext::SetSceneBuilder(std::function<void(SceneObject&)> builder) {
  scene_builder_ = std::move(builder);
}

// Only sets a flag; FinishFrame does the load once the frame's other work is done, so several
// requests in one frame give one load.
void AppContext::LoadScene() {
  scene_load_requested_ = true;
}

void AppContext::Post(std::function<void()> task) {
  Enqueue(std::move(task), false);
}

void AppContext::PostQuiet(std::function<void()> task) {
  Enqueue(std::move(task), true);
}

// May be called from other threads; the mutex guards the list, and the flag is set while it is
// still held.
void AppContext::Enqueue(std::function<void()> task, bool quiet) {
  std::lock_guard lock(posted_mutex_);
  posted_.push_back({std::move(task), quiet});
  has_posted_.store(true, std::memory_order_release);
}

int AppContext::RunPosted() {
  // Most frames have nothing posted; they cost one atomic read.
  if (!has_posted_.load(std::memory_order_acquire)) return 0;
  std::unique_lock lock(posted_mutex_);
  posted_scratch_.swap(posted_);
  // Cleared before the lock is released; cleared later, it could wipe out the flag of a task
  // posted in between, which would then wait unnoticed.
  has_posted_.store(false, std::memory_order_relaxed);
  // Tasks run without the lock so they can post again. Such a task lands in posted_, not in the
  // batch being run, and waits for the next call.
  lock.unlock();
  int work = 0;
  for (auto& posted : posted_scratch_) {
    if (!posted.quiet) ++work;
    posted.task();
  }
  posted_scratch_.clear();
  return work;
}

bool AppContext::OnlyQuietPosted() {
  if (!has_posted_.load(std::memory_order_acquire)) return true;
  std::lock_guard lock(posted_mutex_);
  return std::all_of(posted_.begin(), posted_.end(),
                     [](const PostedTask& posted) { return posted.quiet; });
}

void AppContext::RunQuietPosted() {
  Scope scope(*this);
  // Quiet tasks count no change, as RunPosted counts them.
  RunPosted();
}

int AppContext::RunStarts() {
  if (pending_starts_.empty()) return 0;
  // Components queued while these Start calls run go into the fresh list and start next frame.
  // Null entries are ones Forget cleared.
  starts_scratch_.swap(pending_starts_);
  int started = 0;
  for (Component* c : starts_scratch_) {
    if (!c || c->started_) continue;
    if (!c->isActiveAndEnabled()) continue;  // queued again when enabled
    c->started_ = true;
    ++started;
    c->Start();
  }
  starts_scratch_.clear();
  return started;
}

void AppContext::RunUpdates() {
  // Components registered during the loop get their first Update next frame.
  const size_t count = updatables_.size();
  bool forgotten = false;
  for (size_t i = 0; i < count; ++i) {
    Component* c = updatables_[i];
    if (!c) {
      forgotten = true;
      continue;
    }
    if (c->started_ && c->isActiveAndEnabled()) {
      // Counted before the Update runs, so later components see it at once.
      if (c->UpdateActs()) ++changes_;
      c->Update();
    }
  }
  // Nulls are removed only after the loop, because erasing inside it would shift the indices and
  // skip a component.
  if (forgotten || updatables_.size() != count)
    updatables_.erase(std::remove(updatables_.begin(), updatables_.end(), nullptr),
                      updatables_.end());
}

// Blanks the entries instead of erasing them, since this can happen while RunUpdates is walking
// the list by index.
void AppContext::Forget(Component* component) {
  std::replace(updatables_.begin(), updatables_.end(), component, static_cast<Component*>(nullptr));
  std::replace(pending_starts_.begin(), pending_starts_.end(), component,
               static_cast<Component*>(nullptr));
}

int AppContext::DestroyPending() {
  int destroyed = 0;
  // Repeats because a destroy callback may queue further objects; those form the next batch.
  while (!pending_destroy_.empty()) {
    std::vector<SceneObject*> batch;
    batch.swap(pending_destroy_);
    destroyed += static_cast<int>(batch.size());
    // An object may be queued under a parent that is queued too; notify all
    // first, then free, and free each object once.
    std::vector<Ref<SceneObject>> alive;
    for (SceneObject* o : batch) alive.emplace_back(o);
    for (auto& ref : alive)
      if (ref) ref->NotifyDestroy();
    // With a parent and its child both queued, freeing the parent frees the child too; the child's
    // Ref then tests empty and is skipped.
    for (auto& ref : alive) {
      if (!ref) continue;
      SceneObject* o = ref.get();
      auto owned = o->DetachFromParent();
      owned.reset();
    }
  }
  return destroyed;
}

void AppContext::Step(double dt) {
  Scope scope(*this);
  // Tweens that were only skipped over catch up before the clock moves on to this frame.
  if (skipped_) {
    skipped_ = false;
    tweens_->CatchUp();
  }
  clock_.Advance(dt);
  if (input_->Busy()) ++changes_;
  input_->BeginFrame();
  // The back key closes the popup on top before anything else sees it.
  if (input_->GetBackKeyDown()) {
    const auto open = views_->OpenPopups();
    if (!open.empty()) {
      open.back()->Close();
      input_->ConsumeBack();
      ++changes_;
    }
  }
  // Posted tasks come first and starts precede updates, so a component that a task queues can
  // start and get its first Update in this same frame, if it was registered for updates by then.
  changes_ += RunPosted();
  changes_ += RunStarts();
  RunUpdates();
  changes_ += scheduler_.RunNextFrameTasks(changes_);
  FinishFrame();
}

void AppContext::FinishFrame() {
  changes_ += scheduler_.RunDue(clock_.time(), clock_.unscaledTime());
  changes_ += tweens_->Update(clock_.deltaTime(), clock_.unscaledDeltaTime());
  changes_ += scheduler_.RunEndOfFrame();
  changes_ += DestroyPending();
  if (scene_load_requested_) {
    scene_load_requested_ = false;
    ++changes_;
    // Only the children of the scene root go; whatever hangs under the persistent root lives on.
    // They are freed before the builder runs, so old and new scene do not coexist.
    for (size_t i = 0; i < scene_root_->childCount(); ++i) scene_root_->child(i).Destroy();
    DestroyPending();
    clock_.MarkLevelLoaded();
    if (scene_builder_) scene_builder_(*scene_root_);
  }
}

// Returns how many coming frames may be skipped, 0 meaning that Step must run. Each party can only
// lower the limit: from 100, a component answering 40 and a scheduler answering 25 leave the
// tweens asked about 25.
long AppContext::QuietFrames(double dt, long limit) {
  if (limit <= 0 || scene_load_requested_ || !pending_starts_.empty() ||
      !pending_destroy_.empty() || input_->Busy() || has_posted_.load(std::memory_order_acquire))
    return 0;
  Scope scope(*this);
  // In update order, stopping at the first that acts in the coming frame:
  // each one asked knows that nothing before it in that frame changes what
  // it sees.
  for (Component* c : updatables_) {
    if (!c || !c->started_ || !c->isActiveAndEnabled()) continue;
    limit = std::min(limit, c->QuietFrames(clock_, dt, limit));
    if (limit <= 0) return 0;
  }
  if (scheduler_.OnlyPollsDue(changes_)) {
    // The coming frame's polls, run now on its clock: they only look, and
    // nothing before them in that frame changes what they see.
    const Clock now = clock_;
    clock_.Advance(dt);
    scheduler_.RunPolls(changes_);
    clock_ = now;
  }
  limit = scheduler_.QuietFrames(clock_, dt, limit, changes_);
  if (limit <= 0) return 0;
  // The deltas are read from an advanced copy, so asking does not move the device's time.
  Clock next = clock_;
  next.Advance(dt);
  return tweens_->QuietFrames(next.deltaTime(), next.unscaledDeltaTime(), limit);
}

void AppContext::SkipFrames(double dt, long frames) {
  if (frames <= 0) return;
  Scope scope(*this);
  // Advanced once per frame, as Step would do, instead of by one large step. The caller must pass
  // no more frames than QuietFrames allowed, since no Update, timer or posted task runs here.
  for (long frame = 0; frame < frames; ++frame) clock_.Advance(dt);
  tweens_->Skip(clock_.deltaTime(), clock_.unscaledDeltaTime(), frames);
  for (Component* c : updatables_)
    if (c && c->started_ && c->isActiveAndEnabled()) c->SkipUpdates(frames);
  skipped_ = true;
}

// Visits parents before children and leaves out an inactive object's whole subtree. Sizes are read
// again on each pass, so a handler may add components or children.
void AppContext::Broadcast(SceneObject& root, const std::function<void(Component&)>& fn) {
  if (!root.activeInHierarchy()) return;
  for (size_t i = 0; i < root.components().size(); ++i) {
    Component& c = *root.components()[i];
    if (c.isActiveAndEnabled()) fn(c);
  }
  for (size_t i = 0; i < root.childCount(); ++i) Broadcast(root.child(i), fn);
}

void AppContext::SendFocus(bool has_focus) {
  Scope scope(*this);
  Broadcast(*world_root_, [&](Component& c) { c.OnApplicationFocus(has_focus); });
}

void AppContext::SendPause(bool paused) {
  Scope scope(*this);
  Broadcast(*world_root_, [&](Component& c) { c.OnApplicationPause(paused); });
}

// Counts inactive objects and the roots as well: the world root with its two fixed children
// already makes 3.
size_t AppContext::objectCount() const {
  size_t count = 0;
  std::function<void(const SceneObject&)> walk = [&](const SceneObject& o) {
    ++count;
    for (size_t i = 0; i < o.childCount(); ++i) walk(o.child(i));
  };
  walk(*world_root_);
  return count;
}

}  // namespace zelmora::engine
