#pragma once
// The browser's system services (web build only): links open in a new tab,
// the clipboard is the page's (navigator.clipboard), and the network is
// reachable while the browser says it is online.

#include <string>

#include "platform/engine.h"

namespace zelmora::engine {
class Logger;
}

namespace zelmora::web {

class BrowserSystem : public platform::ISystemServices {
 public:
  explicit BrowserSystem(engine::Logger& log) : log_(log) {}

  // Opens http, https and mailto addresses in a new tab (without a handle
  // back to this page); anything else is refused and logged.
  void OpenUrl(const std::string& url) override;
  bool IsNetworkReachable() override;
  void SetClipboard(const std::string& text) override;

 private:
  engine::Logger& log_;
};

// Whether the page has the Web Share API (phones, some desktops).
bool CanShareNatively();
// Hands `text` to the browser's share sheet; the answer is not waited for.
void ShareNatively(const std::string& text);

}  // namespace zelmora::web
