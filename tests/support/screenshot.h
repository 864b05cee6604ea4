#pragma once
// A screenshot read back for tests of the desktop client: its pixels as RGB
// and how many colours it has, and a colour comparison that allows for the
// renderer's rounding. Header-only; the test links SDL2_image.

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

#include "engine/math.h"

namespace zelmora::testing {

class Screenshot {
 public:
  explicit Screenshot(const std::filesystem::path& path) {
    if (SDL_Surface* loaded = IMG_Load(path.c_str())) {
      surface_ = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
      SDL_FreeSurface(loaded);
    }
  }
  ~Screenshot() { SDL_FreeSurface(surface_); }
  Screenshot(const Screenshot&) = delete;
  Screenshot& operator=(const Screenshot&) = delete;

  bool ok() const { return surface_ != nullptr; }
  int width() const { return surface_->w; }
  int height() const { return surface_->h; }
  engine::Color At(engine::Vec2 p) const {
    const int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
    const auto* px = static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch + x * 4;
    return {px[0] / 255.f, px[1] / 255.f, px[2] / 255.f, 1};
  }
  // Colours on a 3-pixel grid: a blank or one-colour picture has few.
  size_t DistinctColours() const {
    std::set<uint32_t> seen;
    for (int y = 0; y < surface_->h; y += 3)
      for (int x = 0; x < surface_->w; x += 3)
        seen.insert(static_cast<const uint32_t*>(surface_->pixels)[y * surface_->pitch / 4 + x]);
    return seen.size();
  }

 private:
  SDL_Surface* surface_ = nullptr;
};

inline ::testing::AssertionResult NearColour(engine::Color got, engine::Color want) {
  const float d =
      std::max({std::abs(got.r - want.r), std::abs(got.g - want.g), std::abs(got.b - want.b)});
  if (d < 0.06f) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << got.r << "," << got.g << "," << got.b
                                       << " want " << want.r << "," << want.g << "," << want.b;
}

}  // namespace zelmora::testing
