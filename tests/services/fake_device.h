#pragma once
// A device for in-process tests: a settable clock and a task queue that runs
// only when the test steps the device, like frames of a real one.

#include <deque>
#include <functional>

#include "services/inproc/device_link.h"

namespace zelmora::services::testing {

class FakeDevice : public DeviceLink {
 public:
  double NowSeconds() const override { return now_ms / 1000.0; }
  void Post(std::function<void()> task) override { tasks_.push_back(std::move(task)); }

  // Runs the tasks posted before this frame; tasks they post wait for the next.
  int Step() {
    std::deque<std::function<void()>> frame;
    frame.swap(tasks_);
    for (auto& task : frame) task();
    return static_cast<int>(frame.size());
  }
  size_t Queued() const { return tasks_.size(); }

  int64_t now_ms = 0;

 private:
  std::deque<std::function<void()>> tasks_;
};

}  // namespace zelmora::services::testing
