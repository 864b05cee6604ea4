#pragma once
// Text through SDL2_ttf with the DejaVu fonts: fonts opened once per pixel
// size and weight, each rendered text kept as a texture in its colour until it
// has not been drawn for a while.

#include <SDL.h>

#include <SDL_ttf.h>
#include <functional>

#include <map>
#include <string>
#include <unordered_map>

#include "engine/ui.h"

namespace zelmora::engine {
class Logger;
}

namespace zelmora::engine::sdl {

struct TextStyle {
  int pixelSize = 28;
  bool bold = false;
  TextAlign align = TextAlign::Center;
  int wrapWidth = 0;        // output pixels; 0: one line per newline, no wrapping
  uint32_t rgb = 0xFFFFFF;  // rendered in this colour (untinted blits are fast)
};

struct TextTexture {
  SDL_Texture* texture = nullptr;
  int width = 0, height = 0;
};

// `text` with a newline where a line would pass `width` pixels, breaking at
// spaces and dropping the space at each break, so a centred line keeps no
// leading space (the wrapped renderer keeps it). A word wider than `width`
// stays on its own line; `width` 0 or less changes nothing.
std::string BreakLines(const std::string& text, int width,
                       const std::function<int(const std::string&)>& measure);

class TextCache {
 public:
  TextCache(SDL_Renderer* renderer, Logger& log);
  ~TextCache();
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;

  // Whether the fonts were found; without them nothing is drawn (logged once).
  bool ok();
  // The rendered text, or null for empty text or when rendering failed.
  const TextTexture* Get(const std::string& text, const TextStyle& style);
  // Width in output pixels of `text` on one line.
  int MeasureWidth(const std::string& text, int pixel_size, bool bold);
  // Height of one line in output pixels.
  int LineHeight(int pixel_size, bool bold);

  // Once a frame: frees texts not drawn in the last few seconds.
  void EndFrame();
  size_t size() const { return texts_.size(); }

  // Told of each texture just before it is destroyed while the cache lives.
  std::function<void(SDL_Texture*)> onDestroy;

 private:
  void Destroy(SDL_Texture* texture);
  TTF_Font* Font(int pixel_size, bool bold);
  struct Entry {
    TextTexture text;
    long lastUsed = 0;
  };

  SDL_Renderer* renderer_;
  Logger& log_;
  std::string regular_path_, bold_path_;
  bool searched_ = false;
  std::map<std::pair<int, bool>, TTF_Font*> fonts_;
  std::unordered_map<std::string, Entry> texts_;
  long frame_ = 0;
};

}  // namespace zelmora::engine::sdl
