#pragma once
// The desktop client: one device (app context) in an SDL window, with the
// renderer, pointer and keyboard input, SDL_mixer sound, the desktop's system
// services, preferences in the file store and the log in the data folder.
//
// The game plugs in through the set-up function, called once before the
// first frame with the device current. It installs the scene builder
// (app.SetSceneBuilder) and may register sounds in the clip registry found in
// the device's slots (app.Get<ClipRegistry>()), which already holds the
// built-in sounds (see clip_registry.h). The client then loads the scene.
// The device's slots also hold a platform::IScreenCapture of the window.

#include <filesystem>
#include <functional>
#include <string>

namespace zelmora::engine {
class AppContext;
}

namespace zelmora::engine::sdl {

struct ClientOptions {
  std::string title = "Zelmora";
  int width = 0, height = 0;  // window size; 0: fit the display
  bool fullscreen = false;
  bool software = false;     // force the software renderer
  bool fullRepaint = false;  // paint every frame whole instead of what changed
  bool audio = true;         // false: no audio device is opened
  uint64_t seed = 0;         // 0: from the clock
  bool verbose = false;      // information lines on stderr too

  // Unattended runs step the game by exactly one frame time per frame and
  // never sleep, so they are repeatable and fast.
  std::string screenshotPath;  // save a PNG after `screenshotAfter` seconds, then quit
  double screenshotAfter = 0;
  std::filesystem::path scriptPath;  // commands to replay (see script.h)
  int benchFrames = 0;               // run this many frames, print the figures, quit
  // Log the time to the first frame, and every this many frames the frame
  // times (median, p95, max) as an information line; 0: never.
  int frameReportEvery = 0;
  // Game time runs this many times as fast as the wall clock (browser
  // tests); frames stay at most 0.25 s of game time.
  double speed = 1;

  // Empty: the XDG locations ($XDG_CONFIG_HOME/zelmora/preferences.json and
  // $XDG_DATA_HOME/zelmora/zelmora.log).
  std::filesystem::path preferencesPath;
  std::filesystem::path logPath;
};

using ClientSetup = std::function<void(AppContext& app)>;

// Runs the client until the window is closed (or the unattended run ends).
// Returns the process exit code: 0 on a clean run, 1 when the window could
// not open or a requested screenshot or script failed. In a browser the
// call returns 0 at once once started: the frames run on the page's frame
// loop for as long as the page is open.
int RunClient(const ClientOptions& options, const ClientSetup& setup);

// `$XDG_DATA_HOME/zelmora`, or `~/.local/share/zelmora`.
std::filesystem::path DefaultDataDir();

}  // namespace zelmora::engine::sdl
