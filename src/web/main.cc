// The web client: the whole game on one device in the page's canvas, on the
// same engine, screens and rules as the desktop client. The page's own
// server (the address it was loaded from) is the game server; preferences
// live in the browser's IndexedDB through emscripten's IDBFS at /zelmora.
//
// Page parameters: `room=CODE` joins that private room after login (an
// invite link), `verbose=1` puts information lines on the console, and
// `frames=N` logs the frame times every N frames, and `speed=K` runs the
// game K times as fast as the wall clock (tests; 1 to 10).

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/app_assembly.h"
#include "engine/app_context.h"
#include "engine/sdl/client.h"
#include "engine/sdl/clip_registry.h"
#include "web/browser_system.h"
#include "web/invite_link.h"
#include "web/web_share_sheet.h"

namespace {

// What the page's set-up keeps for as long as the page is open.
struct WebHost {
  std::unique_ptr<zelmora::AppServices> services;
  std::unique_ptr<zelmora::web::BrowserSystem> system;
};

std::string PageString(const char* script) {
  char* text = emscripten_run_script_string(script);
  return text ? text : "";
}

int PageInt(const char* script) {
  return emscripten_run_script_int(script);
}

double PageNumber(const char* script) {
  return std::atof(PageString(script).c_str());
}

}  // namespace

// Called by the page once the stored preferences are read from IndexedDB.
extern "C" EMSCRIPTEN_KEEPALIVE void zelmora_web_start() {
  using namespace zelmora::engine;
  sdl::ClientOptions options;
  options.width = PageInt("window.innerWidth");
  options.height = PageInt("window.innerHeight");
  options.preferencesPath = "/zelmora/preferences.json";
  options.logPath = "/tmp/zelmora/zelmora.log";
  options.verbose = PageString("new URLSearchParams(location.search).get('verbose') || ''") == "1";
  options.frameReportEvery =
      PageInt("parseInt(new URLSearchParams(location.search).get('frames') || '0') || 0");
  options.speed = std::clamp(
      PageNumber("parseFloat(new URLSearchParams(location.search).get('speed') || '1') || 1"), 1.0,
      10.0);
  const std::string room = PageString("new URLSearchParams(location.search).get('room') || ''");
  // The page's own address, with the port its scheme implies when none is shown.
  const std::string server = PageString(
      "location.hostname + ':' + (location.port || (location.protocol === 'https:' ? '443' : "
      "'80'))");

  auto* host = new WebHost;  // lives as long as the page
  sdl::RunClient(options, [host, room, server](AppContext& app) {
    host->system = std::make_unique<zelmora::web::BrowserSystem>(app.log());
    app.SetSystem(host->system.get());
    app.Set<zelmora::platform::IShareSheet>(std::make_shared<zelmora::web::WebShareSheet>(app));
    zelmora::HostOptions options;
    options.env = zelmora::ReadProcessEnvironment();
    options.server = server;
    options.services = zelmora::ServiceChoice::Network;
    options.dataDir = "/tmp/zelmora";
    options.seed = static_cast<uint64_t>(app.random().Range(1, 1 << 30));
    if (auto* clips = app.Get<sdl::ClipRegistry>())
      options.resolveClip = [clips](const SoundClip& clip) { return clips->Resolve(clip); };
    host->services = zelmora::AssembleApp(app, options);
    if (!room.empty()) zelmora::web::JoinRoomAfterLogin(app, room);
  });
}

int main() {
  // Preferences are read from IndexedDB before the game starts, and written
  // back every two seconds and whenever the page is hidden.
  // (EM_ASM sees C++ tokens, so no arrow functions here.)
  EM_ASM({
    FS.mkdir('/zelmora');
    FS.mount(IDBFS, {}, '/zelmora');
    var save = function() {
      FS.syncfs(
          false, function(e) {
            if (e) console.warn('preferences not stored: ' + e);
          });
    };
    FS.syncfs(
        true, function(e) {
          if (e) console.warn('stored preferences not read: ' + e);
          Module._zelmora_web_start();
          setInterval(save, 2000);
          document.addEventListener('visibilitychange', save);
          window.addEventListener('pagehide', save);
        });
  });
  return 0;
}
