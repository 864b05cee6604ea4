/*
 * Turns pictures and coloured discs into SDL textures on demand and keeps them for later frames.
 * Get finds or uploads a picture, Circle finds or draws a disc, and both shape their alpha with
 * RoundedRectCoverage and end in TextureFromRgba. EndFrame advances the frame counter that Circle
 * stamps on its entries, and at intervals frees what is stale. The renderer must outlive the
 * cache, because the textures belong to it.
 */
#include "engine/sdl/texture_cache.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "engine/log.h"

namespace zelmora::engine::sdl {

namespace {
// Counted in EndFrame calls, not in time.
constexpr long kCircleKeepFrames = 90;
// The limit is soft: above it only discs unused for long enough go, so the map can stay larger
// while they are all in use.
constexpr size_t kCircleSoftLimit = 256;

// The comparison is case-sensitive, so a name ending in ".PNG" is not treated as a path.
bool IsImagePath(const std::string& name) {
  const auto ext = std::filesystem::path(name).extension().string();
  return ext == ".png" || ext == ".jpg" || ext == ".jpeg";
}

// Expects w * h * 4 tightly packed bytes at `rgba`. The caller owns the texture returned.
SDL_Texture* TextureFromRgba(SDL_Renderer* renderer, const uint8_t* rgba, int w, int h) {
  // ARGB is the software renderer's own order: its blits then need no
  // per-pixel format conversion.
  SDL_Texture* texture =
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
  if (!texture) return nullptr;
  std::vector<uint32_t> argb(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < argb.size(); ++i) {
    const uint8_t* p = rgba + i * 4;
    // Packs bytes R, G, B, A into one integer: 10 20 30 FF (hex) becomes 0xFF102030.
    argb[i] = (uint32_t{p[3]} << 24) | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
  }
  SDL_UpdateTexture(texture, nullptr, argb.data(), w * 4);
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
  return texture;
}

// Reads an image file into RGBA bytes; empty when it cannot be read.
std::vector<uint8_t> LoadImageFile(const std::string& path, int& w, int& h) {
  std::vector<uint8_t> out;
  SDL_Surface* loaded = IMG_Load(path.c_str());
  if (!loaded) return out;
  // RGBA32 means the byte order R, G, B, A on any machine, which is what TextureFromRgba reads.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (!rgba) return out;
  // Written only on success; after a failure the caller keeps its own size and gets an empty
  // vector.
  w = rgba->w;
  h = rgba->h;
  out.resize(static_cast<size_t>(w) * h * 4);
  // Surface rows may be padded to `pitch` bytes, so they are copied one at a time into a buffer
  // without gaps.
  for (int y = 0; y < h; ++y) {
    const auto* row = static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch;
    std::copy(row, row + w * 4, out.begin() + static_cast<long>(y) * w * 4);
  }
  SDL_FreeSurface(rgba);
  return out;
}
}  // namespace

// Works from the signed distance between the pixel centre and the outline, negative inside. For a
// 4x4 rect with radius 2, pixel (0, 0) has px = py = 1.5, a distance of about 0.12 and so a
// coverage of about 0.38.
float RoundedRectCoverage(int x, int y, int width, int height, float radius) {
  const float hx = width * 0.5f, hy = height * 0.5f;
  // A radius beyond half the shorter side would make the corners overlap.
  const float r = std::clamp(radius, 0.f, std::min(hx, hy));
  const float px = std::abs(x + 0.5f - hx) - (hx - r);
  const float py = std::abs(y + 0.5f - hy) - (hy - r);
  const float outside = std::hypot(std::max(px, 0.f), std::max(py, 0.f));
  const float inside = std::min(std::max(px, py), 0.f);
  const float distance = outside + inside - r;
  // Coverage falls from 1 to 0 across the one pixel centred on the outline.
  return std::clamp(0.5f - distance, 0.f, 1.f);
}

TextureCache::TextureCache(SDL_Renderer* renderer, Logger& log) : renderer_(renderer), log_(log) {}

// Goes around Destroy, so onDestroy is not called here.
TextureCache::~TextureCache() {
  for (auto& [key, entry] : pictures_)
    if (entry.texture) SDL_DestroyTexture(entry.texture);
  for (auto& [key, entry] : circles_) SDL_DestroyTexture(entry.texture);
}

void TextureCache::Destroy(SDL_Texture* texture) {
  if (onDestroy) onDestroy(texture);
  SDL_DestroyTexture(texture);
}

SDL_Texture* TextureCache::Circle(int diameter, uint32_t rgb) {
  diameter = std::max(1, diameter);
  rgb &= 0xFFFFFF;
  // The colour fills the low 24 bits and the diameter sits above them: 10 and 0xFF0000 give
  // 0x0AFF0000. The mask above keeps a top byte in `rgb` from spilling into the diameter.
  const uint64_t key = (static_cast<uint64_t>(diameter) << 24) | rgb;
  auto it = circles_.find(key);
  if (it != circles_.end()) {
    it->second.lastUsed = frame_;
    return it->second.texture;
  }
  std::vector<uint8_t> rgba(static_cast<size_t>(diameter) * diameter * 4, 255);
  for (size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = static_cast<uint8_t>(rgb >> 16);
    rgba[i + 1] = static_cast<uint8_t>(rgb >> 8);
    rgba[i + 2] = static_cast<uint8_t>(rgb);
  }
  for (int y = 0; y < diameter; ++y)
    for (int x = 0; x < diameter; ++x)
      rgba[(static_cast<size_t>(y) * diameter + x) * 4 + 3] = static_cast<uint8_t>(
          std::lround(255 * RoundedRectCoverage(x, y, diameter, diameter, diameter * 0.5f)));
  SDL_Texture* texture = TextureFromRgba(renderer_, rgba.data(), diameter, diameter);
  // Discs are drawn at their exact pixel size, so the linear filter set by TextureFromRgba is not
  // needed.
  if (texture) SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
  circles_[key] = {texture, frame_};
  return texture;
}

SDL_Texture* TextureCache::Upload(const PictureData& data, Shape mask, int radius) {
  int w = data.width, h = data.height;
  std::vector<uint8_t> pixels;
  const std::vector<uint8_t>* source = &data.rgba;
  if (data.rgba.empty() && IsImagePath(data.name)) {
    pixels = LoadImageFile(data.name, w, h);
    source = &pixels;
  }
  // Also catches an image file that failed to load, since its buffer is empty.
  if (w <= 0 || h <= 0 || source->size() != static_cast<size_t>(w) * h * 4) return nullptr;
  if (mask != Shape::Rectangle) {
    // The picture's own pixels are const and shared, so masking works on a copy; pixels read from
    // a file are already local.
    if (source != &pixels) pixels = *source;
    // A circle mask on a picture that is not square gives a capsule: 100x60 gets a radius of 30.
    const float r = mask == Shape::Circle ? std::min(w, h) * 0.5f : static_cast<float>(radius);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t& a = pixels[(static_cast<size_t>(y) * w + x) * 4 + 3];
        // Scales the alpha already there, so transparent parts of the picture stay transparent.
        a = static_cast<uint8_t>(std::lround(a * RoundedRectCoverage(x, y, w, h, r)));
      }
    source = &pixels;
  }
  return TextureFromRgba(renderer_, source->data(), w, h);
}

