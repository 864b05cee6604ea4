#pragma once
// A device as seen from things that may outlive it or run on other threads
// (network threads, a server, in-process services): tasks posted and lines
// logged reach the device while it lives and are dropped once it is gone.
// The gate closes itself when the device's world is torn down.

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "services/service_log.h"

namespace zelmora::engine {
class AppContext;
}

namespace zelmora {

class DeviceGate : public std::enable_shared_from_this<DeviceGate> {
 public:
  // A gate for `app`, closed by a component on the device's persistent root
  // when the device goes down.
  static std::shared_ptr<DeviceGate> Open(engine::AppContext& app);

  explicit DeviceGate(engine::AppContext& app) : app_(&app) {}

  // Runs `task` on the device's next frame; any thread.
  void Post(std::function<void()> task);
  // Writes to the device's log with `prefix`; any thread.
  void Log(services::LogSeverity severity, std::string_view prefix, std::string_view text);
  // A sink for service logic, prefixing its lines with "<name>: ".
  services::LogSink Sink(const std::string& name, services::LogSeverity min);
  void Close();
  bool open() const;

 private:
  mutable std::mutex mutex_;
  engine::AppContext* app_;
};

}  // namespace zelmora
