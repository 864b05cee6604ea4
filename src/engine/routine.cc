/*
 * Carries a started routine from its queued wake to the destruction of its frame. The waits in
 * detail queue the innermost handle with a weak pointer to the record, so a pending wait does not
 * keep a stopped routine's record alive. When the wake fires, Resume runs the routine up to its
 * next wait. Stop and Resume share the alive and running flags, which settle which of them
 * releases the frame.
 */
#include "engine/routine.h"

#include "engine/app_context.h"
#include "engine/clock.h"
#include "engine/component.h"
#include "engine/log.h"
#include "engine/scheduler.h"

namespace zelmora::engine {

void Routine::promise_type::unhandled_exception() {
  try {
    // Rethrows the exception in flight to learn its type. Once logged it goes no further: the
    // routine ends, and a routine awaiting it continues.
    throw;
  } catch (const std::exception& e) {
    LogError(std::string("Routine failed: ") + e.what());
  } catch (...) {
    LogError("Routine failed");
  }
}

void RoutineRecord::Resume(std::coroutine_handle<> h) {
  if (!alive) return;
  running = true;
  h.resume();
  running = false;
  if (!alive || top.done()) {
    alive = false;
    Release();
  }
}

void RoutineRecord::Stop() {
  if (!top) return;
  alive = false;
  // Destroying a coroutine that is executing is undefined, so while running is set the release is
  // left to Resume, which sees alive cleared.
  if (!running) Release();
}

void RoutineRecord::Release() {
  if (!top) return;
  // Both fields are emptied first, so a Stop called by destructors in the frame finds no top and
  // returns.
  auto frame = std::exchange(top, {});
  Component* from = std::exchange(owner, nullptr);
  // Keep this record alive until the frame and the owner's list let go of it.
  frame.destroy();
  if (from) from->ForgetRoutine(this);
}

namespace detail {

void ResumeAt(const std::shared_ptr<RoutineRecord>& record, std::coroutine_handle<> h, double due,
              bool scaled) {
  RoutineWake wake{record, h};
  if (scaled) {
    record->scheduler->AtScaled(due, std::move(wake));
  } else {
    record->scheduler->AtUnscaled(due, std::move(wake));
  }
}

void ResumeNextFrame(const std::shared_ptr<RoutineRecord>& record, std::coroutine_handle<> h,
                     bool poll) {
  Job job{{}, RoutineWake{record, h}};
  if (poll)
    record->scheduler->PollNextFrame(std::move(job), record->owner->app().changeCount());
  else
    record->scheduler->NextFrame(std::move(job));
}

void ResumeEndOfFrame(const std::shared_ptr<RoutineRecord>& record, std::coroutine_handle<> h) {
  record->scheduler->EndOfFrame(Job{{}, RoutineWake{record, h}});
}

double Now(const RoutineRecord& record, bool scaled) {
  return scaled ? record.clock->time() : record.clock->unscaledTime();
}

}  // namespace detail
}  // namespace zelmora::engine
