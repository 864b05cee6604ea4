#pragma once
// Time-ordered queues of the device: timed calls and routine waits sit in a
// heap by due time, so idle frames cost nothing but a peek at the top.

#include <cstdint>
#include <functional>
#include <queue>
#include <vector>

namespace zelmora::engine {

class Clock;

class Scheduler {
 public:
  using Task = std::function<void()>;

  // Runs `task` on the first frame whose scaled time is at or after `due`.
  void AtScaled(double due, Task task) { Push(scaled_, due, std::move(task)); }
  // Runs `task` on the first frame whose unscaled time is at or after `due`.
  void AtUnscaled(double due, Task task) { Push(unscaled_, due, std::move(task)); }
  // Runs `task` in the next frame, after the updates.
  void NextFrame(Task task) { next_frame_.push_back({std::move(task), false, 0}); }
  // Like NextFrame, for a task that only looks at the device (a routine
  // polling the scene): it runs in the first frame, after the updates, in
  // which the device's change count differs from `seen`, and does not count
  // as a change itself.
  void PollNextFrame(Task task, uint64_t seen) {
    next_frame_.push_back({std::move(task), true, seen});
  }
  // Runs `task` at the end of the current frame, after tweens and before
  // deferred destruction.
  void EndOfFrame(Task task) { end_of_frame_.push_back(std::move(task)); }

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
    Task task;
  };
  struct Later {
    bool operator()(const Entry& a, const Entry& b) const {
      return a.due != b.due ? a.due > b.due : a.seq > b.seq;
    }
  };
  using Heap = std::priority_queue<Entry, std::vector<Entry>, Later>;

  void Push(Heap& heap, double due, Task task) { heap.push({due, next_seq_++, std::move(task)}); }
  int Drain(Heap& heap, double now);
  static bool DueIn(const Heap& heap, double now);

  struct NextFrameTask {
    Task task;
    bool poll;
    uint64_t seen;
  };
  Heap scaled_, unscaled_;
  std::vector<NextFrameTask> next_frame_, next_frame_scratch_;
  std::vector<Task> end_of_frame_, end_of_frame_scratch_;
  std::vector<Entry> held_;
  uint64_t next_seq_ = 0;
};

}  // namespace zelmora::engine
