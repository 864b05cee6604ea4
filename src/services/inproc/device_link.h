#pragma once
// The device side of the in-process transport: a clock and a way to run a task
// during the device's next frame. The engine's app context implements it for
// a real device; tests implement it with a queue they drain when they step.

#include <functional>

namespace zelmora::services {

class DeviceLink {
 public:
  virtual ~DeviceLink() = default;
  // The device's clock in seconds; worlds give every device the host's clock.
  virtual double NowSeconds() const = 0;
  // Runs `task` on the device's main thread during its next frame, after the
  // tasks posted before it. Never runs it inside this call.
  virtual void Post(std::function<void()> task) = 0;
  // Like Post, for a task that only keeps the connection's books (a
  // keep-alive's answer) and never touches the scene.
  virtual void PostQuiet(std::function<void()> task) { Post(std::move(task)); }
};

}  // namespace zelmora::services
