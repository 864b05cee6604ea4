// The desktop client. Until the game's screens are there it opens the demo
// scene; the game replaces the set-up function below.

#include <CLI/CLI.hpp>

#include "engine/app_context.h"
#include "engine/sdl/client.h"
#include "engine/sdl/demo_scene.h"

// Fills one options struct from the command line and hands it to RunClient, whose result becomes
// the exit code.
int main(int argc, char** argv) {
  using namespace zelmora::engine;
  // Declared before cli, which keeps references to these fields and writes them during the parse;
  // a field whose switch is absent keeps its default.
  sdl::ClientOptions options;
  CLI::App cli{"Zelmora, a Ludo game"};
  cli.add_option("--screenshot", options.screenshotPath,
                 "Save a PNG of the screen after --after seconds, then quit");
  // A value outside the range fails the parse rather than being clamped.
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
  // The leading ! makes this a negated flag: giving --no-audio stores false in options.audio.
  cli.add_flag("!--no-audio", options.audio, "Do not open the audio device");
  cli.add_option("--seed", options.seed, "Seed of the game's random numbers (default: clock)");
  cli.add_option("--preferences", options.preferencesPath, "Preferences file");
  cli.add_option("--log", options.logPath, "Log file");
  cli.add_flag("-v,--verbose", options.verbose, "Information lines on stderr too");
  // On a parse error or --help this macro prints the message and returns from main, so the client
  // does not start.
  CLI11_PARSE(cli, argc, argv);

  return sdl::RunClient(options, [](AppContext& app) { app.SetSceneBuilder(sdl::BuildDemoScene); });
}
