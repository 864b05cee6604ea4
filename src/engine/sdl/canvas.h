#pragma once
// Drawing primitives on the SDL renderer in logical coordinates: meshes in an
// object's frame, shapes, pictures and text. The viewport maps the logical
// 720x1280 screen into the window (letterboxed, at the output's own pixel
// density); shapes and text are rasterised at output resolution, so they stay
// sharp on large and high-DPI windows.

#include <SDL.h>

#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/sdl/mesh.h"
#include "engine/sdl/placement.h"
#include "engine/sdl/retained_frame.h"
#include "engine/sdl/text_cache.h"
#include "engine/sdl/texture_cache.h"

namespace zelmora::engine::sdl {

// Logical screen to output pixels: uniform scale plus the letterbox offset.
struct Viewport {
  float scale = 1;
  Vec2 offset;
  Vec2 logicalSize{720, 1280};
  Vec2 ToOutput(Vec2 p) const { return {p.x * scale + offset.x, p.y * scale + offset.y}; }
  Vec2 ToLogical(Vec2 p) const { return {(p.x - offset.x) / scale, (p.y - offset.y) / scale}; }
};

// The largest viewport of `logical` size's aspect that fits the output,
// centred (bars on the sides or top and bottom).
Viewport FitViewport(int output_width, int output_height, Vec2 logical);

// Text drawn inside a rect of an object's frame.
struct TextRun {
  std::string text;
  float fontSize = 28;  // logical pixels
  bool bold = false;
  TextAlign align = TextAlign::Center;
  bool wrap = true;
  bool ellipsize = false;  // unwrapped text too wide ends in "…"
};

class Canvas {
 public:
  Canvas(SDL_Renderer* renderer, TextureCache& textures, TextCache& texts);

  // Starts a frame: paints the letterbox bars and, unless the scene is known
  // to cover the whole screen with opaque paint, the screen's background.
  void Begin(const Viewport& viewport, Color background, bool covered = false);
  // Ends the frame: what was drawn since Begin reaches the output.
  void End();
  // The picture kept between frames (see retained_frame.h).
  RetainedFrame& frame() { return frame_; }
  const RetainedFrame& frame() const { return frame_; }
  // The output's size in pixels at the last Begin.
  Vec2 outputSize() const { return {static_cast<float>(output_.w), static_cast<float>(output_.h)}; }
  const Viewport& viewport() const { return viewport_; }

  // Limits drawing to `clip` (logical) intersected with the screen.
  void SetClip(const Bounds& clip);
  const Bounds& clip() const { return clip_; }

  // A mesh in the frame of `placement`, textured (or plain when null) and
  // tinted by `color` (alpha included).
  void FillMesh(const Mesh& mesh, const Placement& placement, SDL_Texture* texture, Color color);

  // The object's whole rect as `shape` (corners of `radius` local units for
  // rounded rects), cut to the fill.
  void FillShape(const Placement& placement, Shape shape, float radius, Color color,
                 FillMethod fill = FillMethod::None, float amount = 1);
  // A shape inside the rect [min, max] of the object's frame.
  void FillShapeAt(const Placement& placement, Vec2 min, Vec2 max, Shape shape, float radius,
                   Color color);

  // A texture stretched over the rect [min, max] of the object's frame, cut
  // to the fill of that rect.
  void DrawTexture(SDL_Texture* texture, const Placement& placement, Vec2 min, Vec2 max,
                   Color color, FillMethod fill = FillMethod::None, float amount = 1);

  // Text inside the rect [min, max] of the object's frame, vertically
  // centred; wrapped at the rect's width when `run.wrap`. Returns the drawn
  // width in local units (0 when nothing was drawn).
  float DrawText(const TextRun& run, const Placement& placement, Vec2 min, Vec2 max, Color color);
  // `text`, or as much of it as fits in `width` pixels at `px` followed by
  // "…".
  std::string Ellipsized(const std::string& text, int px, bool bold, float width);
  // Width of one line of text in local units of `placement`.
  float MeasureText(const std::string& text, float font_size, bool bold,
                    const Placement& placement);

  // Output pixels per local unit of `placement` (its larger axis).
  float PixelsPerUnit(const Placement& placement) const;

  int drawCalls() const { return draw_calls_; }
  int triangles() const { return triangles_; }

 private:
  int RasterSize(float font_size, const Placement& placement) const;
  SDL_Rect OutputRect(const Placement& placement, Vec2 min, Vec2 max) const;
  // A rect filled with `color`; `span` is the width that picks the fill.
  void Fill(const SDL_Rect& rect, Color color, int span);
  // Records `c` (its bounds from its target) unless it is clipped away.
  void Record(DrawCommand c);
  void Copy(SDL_Texture* texture, const SDL_Rect* source, const SDL_Rect& target, Color color);
  void FillAlignedShape(const Placement& placement, Vec2 min, Vec2 max, Shape shape, float radius,
                        Color color);

  SDL_Renderer* renderer_;
  TextureCache& textures_;
  TextCache& texts_;
  Viewport viewport_;
  Bounds screen_, clip_;
  SDL_Rect output_{}, output_clip_{};
  DrawList list_;
  RetainedFrame frame_;
  Mesh scratch_;
  int draw_calls_ = 0, triangles_ = 0;
};

}  // namespace zelmora::engine::sdl
