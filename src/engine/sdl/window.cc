/*
 * Opens the window with the best renderer available, converts points between its coordinate
 * systems and reads the drawn frame back as a PNG. Three spaces are in play: window coordinates
 * from events, output pixels, which can be denser on high-DPI displays, and the logical screen.
 * Conversions ask SDL for the current sizes on each call, so a resize needs no bookkeeping.
 * Screenshots have to be taken before Present, while the frame is still in the renderer.
 */
#include "engine/sdl/window.h"

#include <SDL_image.h>

#include <algorithm>
#include <cstring>

#include "engine/image_codec.h"
#include "engine/log.h"

namespace zelmora::engine::sdl {

namespace {
constexpr int kLogicalWidth = 720, kLogicalHeight = 1280;

// The largest 9:16 window up to the logical size that fits the desktop.
void DefaultSize(int& w, int& h) {
  w = kLogicalWidth;
  h = kLogicalHeight;
  // Off-screen drivers have no desktop to fit; their pictures are full size.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && (std::string(driver) == "offscreen" || std::string(driver) == "dummy")) return;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.h <= 0) return;
  // A usable height of 1080 gives a window 1016 high and 571 wide.
  const int fit_h = std::min(kLogicalHeight, usable.h - 64);
  // If the fitted height is 320 or less, the full logical size is kept.
  if (fit_h < h && fit_h > 320) {
    h = fit_h;
    w = h * 9 / 16;
  }
}

// Whether an accelerated renderer is really a CPU rasteriser behind GL (as on
// machines without a GPU); SDL's own software renderer is faster there.
bool RasterisesOnCpu(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name) return false;
  // The prefix also matches SDL's "opengles" and "opengles2" renderers.
  if (std::string(info.name).rfind("opengl", 0) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned);
  // Looked up through SDL, so the program need not link to GL. It needs a current GL context,
  // which creating the renderer has just made.
  auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* name = get_string ? get_string(0x1F01 /* GL_RENDERER */) : nullptr;
  if (!name) return false;
  const std::string gl = reinterpret_cast<const char*>(name);
  // These are the names Mesa's software rasterisers report.
  return gl.find("llvmpipe") != std::string::npos || gl.find("softpipe") != std::string::npos ||
         gl.find("swrast") != std::string::npos;
}

SDL_Window* OpenWindow(const WindowOptions& options, int w, int h) {
  // With high DPI allowed, the output can have more pixels than the window has coordinates, which
  // is why the conversions below scale between the two.
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  // The desktop kind of fullscreen keeps the display's current mode instead of switching
  // resolution.
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_Window* window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, w, h, flags);
  if (window) SDL_SetWindowMinimumSize(window, 180, 320);
  return window;
}
}  // namespace

std::unique_ptr<Window> Window::Create(const WindowOptions& options, Logger& log) {
  int w = options.width, h = options.height;
  // If either dimension is missing, both are replaced: 500x0 opens at the default size, not 500
  // wide.
  if (w <= 0 || h <= 0) DefaultSize(w, h);
  SDL_Window* window = OpenWindow(options, w, h);
  if (!window) {
    log.Error(std::string("Window not created: ") + SDL_GetError());
    return nullptr;
  }
  SDL_Renderer* renderer = nullptr;
  bool software = options.software;
  if (!software) {
    // Vsync is asked for only here; the software renderer below is created without it.
    Uint32 rflags = SDL_RENDERER_ACCELERATED | (options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    renderer = SDL_CreateRenderer(window, -1, rflags);
    if (!renderer) log.Info(std::string("No accelerated renderer: ") + SDL_GetError());
    if (renderer && RasterisesOnCpu(renderer)) {
      log.Info("The GL renderer draws on the CPU; using the software renderer");
      // A window that had a GL context is opened anew for the plain one.
      SDL_DestroyRenderer(renderer);
      SDL_DestroyWindow(window);
      // A null renderer sends control into the software branch below, now with the new window.
      renderer = nullptr;
      window = OpenWindow(options, w, h);
      if (!window) {
        log.Error(std::string("Window not created: ") + SDL_GetError());
        return nullptr;
      }
    }
  }
  if (!renderer) {
    // Also reached as a fallback, so software() tells what is in use, not what was asked for.
    software = true;
    // The software renderer's picture goes straight to the window; otherwise
    // SDL would start a GL stack just to show it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Has to follow the hint, which SDL reads when the software renderer first sets up the
    // window's surface.
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!renderer) {
    log.Error(std::string("Renderer not created: ") + SDL_GetError());
    SDL_DestroyWindow(window);
    return nullptr;
  }
  // The constructor is private, so std::make_unique cannot call it. From here on the Window owns
  // both handles.
  std::unique_ptr<Window> created(new Window(window, renderer, software));
  log.Info("Window " + std::to_string(w) + "x" + std::to_string(h) + ", renderer " +
           created->rendererName());
  return created;
}

Window::~Window() {
  // The renderer draws into the window, so it goes first.
  SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
}

std::string Window::rendererName() const {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer_, &info) != 0 || !info.name) return "unknown";
  return info.name;
}

