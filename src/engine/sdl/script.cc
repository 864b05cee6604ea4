/*
 * Reads a script of one command per line and plays it against a clock. ParseScript splits a line
 * into verb and rest and ParseLine fills in the command; a malformed line is logged and left out,
 * and the rest of the script still loads. ScriptPlayer::Due takes the current time and returns the
 * commands that have come due, keeping its place in next_ and its timing in resume_at_ and
 * waiting_since_.
 */
#include "engine/sdl/script.h"

#include <SDL.h>

#include <fast_float/fast_float.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/log.h"

namespace zelmora::engine::sdl {

namespace {
// Carriage returns are stripped too, so files with Windows line ends parse alike. The result is a
// view into the caller's text.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

bool ParseNumber(std::string_view s, double& out) {
  s = Trim(s);
  if (s.empty()) return false;
  // fast_float: std::from_chars for floats, which not every libc++ has.
  const auto [end, ec] = fast_float::from_chars(s.data(), s.data() + s.size(), out);
  // The whole text has to be a number: "1.5s" stops at the s and fails. isfinite turns away "inf"
  // and "nan", which from_chars accepts. out may have been written even when this returns false.
  return ec == std::errc() && end == s.data() + s.size() && std::isfinite(out);
}

bool ParseOnOff(std::string_view s, bool& out) {
  // The comma operator assigns out and then returns true; on any other word out is left alone.
  if (s == "on") return out = true, true;
  if (s == "off") return out = false, true;
  return false;
}

// Parses one non-empty line; an error message when it is malformed.
std::string ParseLine(std::string_view verb, std::string_view rest, ScriptCommand& c) {
  using Kind = ScriptCommand::Kind;
  if (verb == "wait") {
    c.kind = Kind::Wait;
    if (!ParseNumber(rest, c.seconds) || c.seconds < 0 || c.seconds > 3600)
      return "wait needs seconds between 0 and 3600";
  } else if (verb == "waitfor") {
    c.kind = Kind::WaitFor;
    // The limit when the line names none. The path ends at the first blank, so "waitfor Menu/Play
    // 5" waits up to 5 seconds for Menu/Play.
    c.seconds = 10;
    const size_t space = rest.find_first_of(" \t");
    c.text = std::string(rest.substr(0, space));
    if (c.text.empty()) return "waitfor needs an object path";
    if (space != std::string_view::npos &&
        (!ParseNumber(rest.substr(space + 1), c.seconds) || c.seconds < 0 || c.seconds > 3600))
      return "waitfor takes at most 3600 seconds";
  } else if (verb == "tap") {
    if (rest.empty()) return "tap needs an object path or X,Y";
    const size_t comma = rest.find(',');
    double x = 0, y = 0;
    // Both halves must be numbers to make a point: "120,45.5" taps a position, while "List,Item"
    // is taken as an object path.
    if (comma != std::string_view::npos && ParseNumber(rest.substr(0, comma), x) &&
        ParseNumber(rest.substr(comma + 1), y)) {
      c.kind = Kind::TapPoint;
      c.point = {static_cast<float>(x), static_cast<float>(y)};
    } else {
      c.kind = Kind::TapPath;
      c.text = std::string(rest);
    }
  } else if (verb == "key") {
    c.kind = Kind::Key;
    c.text = std::string(rest);
    c.key = SDL_GetKeyFromName(c.text.c_str());
    if (c.key == SDLK_UNKNOWN) return "unknown key '" + c.text + "'";
  } else if (verb == "back") {
    c.kind = Kind::Back;
  } else if (verb == "type") {
    c.kind = Kind::Type;
    c.text = std::string(rest);
  } else if (verb == "screenshot") {
    c.kind = Kind::Screenshot;
    c.text = std::string(rest);
    if (c.text.empty()) return "screenshot needs a file";
  } else if (verb == "quit") {
    c.kind = Kind::Quit;
  } else if (verb == "focus" || verb == "pause") {
    c.kind = verb == "focus" ? Kind::Focus : Kind::Pause;
    if (!ParseOnOff(rest, c.on)) return std::string(verb) + " needs on or off";
  } else {
    return "unknown command '" + std::string(verb) + "'";
  }
  return "";
}
}  // namespace

Script ParseScript(std::string_view text, Logger& log) {
  Script script;
  int number = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Counted before blank lines and comments are skipped, so reported numbers match the file.
    ++number;
    line = Trim(line);
    if (line.empty() || line.front() == '#') continue;
    const size_t space = line.find_first_of(" \t");
    const std::string_view verb = line.substr(0, space);
    const std::string_view rest =
        space == std::string_view::npos ? std::string_view() : Trim(line.substr(space + 1));
    ScriptCommand command;
    command.line = number;
    const std::string error = ParseLine(verb, rest, command);
    if (!error.empty()) {
      log.Error("Script line " + std::to_string(number) + ": " + error);
      continue;
    }
    script.commands.push_back(std::move(command));
  }
  return script;
}

std::optional<Script> LoadScript(const std::filesystem::path& path, Logger& log) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    log.Error("Script not readable: " + path.string());
    return std::nullopt;
  }
  std::ostringstream text;
  // An empty file gives an empty script; nullopt is kept for a file that cannot be opened.
  text << in.rdbuf();
  return ParseScript(text.str(), log);
}

std::vector<ScriptCommand> ScriptPlayer::Due(double now, const ShownTest& shown) {
  std::vector<ScriptCommand> due;
  // One call can return several commands when a late frame has passed more than one wait. The
  // small tolerance absorbs rounding in summed waits: 0.1 + 0.2 comes out slightly above 0.3 and
  // would otherwise miss a frame at 0.3.
  while (next_ < script_.commands.size() && now + 1e-9 >= resume_at_) {
    const ScriptCommand& c = script_.commands[next_];
    if (c.kind == ScriptCommand::Kind::WaitFor) {
      // A negative value means no wait is running; the clock starts at the first call that reaches
      // the command.
      if (waiting_since_ < 0) waiting_since_ = now;
      const bool there = shown && shown(c.text);
      // Leaves next_ where it is, so the next call asks about the same object again.
      if (!there && now - waiting_since_ + 1e-9 < c.seconds) break;
      // Returning the waitfor itself is how the caller learns that it timed out; one that succeeds
      // is not returned. Without a shown test it runs to its limit.
      if (!there) due.push_back(c);
      // The rest of the script keeps its waits from this moment on.
      resume_at_ = now;
      waiting_since_ = -1;
      ++next_;
      continue;
    }
    ++next_;
    if (c.kind == ScriptCommand::Kind::Wait)
      resume_at_ += c.seconds;  // on the script's own schedule, not the frame's
    else
      due.push_back(c);
  }
  return due;
}

// Counts plain waits alone, so a script with waitfor commands can run longer than this.
double ScriptPlayer::Duration() const {
  double total = 0;
  for (const auto& c : script_.commands)
    if (c.kind == ScriptCommand::Kind::Wait) total += c.seconds;
  return total;
}

}  // namespace zelmora::engine::sdl
