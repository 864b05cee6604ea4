#pragma once
// The frame as a list of draw commands, and the picture it makes kept
// between frames. The canvas records a frame's commands; the retained frame
// compares them with the last frame's, repaints only the pixels whose
// commands changed (every command over them, in order, clipped to them) into
// a texture that keeps the whole picture, and copies that to the output.
// A still screen costs one copy; a small animation its own area. What is
// drawn is the same, pixel for pixel, as drawing every command afresh.
//
// Commands name textures by pointer, so the texture caches tell the frame
// about every texture they destroy: a new texture at a freed one's address
// must not pass for the old one.

#include <SDL.h>

#include <cstdint>
#include <unordered_set>
#include <vector>

namespace zelmora::engine::sdl {

struct DrawCommand {
  enum class Kind : uint8_t { Fill, Copy, Geometry };
  Kind kind = Kind::Fill;
  SDL_BlendMode blend = SDL_BLENDMODE_NONE;  // Fill
  SDL_Color color{255, 255, 255, 255};       // Fill colour; Copy colour and alpha mod
  bool hasSource = false;                    // Copy: part of the texture
  SDL_Texture* texture = nullptr;            // Copy, Geometry (null: plain)
  SDL_Rect source{};                         // Copy
  SDL_Rect target{};                         // Fill, Copy: output pixels
  SDL_Rect clip{};                           // output pixels
  uint32_t first = 0, count = 0;             // Geometry: vertices in the list
  // Pixels the command may change (inside its clip).
  SDL_Rect bounds{};
  // Drawn differently when clipped to part of it (scaled copies, triangles):
  // such a command is always repainted whole.
  bool wholeOnly = false;
};

struct DrawList {
  std::vector<DrawCommand> commands;
  std::vector<SDL_Vertex> vertices;
  void Clear() {
    commands.clear();
    vertices.clear();
  }
};

class RetainedFrame {
 public:
  explicit RetainedFrame(SDL_Renderer* renderer);
  ~RetainedFrame();
  RetainedFrame(const RetainedFrame&) = delete;
  RetainedFrame& operator=(const RetainedFrame&) = delete;

  // Draws `list` (a whole frame over the whole output) into the output and
  // keeps it as the last frame. The output is the renderer's default target.
  void Present(DrawList& list);

  // A texture is about to be destroyed.
  void Forget(SDL_Texture* texture) { retired_.insert(texture); }
  // The kept picture is lost (render targets reset): the next frame is
  // painted whole.
  void Invalidate() { valid_ = false; }
  // Off: every frame is painted whole, straight into the output.
  void SetRetaining(bool on) {
    retaining_ = on;
    valid_ = false;
  }

  // Output pixels repainted by the last Present (all of them when painted
  // whole), for tests and benches.
  long repaintedPixels() const { return repainted_; }
  // Whether the picture is kept between frames.
  bool retaining() const { return retaining_ && frame_ != nullptr; }

 private:
  bool EnsureTexture(int w, int h);
  // Disjoint rects of the output whose pixels differ from the last frame's.
  std::vector<SDL_Rect> Changes(const DrawList& list, const SDL_Rect& output);
  void Execute(const DrawList& list, const DrawCommand& c, const SDL_Rect& clip);
  void Paint(const DrawList& list, const SDL_Rect& area);

  SDL_Renderer* renderer_;
  SDL_Texture* frame_ = nullptr;
  bool unsupported_ = false, retaining_ = true;
  int width_ = 0, height_ = 0;
  bool valid_ = false;
  DrawList last_;
  std::unordered_set<SDL_Texture*> retired_;
  long repainted_ = 0;
};

// Adds `rect` to a set of disjoint rects, merging it with every rect it
// touches (their union's bounding box), so the set stays disjoint.
void AddDisjoint(std::vector<SDL_Rect>& rects, SDL_Rect rect);

}  // namespace zelmora::engine::sdl
