/*
 * Runs a component's lifecycle and keeps its timed calls and routines. Activity changes go through
 * SetActiveState, which compares them with live_ and fires the enable or disable callback only on
 * a real change. A timed call is a record in invokes_ that the scheduler's callback refers to
 * weakly, while routines_ holds the routines until they are forgotten.
 */
#include "engine/component.h"

#include <algorithm>

#include "engine/app_context.h"
#include "engine/pool.h"
#include "engine/scene_object.h"

namespace zelmora::engine {

Component::~Component() {
  // Works on a copy, since ForgetRoutine erases from routines_ and would break the loop if a Stop
  // led to it.
  auto routines = routines_;
  for (auto& record : routines) record->Stop();
}

AppContext& Component::app() const {
  return object_->app();
}
const std::string& Component::name() const {
  return object_->name();
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && object_ && object_->activeInHierarchy() && !object_->destroying();
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // Passes the object's activity, not the flag, so disabling a component on an active object
  // leaves its routines running.
  SetActiveState(object_->activeInHierarchy());
}

void Component::SetActiveState(bool active) {
  if (active && !awoken_) {
    // Set before Awake, so a SetEnabled call inside Awake can't run it a second time.
    awoken_ = true;
    Awake();
    // Awake may have hidden its own object.
    active = object_->activeInHierarchy() && !object_->destroying();
  }
  const bool live = active && enabled_;
  if (live == live_) return;
  live_ = live;
  if (live) {
    OnEnable();
    if (!started_) app().QueueStart(this);
  } else {
    OnDisable();
    // Routines end with the object's activity, not with the component's flag.
    if (!active) StopAllRoutines();
  }
}

void Component::RequestUpdates() {
  if (wants_update_) return;
  wants_update_ = true;
  app().RegisterUpdate(this);
}

void Component::Invoke(const std::string& name, double seconds, std::function<void()> fn) {
  auto record = std::make_shared<InvokeRecord>(InvokeRecord{name, false});
  invokes_.push_back(record);
  std::weak_ptr<const char> life = life_;
  std::weak_ptr<InvokeRecord> weak = record;
  auto& clock = app().clock();
  app().scheduler().AtScaled(clock.time() + seconds, [this, life, weak, fn = std::move(fn)] {
    auto rec = weak.lock();
    // Checked before any member is touched, because the component may be gone when the call falls
    // due.
    if (life.expired() || !rec || rec->cancelled) return;
    rec->cancelled = true;  // done
    // Removed before fn runs, so inside fn IsInvoking no longer counts this call.
    invokes_.erase(std::remove(invokes_.begin(), invokes_.end(), rec), invokes_.end());
    fn();
  });
}

void Component::CancelInvoke(const std::string& name) {
  for (auto& rec : invokes_)
    if (rec->name == name) rec->cancelled = true;
  // The scheduler keeps its entry, which finds the record gone or cancelled when due and does
  // nothing.
  invokes_.erase(
      std::remove_if(invokes_.begin(), invokes_.end(),
                     [](const std::shared_ptr<InvokeRecord>& r) { return r->cancelled; }),
      invokes_.end());
}

void Component::CancelInvoke() {
  for (auto& rec : invokes_) rec->cancelled = true;
  invokes_.clear();
}

bool Component::IsInvoking(const std::string& name) const {
  return std::any_of(invokes_.begin(), invokes_.end(),
                     [&](const std::shared_ptr<InvokeRecord>& r) { return r->name == name; });
}

std::weak_ptr<RoutineRecord> Component::StartRoutine(Routine routine) {
  if (!object_ || !object_->activeInHierarchy() || object_->destroying()) {
    app().log().Warning("Routine not started: " + name() + " is inactive");
    return {};
  }
  auto handle = routine.Release();
  if (!handle) return {};
  auto record = std::allocate_shared<RoutineRecord>(PoolAllocator<RoutineRecord>());
  record->top = handle;
  record->owner = this;
  record->scheduler = &app().scheduler();
  record->clock = &app().clock();
  handle.promise().record = record;
  // Listed before Resume, because the routine runs to its first wait in there and may already
  // finish; the local record keeps it alive until the return.
  routines_.push_back(record);
  record->Resume(handle);
  return record;
}

void Component::StopRoutine(const std::weak_ptr<RoutineRecord>& routine) {
  if (auto record = routine.lock()) record->Stop();
}

void Component::StopAllRoutines() {
  auto routines = routines_;
  for (auto& record : routines) record->Stop();
}

void Component::ForgetRoutine(RoutineRecord* record) {
  routines_.erase(
      std::remove_if(routines_.begin(), routines_.end(),
                     [&](const std::shared_ptr<RoutineRecord>& r) { return r.get() == record; }),
      routines_.end());
}

}  // namespace zelmora::engine
