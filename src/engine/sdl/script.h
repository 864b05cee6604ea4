#pragma once
// Scripts that drive the client as a player would, for screenshots, benches
// and tests. One command a line; lines starting with '#' are comments:
//   wait SECONDS          let the game run this long before the next command
//   waitfor PATH [SECS]   hold the rest back until the object at PATH is
//                         shown (at most SECS of game time, default 10; a
//                         timeout is logged and fails the run)
//   tap PATH              tap the centre of the object at PATH (or first
//                         object of that name), through real hit-testing
//   tap X,Y               tap the logical point X,Y
//   key NAME              press a key by SDL name ("Space", "1", "Escape")
//   back                  the back key
//   type TEXT             type TEXT into the focused input field
//   screenshot FILE       save a PNG of the frame now
//   focus on|off          the window gains or loses focus
//   pause on|off          the window is minimised or restored
//   quit                  stop the client after this frame
// A malformed line is logged with its number and skipped.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"

namespace zelmora::engine {
class Logger;
}

namespace zelmora::engine::sdl {

struct ScriptCommand {
  enum class Kind {
    Wait,
    WaitFor,
    TapPath,
    TapPoint,
    Key,
    Back,
    Type,
    Screenshot,
    Focus,
    Pause,
    Quit
  };
  Kind kind = Kind::Wait;
  double seconds = 0;  // Wait, WaitFor (its limit)
  std::string text;    // path, key name, typed text, file
  Vec2 point;          // TapPoint
  int key = 0;         // Key: SDL keycode
  bool on = false;     // Focus, Pause
  int line = 0;
};

struct Script {
  std::vector<ScriptCommand> commands;
};

// Parses a script; bad lines are logged and left out.
Script ParseScript(std::string_view text, Logger& log);
// Reads and parses a script file; nothing (logged) when it cannot be read.
std::optional<Script> LoadScript(const std::filesystem::path& path, Logger& log);

// Plays a script against a game clock: commands up to the next wait are due
// together; a wait holds the rest back until its time has passed.
class ScriptPlayer {
 public:
  explicit ScriptPlayer(Script script = {}) : script_(std::move(script)) {}
  // Whether the object at a path is shown, for `waitfor`.
  using ShownTest = std::function<bool(const std::string& path)>;
  // The commands due at time `now` (seconds since the script started). A
  // `waitfor` whose object is shown is passed over; one that timed out is
  // returned, for the caller to report.
  std::vector<ScriptCommand> Due(double now, const ShownTest& shown = {});
  bool finished() const { return next_ >= script_.commands.size(); }
  // Seconds of waits in the whole script.
  double Duration() const;

 private:
  Script script_;
  size_t next_ = 0;
  double resume_at_ = 0;
  double waiting_since_ = -1;  // when the pending waitfor started
};

}  // namespace zelmora::engine::sdl
