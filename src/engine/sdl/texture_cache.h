#pragma once
// GPU copies of what the renderer draws with: pictures (uploaded once and
// kept by identity while the picture lives) and anti-aliased circle masks
// (white with coverage in alpha) from which circles and rounded corners are
// drawn at their exact pixel size.

#include <SDL.h>

#include <functional>

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "engine/picture.h"
#include "engine/ui.h"

namespace zelmora::engine {
class Logger;
}

namespace zelmora::engine::sdl {

class TextureCache {
 public:
  TextureCache(SDL_Renderer* renderer, Logger& log);
  ~TextureCache();
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  // A disc of `diameter` output pixels (at least 1) in the colour `rgb`
  // (0xRRGGBB) with an anti-aliased rim, for circles and rounded-rect
  // corners. Made in its colour because the software renderer blits
  // untinted textures much faster than tinted ones.
  SDL_Texture* Circle(int diameter, uint32_t rgb = 0xFFFFFF);

  // The texture of `picture`, masked to `mask` (Rectangle: no mask; Circle;
  // RoundedRectangle with corners of `radius` picture pixels). Pictures
  // without pixels whose name is a path to a PNG or JPEG file are loaded from
  // it. Null (logged once per picture) when there is nothing to show.
  SDL_Texture* Get(const Picture& picture, Shape mask = Shape::Rectangle, int radius = 0);

  // Once a frame: frees textures of pictures nobody holds any more and
  // circle masks not used for a while.
  void EndFrame();

  size_t textureCount() const;

  // Told of each texture just before it is destroyed while the cache lives.
  std::function<void(SDL_Texture*)> onDestroy;

 private:
  void Destroy(SDL_Texture* texture);
  struct PictureEntry {
    std::weak_ptr<const PictureData> picture;
    SDL_Texture* texture = nullptr;
  };
  struct CircleEntry {
    SDL_Texture* texture = nullptr;
    long lastUsed = 0;
  };
  SDL_Texture* Upload(const PictureData& data, Shape mask, int radius);

  SDL_Renderer* renderer_;
  Logger& log_;
  long frame_ = 0;
  std::unordered_map<std::string, PictureEntry> pictures_;  // key: identity and mask
  std::unordered_map<uint64_t, CircleEntry> circles_;
  std::unordered_set<const PictureData*> reported_;
};

// Coverage (0..1) of a rounded rect of `width` x `height` pixels with
// corners of `radius` at pixel (x, y), sampled at the pixel's centre.
float RoundedRectCoverage(int x, int y, int width, int height, float radius);

}  // namespace zelmora::engine::sdl
