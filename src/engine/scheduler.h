#pragma once
// Time-ordered queues of the device: timed calls and routine waits sit in a
// heap by due time, so idle frames cost nothing but a peek at the top.

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <queue>
#include <vector>

namespace zelmora::engine {

class Clock;
struct RoutineRecord;

// A routine's wait: resumes `handle` (its innermost waiting frame) unless the
// routine has stopped since. Queued as it is, not as a Task: a lambda holding
// the weak pointer would not fit a std::function's own storage, and routines
// wait thousands of times a match.
struct RoutineWake {
  std::weak_ptr<RoutineRecord> record;
  std::coroutine_handle<> handle;
  void operator()() const;
};

// What a queue entry runs: a task, or a routine's wake when `wake.handle` is set.
struct Job {
  std::function<void()> task;
  RoutineWake wake;
  void operator()() const {
    if (wake.handle)
      wake();
    else
      task();
  }
};

class Scheduler {
 public:
  using Task = std::function<void()>;

  // Runs `task` on the first frame whose scaled time is at or after `due`.
  void AtScaled(double due, Task task) { Push(scaled_, due, {std::move(task), {}}); }
  // Runs `task` on the first frame whose unscaled time is at or after `due`.
  void AtUnscaled(double due, Task task) { Push(unscaled_, due, {std::move(task), {}}); }
  // The same for a routine's wake.
  void AtScaled(double due, RoutineWake wake) { Push(scaled_, due, {{}, std::move(wake)}); }
  void AtUnscaled(double due, RoutineWake wake) { Push(unscaled_, due, {{}, std::move(wake)}); }
  // Runs `job` in the next frame, after the updates.
  void NextFrame(Job job) { next_frame_.push_back({std::move(job), false, 0}); }
  void NextFrame(Task task) { NextFrame(Job{std::move(task), {}}); }
  // Like NextFrame, for a task that only looks at the device (a routine
  // polling the scene): it runs in the first frame, after the updates, in
  // which the device's change count differs from `seen`, and does not count
  // as a change itself.
  void PollNextFrame(Job job, uint64_t seen) {
    next_frame_.push_back({std::move(job), true, seen});
  }
  void PollNextFrame(Task task, uint64_t seen) { PollNextFrame(Job{std::move(task), {}}, seen); }
  // Runs `job` at the end of the current frame, after tweens and before
  // deferred destruction.
  void EndOfFrame(Job job) { end_of_frame_.push_back(std::move(job)); }
  void EndOfFrame(Task task) { EndOfFrame(Job{std::move(task), {}}); }

  // Frame phases, called by the app context in this order; each returns the
  // number of tasks it ran (polls left out).
  int RunNextFrameTasks(uint64_t changes);
  int RunDue(double scaled_now, double unscaled_now);
  int RunEndOfFrame();

  // How many of the coming frames (up to `limit`) would run no task: `clock`
  // shows the last frame, each coming one adds `dt`; polls wait while the
  // change count stays `changes`.
  long QuietFrames(const Clock& clock, double dt, long limit, uint64_t changes) const;
  // True when the next-frame tasks are all polls and some would run at
  // `changes`; RunPolls runs those (as RunNextFrameTasks would).
  bool OnlyPollsDue(uint64_t changes) const;
  void RunPolls(uint64_t changes) { RunNextFrameTasks(changes); }

  size_t pending() const { return scaled_.size() + unscaled_.size(); }

 private:
  struct Entry {
    double due;
    uint64_t seq;
    Job job;
  };
  struct Later {
    bool operator()(const Entry& a, const Entry& b) const {
      return a.due != b.due ? a.due > b.due : a.seq > b.seq;
    }
  };
  using Heap = std::priority_queue<Entry, std::vector<Entry>, Later>;

  void Push(Heap& heap, double due, Job job) { heap.push({due, next_seq_++, std::move(job)}); }
  int Drain(Heap& heap, double now);
  static bool DueIn(const Heap& heap, double now);

  struct NextFrameTask {
    Job job;
    bool poll;
    uint64_t seen;
  };
  Heap scaled_, unscaled_;
  std::vector<NextFrameTask> next_frame_, next_frame_scratch_;
  std::vector<Job> end_of_frame_, end_of_frame_scratch_;
  std::vector<Entry> held_;
  uint64_t next_seq_ = 0;
};

}  // namespace zelmora::engine
