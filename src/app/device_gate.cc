/*
 * A shared gate holds the only pointer to the device, and one mutex guards it. Posting and logging
 * test and use the pointer under that lock, so closing waits for a call in progress and later
 * calls drop their work.
 */
#include "app/device_gate.h"

#include "engine/app_context.h"
#include "engine/component.h"

namespace zelmora {

namespace {

class GateCloser : public engine::Component {
 public:
  std::shared_ptr<DeviceGate> gate;
  void OnDestroy() override {
    if (gate) gate->Close();
  }
};

}  // namespace

std::shared_ptr<DeviceGate> DeviceGate::Open(engine::AppContext& app) {
  auto gate = std::make_shared<DeviceGate>(app);
  // The component shares ownership, so the gate lives at least until its OnDestroy has closed it.
  app.persistentRoot().CreateChild("DeviceGate").AddComponent<GateCloser>().gate = gate;
  return gate;
}

void DeviceGate::Post(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  if (app_) app_->Post(std::move(task));
}

void DeviceGate::Log(services::LogSeverity severity, std::string_view prefix,
                     std::string_view text) {
  std::lock_guard lock(mutex_);
  if (!app_) return;
  std::string line(prefix);
  line += text;
  switch (severity) {
    case services::LogSeverity::Info:
      app_->log().Info(line);
      break;
    case services::LogSeverity::Warning:
      app_->log().Warning(line);
      break;
    case services::LogSeverity::Error:
      app_->log().Error(line);
      break;
  }
}

services::LogSink DeviceGate::Sink(const std::string& name, services::LogSeverity min) {
  // A weak pointer lets a sink outlive the gate without keeping it alive. It needs a gate owned by
  // a shared_ptr, as Open makes; otherwise the sink drops everything.
  std::weak_ptr<DeviceGate> weak = weak_from_this();
  return [weak, prefix = name + ": ", min](services::LogSeverity severity, std::string_view text) {
    if (severity < min) return;
    if (auto gate = weak.lock()) gate->Log(severity, prefix, text);
  };
}

void DeviceGate::Close() {
  std::lock_guard lock(mutex_);
  app_ = nullptr;
}

bool DeviceGate::open() const {
  std::lock_guard lock(mutex_);
  return app_ != nullptr;
}

}  // namespace zelmora
