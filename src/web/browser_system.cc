#include "web/browser_system.h"

#include <emscripten/emscripten.h>

#include "engine/log.h"
#include "engine/sdl/desktop_system.h"

namespace zelmora::web {

void BrowserSystem::OpenUrl(const std::string& url) {
  if (!engine::sdl::IsOpenableUrl(url)) {
    log_.Warning("Not opened (not a web or mail address): " + url);
    return;
  }
  EM_ASM({ window.open(UTF8ToString($0), '_blank', 'noopener'); }, url.c_str());
  log_.Info("Opened " + url);
}

bool BrowserSystem::IsNetworkReachable() {
  return EM_ASM_INT({ return navigator.onLine ? 1 : 0; }) == 1;
}

void BrowserSystem::SetClipboard(const std::string& text) {
  EM_ASM(
      {
        var text = UTF8ToString($0);
        if (navigator.clipboard && navigator.clipboard.writeText)
          navigator.clipboard.writeText(text).catch(
              function(e) { console.warn('clipboard: ' + e); });
      },
      text.c_str());
}

bool CanShareNatively() {
  return EM_ASM_INT({ return navigator.share ? 1 : 0; }) == 1;
}

void ShareNatively(const std::string& text) {
  EM_ASM(
      {
        navigator.share({text : UTF8ToString($0)}).catch(function(e) {
          console.warn('share: ' + e);
        });
      },
      text.c_str());
}

}  // namespace zelmora::web