SDL_Texture* TextureCache::Get(const Picture& picture, Shape mask, int radius) {
  if (!picture) return nullptr;
  // The radius means nothing without a mask; zeroing it lets such calls share one entry.
  if (mask == Shape::Rectangle) radius = 0;
  const std::string key = std::to_string(reinterpret_cast<uintptr_t>(picture.get())) + ":" +
                          std::to_string(static_cast<int>(mask)) + ":" + std::to_string(radius);
  auto it = pictures_.find(key);
  // A freed picture's address may be reused by a new one; the weak pointer
  // tells them apart.
  if (it != pictures_.end() && it->second.picture.lock() == picture) return it->second.texture;
  if (it != pictures_.end() && it->second.texture) Destroy(it->second.texture);
  SDL_Texture* texture = Upload(*picture, mask, radius);
  if (!texture && reported_.insert(picture.get()).second)
    log_.Warning("Picture " + picture->name + " has no pixels to show");
  // A null texture is stored too, so a picture that failed is not uploaded again while it lives.
  pictures_[key] = {picture, texture};
  return texture;
}

void TextureCache::EndFrame() {
  ++frame_;
  if (frame_ % 30 != 0) return;
  for (auto it = pictures_.begin(); it != pictures_.end();) {
    if (it->second.picture.expired()) {
      if (it->second.texture) Destroy(it->second.texture);
      it = pictures_.erase(it);
    } else {
      ++it;
    }
  }
  if (circles_.size() <= kCircleSoftLimit) return;
  for (auto it = circles_.begin(); it != circles_.end();) {
    // Sweeps come every 30 frames, so a disc last used in frame 10 goes in frame 120 at the
    // earliest.
    if (frame_ - it->second.lastUsed > kCircleKeepFrames) {
      if (it->second.texture) Destroy(it->second.texture);
      it = circles_.erase(it);
    } else {
      ++it;
    }
  }
}

// Counts entries, including those whose texture is null.
size_t TextureCache::textureCount() const {
  return pictures_.size() + circles_.size();
}

}  // namespace zelmora::engine::sdl
