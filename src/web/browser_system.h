#pragma once
// The browser's system services (web build only): links open in a new tab,
// the clipboard is the page's (navigator.clipboard), and the network is
// reachable while the browser says it is online.

#include <functional>
#include <string>

#include "platform/engine.h"
#include "platform/share_sheet.h"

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

// The browser's answer to a share or a copy, called once, from outside any
// frame (post it to the device).
using BrowserAnswer = std::function<void(platform::ShareResult)>;

// Whether the page has the Web Share API (phones, some desktops).
bool CanShareNatively();
// Hands `text` to the browser's share sheet: Shared once the person shared
// it, Cancelled when they closed the sheet, Failed otherwise.
void ShareNatively(const std::string& text, BrowserAnswer answer);
// Writes `text` to the clipboard: Copied once the browser took it, Failed
// when it refused (no clipboard, no permission).
void CopyText(const std::string& text, BrowserAnswer answer);

}  // namespace zelmora::web
