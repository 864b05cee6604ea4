/*
 * Hands addresses to an external opener program and text to the SDL clipboard. OpenUrl checks the
 * address, starts the opener without waiting for it and remembers its process id; Reap later
 * collects those that have exited. Failures are logged and not returned to the caller.
 */
#include "engine/sdl/desktop_system.h"

#include <SDL.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/log.h"

extern char** environ;

namespace zelmora::engine::sdl {

bool IsOpenableUrl(const std::string& url) {
  static const char* const schemes[] = {"http://", "https://", "mailto:"};
  const bool known = std::any_of(std::begin(schemes), std::end(schemes), [&](const char* s) {
    return url.size() > std::strlen(s) && url.compare(0, std::strlen(s), s) == 0;
  });
  if (!known || url.size() > 4096) return false;
  return std::none_of(url.begin(), url.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

DesktopSystem::DesktopSystem(Logger& log, std::string opener)
    : log_(log), opener_(std::move(opener)) {}

DesktopSystem::~DesktopSystem() {
  // Doesn't wait: an opener that is still running is left to run.
  Reap();
}

void DesktopSystem::OpenUrl(const std::string& url) {
  Reap();
  if (!IsOpenableUrl(url)) {
    log_.Error("Refused to open address: " + url.substr(0, 200));
    return;
  }
  // The argument vector takes pointers to mutable, zero-terminated text, hence the copies.
  std::vector<char> program(opener_.begin(), opener_.end());
  program.push_back('\0');
  std::vector<char> argument(url.begin(), url.end());
  argument.push_back('\0');
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
#ifdef __EMSCRIPTEN__
  // A page starts no programs; the web client installs the browser's opener.
  const int error = ENOSYS;
  (void)argv;
#else
  // Searches PATH for the program and returns the error number itself, so errno is not consulted.
  const int error = posix_spawnp(&pid, program.data(), nullptr, nullptr, argv, environ);
#endif
  if (error != 0) {
    log_.Error("Could not start " + opener_ + ": " + std::strerror(error));
    return;
  }
  // Stored only after a successful start, because waitpid would take a pid of 0 to mean a whole
  // process group.
  children_.push_back(pid);
  opened_.push_back(url);
  log_.Info("Opened " + url);
}

void DesktopSystem::SetClipboard(const std::string& text) {
  if (SDL_SetClipboardText(text.c_str()) != 0)
    log_.Warning(std::string("Clipboard not set: ") + SDL_GetError());
}

void DesktopSystem::Reap() {
  children_.erase(std::remove_if(children_.begin(), children_.end(),
                                 [](pid_t pid) {
                                   int status = 0;
                                   const pid_t r = waitpid(pid, &status, WNOHANG);
                                   // A result of 0 means still running, so the pid is kept. ECHILD
                                   // means there is no such child left to collect, so it is
                                   // dropped too.
                                   return r == pid || (r < 0 && errno == ECHILD);
                                 }),
                  children_.end());
}

}  // namespace zelmora::engine::sdl
