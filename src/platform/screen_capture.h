#pragma once
// A picture of what the screen shows, for the finish window's share. The
// picture is taken once the current frame has been drawn; the answer comes
// later on the main thread, never inside the call. A device that draws
// nothing (headless) has no capture.

#include <cstdint>
#include <functional>
#include <vector>

namespace zelmora::platform {

class IScreenCapture {
 public:
  virtual ~IScreenCapture() = default;
  // `done` receives the screen as PNG bytes, or nothing when the picture
  // could not be taken.
  virtual void CaptureScreen(std::function<void(std::vector<uint8_t> png)> done) = 0;
};

}  // namespace zelmora::platform
