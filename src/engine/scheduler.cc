#include "engine/scheduler.h"

#include "engine/clock.h"
#include "engine/routine.h"

namespace zelmora::engine {

void RoutineWake::operator()() const {
  if (auto r = record.lock()) r->Resume(handle);
}

// Float seconds accumulated frame by frame drift slightly; a wait of 0.3 s at
// 1/30 s frames must still end on the ninth frame.
constexpr double kEpsilon = 1e-7;

int Scheduler::RunNextFrameTasks(uint64_t changes) {
  if (next_frame_.empty()) return 0;
  // The scratch list keeps its capacity from frame to frame.
  next_frame_scratch_.swap(next_frame_);
  int ran = 0;
  for (auto& entry : next_frame_scratch_) {
    if (entry.poll && entry.seen == changes) {
      // Nothing to see yet: it keeps its place before the tasks queued now.
      next_frame_.push_back(std::move(entry));
      continue;
    }
    if (!entry.poll) ++ran;
    entry.job();
  }
  next_frame_scratch_.clear();
  return ran;
}

bool Scheduler::DueIn(const Heap& heap, double now) {
  return !heap.empty() && heap.top().due <= now + kEpsilon;
}

int Scheduler::Drain(Heap& heap, double now) {
  // Entries queued while draining wait for the next frame, so a zero wait
  // never loops within one frame.
  const uint64_t limit = next_seq_;
  int ran = 0;
  while (DueIn(heap, now)) {
    Entry entry = std::move(const_cast<Entry&>(heap.top()));
    heap.pop();
    if (entry.seq >= limit) {
      held_.push_back(std::move(entry));
      continue;
    }
    ++ran;
    entry.job();
  }
  for (auto& entry : held_) heap.push(std::move(entry));
  held_.clear();
  return ran;
}

int Scheduler::RunDue(double scaled_now, double unscaled_now) {
  return Drain(scaled_, scaled_now) + Drain(unscaled_, unscaled_now);
}

bool Scheduler::OnlyPollsDue(uint64_t changes) const {
  bool due = false;
  for (const auto& entry : next_frame_) {
    if (!entry.poll) return false;
    due = due || entry.seen != changes;
  }
  return due && end_of_frame_.empty();
}

long Scheduler::QuietFrames(const Clock& clock, double dt, long limit, uint64_t changes) const {
  if (!end_of_frame_.empty()) return 0;
  for (const auto& entry : next_frame_)
    if (!entry.poll || entry.seen != changes) return 0;
  if (scaled_.empty() && unscaled_.empty()) return limit;
  // The clock's own sums, so a wait ends on the frame it would have.
  Clock next = clock;
  for (long frame = 0; frame < limit; ++frame) {
    next.Advance(dt);
    if (DueIn(scaled_, next.time()) || DueIn(unscaled_, next.unscaledTime())) return frame;
  }
  return limit;
}

int Scheduler::RunEndOfFrame() {
  int ran = 0;
  while (!end_of_frame_.empty()) {
    end_of_frame_scratch_.swap(end_of_frame_);
    for (auto& job : end_of_frame_scratch_) {
      ++ran;
      job();
    }
    end_of_frame_scratch_.clear();
  }
  return ran;
}

}  // namespace zelmora::engine