Viewport Window::viewport() const {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  return FitViewport(w, h, {static_cast<float>(kLogicalWidth), static_cast<float>(kLogicalHeight)});
}

// Scales window coordinates to output pixels, then lets the viewport remove the letterbox. In a
// window 720 wide with an output of 1440, x = 100 becomes output pixel 200.
Vec2 Window::WindowToLogical(float x, float y) const {
  int ww = 0, wh = 0, ow = 0, oh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  SDL_GetRendererOutputSize(renderer_, &ow, &oh);
  // A window without size gets a factor of 1 instead of a division by zero.
  const float sx = ww > 0 ? static_cast<float>(ow) / ww : 1;
  const float sy = wh > 0 ? static_cast<float>(oh) / wh : 1;
  return viewport().ToLogical({x * sx, y * sy});
}

// Runs the steps of WindowToLogical backwards: first to output pixels, then down to window
// coordinates.
Vec2 Window::LogicalToWindow(Vec2 logical) const {
  int ww = 0, wh = 0, ow = 0, oh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  SDL_GetRendererOutputSize(renderer_, &ow, &oh);
  const Vec2 out = viewport().ToOutput(logical);
  return {ow > 0 ? out.x * ww / ow : out.x, oh > 0 ? out.y * wh / oh : out.y};
}

Vec2 Window::TouchToLogical(float nx, float ny) const {
  int ww = 0, wh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  // Normalised coordinates run from 0 to 1 across the window, so 0.5 in a window 720 wide is x =
  // 360.
  return WindowToLogical(nx * ww, ny * wh);
}

void Window::ToggleFullscreen() {
  // The desktop flag contains the plain fullscreen bit, so either kind of fullscreen counts as
  // full.
  const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

// The caller owns the surface and must free it.
SDL_Surface* Window::ReadSurface() const {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  if (!surface) return nullptr;
  // The clip rectangle is not restored, so drawing after a read-back starts unclipped.
  SDL_RenderSetClipRect(renderer_, nullptr);
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, surface->pixels,
                           surface->pitch) != 0) {
    SDL_FreeSurface(surface);
    return nullptr;
  }
  // Read-back alpha is meaningless on some renderers; the picture is opaque.
  for (int y = 0; y < h; ++y) {
    // Steps by pitch, which is in bytes and may be more than w * 4.
    auto* row = static_cast<Uint8*>(surface->pixels) + y * surface->pitch;
    for (int x = 0; x < w; ++x) row[x * 4 + 3] = 255;
  }
  return surface;
}

bool Window::SavePng(const std::string& path, Logger& log) const {
  SDL_Surface* surface = ReadSurface();
  const bool ok = surface && IMG_SavePNG(surface, path.c_str()) == 0;
  if (!ok)
    log.Error("Screenshot not saved to " + path + ": " + SDL_GetError());
  else
    log.Info("Screenshot saved to " + path);
  // SDL_FreeSurface accepts null, so the failed read needs no branch. The error text is read
  // before this call.
  SDL_FreeSurface(surface);
  return ok;
}

std::vector<uint8_t> Window::EncodePng(Logger& log) const {
  SDL_Surface* surface = ReadSurface();
  if (!surface) {
    log.Error(std::string("Screen picture not taken: ") + SDL_GetError());
    return {};
  }
  // The picture wants rows without gaps, so any padding at the end of the surface's rows is
  // dropped.
  std::vector<uint8_t> rgba(static_cast<size_t>(surface->w) * surface->h * 4);
  for (int y = 0; y < surface->h; ++y)
    std::memcpy(rgba.data() + static_cast<size_t>(y) * surface->w * 4,
                static_cast<const Uint8*>(surface->pixels) + y * surface->pitch,
                static_cast<size_t>(surface->w) * 4);
  // Kept in locals because the surface is freed before the size is used.
  const int w = surface->w, h = surface->h;
  SDL_FreeSurface(surface);
  // The qualifier is needed: inside the class, plain EncodePng names this method.
  return engine::EncodePng(MakePicture("screen", w, h, std::move(rgba)));
}

}  // namespace zelmora::engine::sdl
