/*
 * Carries the game's requests to the page through inline JavaScript and brings the page's later
 * answers back into C++. Links and the plain clipboard write are sent off with no result for the
 * caller. A share or a copy moves its callback to the heap, passes the address through JavaScript
 * as a number, and gets it back in zelmora_web_share_answer, which runs and frees it.
 */
#include "web/browser_system.h"

#include <emscripten/emscripten.h>

#include <cstdint>
#include <memory>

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

namespace {

// The page hands the answer back by the address of its pending callback
// (see zelmora_web_share_answer); the numbers are ShareResult's order.
intptr_t Pending(BrowserAnswer answer) {
  // Nothing in C++ owns this copy until the answer arrives, so each script path must answer
  // exactly once: no answer would leak it, a second would use freed memory.
  return reinterpret_cast<intptr_t>(new BrowserAnswer(std::move(answer)));
}

}  // namespace

void ShareNatively(const std::string& text, BrowserAnswer answer) {
  EM_ASM(
      {
        var answer = function(result) {
          Module._zelmora_web_share_answer($1, result);
        };
        navigator.share({text : UTF8ToString($0)})
            .then(
                function() { answer(0); },
                function(e) {
                  console.warn('share: ' + e);
                  // Closing the sheet rejects the promise with AbortError, which becomes 1
                  // (Cancelled); any other rejection becomes 3 (Failed).
                  answer(e && e.name == 'AbortError' ? 1 : 3);
                });
      },
      text.c_str(), Pending(std::move(answer)));
}

void CopyText(const std::string& text, BrowserAnswer answer) {
  EM_ASM(
      {
        var answer = function(result) {
          Module._zelmora_web_share_answer($1, result);
        };
        if (!navigator.clipboard || !navigator.clipboard.writeText) {
          console.warn('clipboard: none in this page');
          // Without a clipboard the answer comes while CopyText is still running, so the caller
          // must be ready for it before the call returns.
          answer(3);
          return;
        }
        navigator.clipboard.writeText(UTF8ToString($0))
            .then(
                function() { answer(2); },
                function(e) {
                  console.warn('clipboard: ' + e);
                  answer(3);
                });
      },
      text.c_str(), Pending(std::move(answer)));
}

}  // namespace zelmora::web

// Called by the page with a share's or copy's answer: `pending` is the
// callback Pending made, run once and freed.
extern "C" EMSCRIPTEN_KEEPALIVE void zelmora_web_share_answer(intptr_t pending, int result) {
  using zelmora::platform::ShareResult;
  std::unique_ptr<zelmora::web::BrowserAnswer> answer(
      reinterpret_cast<zelmora::web::BrowserAnswer*>(pending));
  const ShareResult results[] = {ShareResult::Shared, ShareResult::Cancelled, ShareResult::Copied,
                                 ShareResult::Failed};
  // A number outside 0 to 3 counts as Failed: 7 picks results[3]. An empty callback is skipped but
  // still freed.
  if (answer && *answer) (*answer)(results[result >= 0 && result < 4 ? result : 3]);
}
