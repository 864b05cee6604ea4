#pragma once
// The client's window and its SDL renderer. Portrait 9:16, resizable,
// high-DPI aware: drawing happens at the output's pixel size and the logical
// 720x1280 screen is letterboxed into it. Falls back to the software renderer
// when no accelerated one is there (or when asked, for tests and benches).

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/sdl/canvas.h"

namespace zelmora::engine {
class Logger;
}

namespace zelmora::engine::sdl {

struct WindowOptions {
  std::string title = "Zelmora";
  int width = 0, height = 0;  // 0: as large as fits the display, 9:16
  bool fullscreen = false;
  bool software = false;  // force the software renderer
  bool vsync = false;
};

class Window {
 public:
  // Opens the window; null (logged) when the video driver cannot. SDL's
  // video subsystem must be initialised.
  static std::unique_ptr<Window> Create(const WindowOptions& options, Logger& log);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  SDL_Window* window() const { return window_; }
  SDL_Renderer* renderer() const { return renderer_; }
  std::string rendererName() const;
  bool software() const { return software_; }

  // The letterboxed logical screen in the renderer's output now.
  Viewport viewport() const;
  // A point in window coordinates (mouse events) on the logical screen.
  Vec2 WindowToLogical(float x, float y) const;
  // The other way: a logical point in window coordinates.
  Vec2 LogicalToWindow(Vec2 logical) const;
  // A point in normalised window coordinates (touch events) on the screen.
  Vec2 TouchToLogical(float nx, float ny) const;

  void ToggleFullscreen();

  // Saves what was drawn since the last present as a PNG (before Present).
  bool SavePng(const std::string& path, Logger& log) const;
  // The same picture as PNG bytes; empty (logged) when it cannot be read.
  std::vector<uint8_t> EncodePng(Logger& log) const;
  void Present() { SDL_RenderPresent(renderer_); }

 private:
  // What was drawn, as an opaque RGBA surface; null when it cannot be read.
  SDL_Surface* ReadSurface() const;
  Window(SDL_Window* window, SDL_Renderer* renderer, bool software)
      : window_(window), renderer_(renderer), software_(software) {}
  SDL_Window* window_;
  SDL_Renderer* renderer_;
  bool software_;
};

}  // namespace zelmora::engine::sdl
