#include "engine/scheduler.h"

namespace zelmora::engine {

// Float seconds accumulated frame by frame drift slightly; a wait of 0.3 s at
// 1/30 s frames must still end on the ninth frame.
constexpr double kEpsilon = 1e-7;

void Scheduler::RunNextFrameTasks() {
  if (next_frame_.empty()) return;
  std::vector<Task> tasks;
  tasks.swap(next_frame_);
  for (auto& task : tasks) task();
}

void Scheduler::Drain(Heap& heap, double now) {
  // Entries queued while draining wait for the next frame, so a zero wait
  // never loops within one frame.
  const uint64_t limit = next_seq_;
  std::vector<Entry> held;
  while (!heap.empty() && heap.top().due <= now + kEpsilon) {
    Entry entry = std::move(const_cast<Entry&>(heap.top()));
    heap.pop();
    if (entry.seq >= limit) {
      held.push_back(std::move(entry));
      continue;
    }
    entry.task();
  }
  for (auto& entry : held) heap.push(std::move(entry));
}

void Scheduler::RunDue(double scaled_now, double unscaled_now) {
  Drain(scaled_, scaled_now);
  Drain(unscaled_, unscaled_now);
}

void Scheduler::RunEndOfFrame() {
  while (!end_of_frame_.empty()) {
    std::vector<Task> tasks;
    tasks.swap(end_of_frame_);
    for (auto& task : tasks) task();
  }
}

}  // namespace zelmora::engine
