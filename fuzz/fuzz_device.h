#pragma once
// The device a fuzz target runs on, current for the whole process. The readers
// log every fault they meet; this device keeps the lines off stderr (writing
// them slowed the runs several times over) and each run clears its capture.

#include "engine/app_context.h"

namespace zelmora::fuzz {

inline engine::AppContext& QuietDevice() {
  struct Device {
    engine::AppContext app{engine::AppOptions{"fuzz", 1, nullptr, engine::LogLevel::Error}};
    engine::AppContext::Scope scope{app};
    Device() { app.log().MuteStderr(); }
  };
  static Device device;
  return device.app;
}

}  // namespace zelmora::fuzz
