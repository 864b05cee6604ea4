// The desktop client: the whole game on one device in an SDL window.

#include <CLI/CLI.hpp>

#include <memory>

#include "app/app_assembly.h"
#include "engine/app_context.h"
#include "engine/sdl/client.h"
#include "engine/sdl/clip_registry.h"
#include "engine/sdl/demo_scene.h"

int main(int argc, char** argv) {
  using namespace zelmora::engine;
  sdl::ClientOptions options;
  zelmora::HostOptions host;
  bool localServices = false, demo = false;
  std::string assets;
  CLI::App cli{"Zelmora, a Ludo game"};
  cli.add_option("--screenshot", options.screenshotPath,
                 "Save a PNG of the screen after --after seconds, then quit");
  cli.add_option("--after", options.screenshotAfter, "Seconds of game time before the screenshot")
      ->check(CLI::Range(0.0, 3600.0));
  cli.add_option("--script", options.scriptPath, "Replay taps, keys and waits from this file")
      ->check(CLI::ExistingFile);
  cli.add_option("--bench-frames", options.benchFrames,
                 "Run this many frames, print the time per frame and memory, quit")
      ->check(CLI::Range(1, 1000000));
  cli.add_option("--width", options.width, "Window width (default: fit the display)")
      ->check(CLI::Range(180, 8192));
  cli.add_option("--height", options.height, "Window height (default: fit the display)")
      ->check(CLI::Range(320, 8192));
  cli.add_flag("--fullscreen", options.fullscreen, "Start in fullscreen (F11 toggles)");
  cli.add_flag("--software", options.software, "Use the software renderer");
  cli.add_flag("--full-repaint", options.fullRepaint,
               "Paint every frame whole instead of only what changed (for comparing)");
  // The leading "!" makes this a negative flag: giving it stores false in options.audio.
  cli.add_flag("!--no-audio", options.audio, "Do not open the audio device");
  cli.add_option("--seed", options.seed, "Seed of the game's random numbers (default: clock)");
  cli.add_option("--preferences", options.preferencesPath, "Preferences file");
  cli.add_option("--log", options.logPath, "Log file");
  cli.add_flag("-v,--verbose", options.verbose, "Information lines on stderr too");
  cli.add_option("--assets", assets, "Assets folder (default: ZELMORA_ASSETS, the source tree's)");
  cli.add_option("--server", host.server,
                 "Game server HOST:PORT (default: the setting; none starts an embedded one)");
  cli.add_flag("--local-services", localServices,
               "Play on in-memory services on the game clock; nothing is kept");
  cli.add_flag("--demo", demo, "Show the renderer's demo scene instead of the game");
  // On a bad option or --help this macro returns from main with the exit code, so no window is
  // opened.
  CLI11_PARSE(cli, argc, argv);

  // Kept until the device is gone: its clients talk to these services.
  std::unique_ptr<zelmora::AppServices> services;
  // The callback captures main's locals by reference, which holds because they live until
  // RunClient has returned. It only prepares the device; the options about window, log and
  // screenshots travel in `options`.
  return sdl::RunClient(options, [&](AppContext& app) {
    // The demo leaves before any services are made, so --server, --assets and --local-services
    // have no effect with it.
    if (demo) {
      app.SetSceneBuilder(sdl::BuildDemoScene);
      return;
    }
    host.env = zelmora::ReadProcessEnvironment();
    host.assetsDir = assets;
    // --local-services takes precedence: the in-process choice is made even when --server is given
    // as well.
    host.services =
        localServices ? zelmora::ServiceChoice::InProcess : zelmora::ServiceChoice::Network;
    host.dataDir = sdl::DefaultDataDir();
    // Drawn from the device's own generator instead of a second source, so the services' seed
    // follows the game's. The range starts at 1, which keeps the cast to unsigned free of negative
    // values.
    host.seed = static_cast<uint64_t>(app.random().Range(1, 1 << 30));
    // Without a clip registry on the device, resolveClip stays as it was. The lambda keeps a plain
    // pointer, so the registry has to outlive every use of the resolver.
    if (auto* clips = app.Get<sdl::ClipRegistry>())
      host.resolveClip = [clips](const SoundClip& clip) { return clips->Resolve(clip); };
    // Comes last because it reads the host fields filled in above. Assigning to the outer variable
    // keeps the services alive after this callback ends.
    services = zelmora::AssembleApp(app, host);
  });
}
