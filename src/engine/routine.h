#pragma once
// Routines: C++20 coroutines owned by a component. A routine runs at once
// until its first wait, then resumes from the device's scheduler. It stops
// when its owner is destroyed or its object becomes inactive; after that it
// never runs again.
//
//   Routine Blink(Image* img) {
//     co_await WaitSeconds(0.3);
//     img->sceneObject().SetActive(false);
//   }
//   StartRoutine(Blink(img));
//
// A routine may `co_await` another routine: the inner one runs to its end
// before the outer one continues.

#include <coroutine>
#include <cstddef>
#include <exception>
#include <memory>
#include <utility>

#include "engine/pool.h"

namespace zelmora::engine {

class Component;
class Scheduler;
class Clock;

// Book-keeping of one started routine, shared by its owner and the waits
// queued in the scheduler.
struct RoutineRecord {
  std::coroutine_handle<> top;
  Component* owner = nullptr;
  Scheduler* scheduler = nullptr;
  const Clock* clock = nullptr;
  bool alive = true;
  bool running = false;
  // Resumes `h` (the innermost waiting routine) unless the routine was stopped,
  // then releases the frames once the top routine is done or stopped.
  void Resume(std::coroutine_handle<> h);
  // Stops the routine; a routine that stops itself is released after its
  // current step returns.
  void Stop();

 private:
  void Release();
};

class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    std::coroutine_handle<> await_suspend(Handle h) noexcept {
      auto next = h.promise().continuation;
      return next ? next : std::noop_coroutine();
    }
    void await_resume() noexcept {}
  };

  struct promise_type {
    std::weak_ptr<RoutineRecord> record;
    std::coroutine_handle<> continuation;
    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
    // Frames come from the pool: a match starts and ends thousands of them.
    static void* operator new(std::size_t bytes) { return PoolAllocate(bytes); }
    static void operator delete(void* frame, std::size_t bytes) noexcept { PoolFree(frame, bytes); }
  };

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      Reset();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  ~Routine() { Reset(); }

  // Awaiting a routine runs it as a child of the awaiting one.
  bool await_ready() const noexcept { return !handle_ || handle_.done(); }
  template <class P>
  std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent) noexcept {
    handle_.promise().continuation = parent;
    handle_.promise().record = parent.promise().record;
    return handle_;
  }
  void await_resume() noexcept {}

  // Hands the frame over to a record (used by Component::StartRoutine).
  Handle Release() { return std::exchange(handle_, {}); }

 private:
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

namespace detail {
// Queues `h` to resume at `due` seconds of scaled (or unscaled) time.
void ResumeAt(const std::shared_ptr<RoutineRecord>& record, std::coroutine_handle<> h, double due,
              bool scaled);
void ResumeNextFrame(const std::shared_ptr<RoutineRecord>& record, std::coroutine_handle<> h,
                     bool poll = false);
void ResumeEndOfFrame(const std::shared_ptr<RoutineRecord>& record, std::coroutine_handle<> h);
double Now(const RoutineRecord& record, bool scaled);
}  // namespace detail

// Waits `seconds` of scaled time (paused while the time scale is 0).
struct WaitSeconds {
  // A constructor, not an aggregate: clang 14 (the web build's) cannot build
  // an aggregate from parentheses.
  explicit WaitSeconds(double seconds, bool scaled = true) : seconds(seconds), scaled(scaled) {}
  double seconds;
  bool scaled = true;
  bool await_ready() const noexcept { return false; }
  template <class P>
  void await_suspend(std::coroutine_handle<P> h) {
    auto record = h.promise().record.lock();
    if (record) detail::ResumeAt(record, h, detail::Now(*record, scaled) + seconds, scaled);
  }
  void await_resume() const noexcept {}
};

// Waits `seconds` of real time, whatever the time scale.
inline WaitSeconds WaitRealSeconds(double seconds) {
  return WaitSeconds(seconds, false);
}

// Resumes in the next frame, after the updates.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  template <class P>
  void await_suspend(std::coroutine_handle<P> h) {
    if (auto record = h.promise().record.lock()) detail::ResumeNextFrame(record, h);
  }
  void await_resume() const noexcept {}
};

// For a routine that only polls the scene: resumes, after the updates, in
// the first frame in which the device's change count has moved since the
// wait began (AppContext::changeCount), which is the first frame in which
// polling could see something new.
struct PollNextFrame {
  bool await_ready() const noexcept { return false; }
  template <class P>
  void await_suspend(std::coroutine_handle<P> h) {
    if (auto record = h.promise().record.lock()) detail::ResumeNextFrame(record, h, true);
  }
  void await_resume() const noexcept {}
};

// Resumes at the end of the current frame.
struct EndOfFrame {
  bool await_ready() const noexcept { return false; }
  template <class P>
  void await_suspend(std::coroutine_handle<P> h) {
    if (auto record = h.promise().record.lock()) detail::ResumeEndOfFrame(record, h);
  }
  void await_resume() const noexcept {}
};

}  // namespace zelmora::engine
