#include "engine/app_context.h"

#include <algorithm>

#include "engine/input.h"
#include "engine/message_bus.h"
#include "engine/tweens.h"
#include "engine/views.h"

namespace zelmora::engine {

namespace {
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
  tweens_->KillAll();
  world_root_.reset();
  slots_.clear();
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

AppContext::Scope::Scope(AppContext& app) : previous_(current_app) {
  current_app = &app;
}
AppContext::Scope::~Scope() {
  current_app = previous_;
}

void AppContext::SetSceneBuilder(std::function<void(SceneObject&)> builder) {
  scene_builder_ = std::move(builder);
}

void AppContext::LoadScene() {
  scene_load_requested_ = true;
}

void AppContext::Post(std::function<void()> task) {
  std::lock_guard lock(posted_mutex_);
  posted_.push_back(std::move(task));
}

void AppContext::RunPosted() {
  // Most frames have nothing posted; they cost one uncontended lock.
  std::unique_lock lock(posted_mutex_);
  if (posted_.empty()) return;
  std::deque<std::function<void()>> tasks;
  tasks.swap(posted_);
  lock.unlock();
  for (auto& task : tasks) task();
}

void AppContext::RunStarts() {
  if (pending_starts_.empty()) return;
  std::vector<Component*> starts;
  starts.swap(pending_starts_);
  for (Component* c : starts) {
    if (!c || c->started_) continue;
    if (!c->isActiveAndEnabled()) continue;  // queued again when enabled
    c->started_ = true;
    c->Start();
  }
}

void AppContext::RunUpdates() {
  // Components registered during the loop get their first Update next frame.
  const size_t count = updatables_.size();
  for (size_t i = 0; i < count; ++i) {
    Component* c = updatables_[i];
    if (c && c->started_ && c->isActiveAndEnabled()) c->Update();
  }
  updatables_.erase(std::remove(updatables_.begin(), updatables_.end(), nullptr),
                    updatables_.end());
}

void AppContext::Forget(Component* component) {
  std::replace(updatables_.begin(), updatables_.end(), component, static_cast<Component*>(nullptr));
  std::replace(pending_starts_.begin(), pending_starts_.end(), component,
               static_cast<Component*>(nullptr));
}

void AppContext::DestroyPending() {
  while (!pending_destroy_.empty()) {
    std::vector<SceneObject*> batch;
    batch.swap(pending_destroy_);
    // An object may be queued under a parent that is queued too; notify all
    // first, then free, and free each object once.
    std::vector<Ref<SceneObject>> alive;
    for (SceneObject* o : batch) alive.emplace_back(o);
    for (auto& ref : alive)
      if (ref) ref->NotifyDestroy();
    for (auto& ref : alive) {
      if (!ref) continue;
      SceneObject* o = ref.get();
      auto owned = o->DetachFromParent();
      owned.reset();
    }
  }
}

void AppContext::Step(double dt) {
  Scope scope(*this);
  clock_.Advance(dt);
  input_->BeginFrame();
  RunPosted();
  RunStarts();
  RunUpdates();
  scheduler_.RunNextFrameTasks();
  scheduler_.RunDue(clock_.time(), clock_.unscaledTime());
  tweens_->Update(clock_.deltaTime(), clock_.unscaledDeltaTime());
  scheduler_.RunEndOfFrame();
  DestroyPending();
  if (scene_load_requested_) {
    scene_load_requested_ = false;
    for (size_t i = 0; i < scene_root_->childCount(); ++i) scene_root_->child(i).Destroy();
    DestroyPending();
    clock_.MarkLevelLoaded();
    if (scene_builder_) scene_builder_(*scene_root_);
  }
}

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
