#pragma once
// The desktop's system services: links open with the desktop's opener
// (xdg-open, started with an argument vector, never through a shell), the
// share text goes to the clipboard, and the network counts as reachable.

#include <string>
#include <vector>

#include <sys/types.h>

#include "platform/engine.h"

namespace zelmora::engine {
class Logger;
}

namespace zelmora::engine::sdl {

class DesktopSystem : public platform::ISystemServices {
 public:
  explicit DesktopSystem(Logger& log, std::string opener = "xdg-open");
  ~DesktopSystem() override;

  // Opens http, https and mailto addresses; anything else (a file path, a
  // command, an address with control characters) is refused and logged.
  void OpenUrl(const std::string& url) override;
  bool IsNetworkReachable() override { return true; }
  void SetClipboard(const std::string& text) override;

  // Collects openers that have exited (called now and then by the client).
  void Reap();
  const std::vector<std::string>& opened() const { return opened_; }

 private:
  Logger& log_;
  std::string opener_;
  std::vector<pid_t> children_;
  std::vector<std::string> opened_;
};

// Whether `url` is an address the opener may be given.
bool IsOpenableUrl(const std::string& url);

}  // namespace zelmora::engine::sdl
