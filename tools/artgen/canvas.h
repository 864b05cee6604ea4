#pragma once
// A small RGBA raster for the art generator. Drawing happens in design units
// (the picture is `designSize` units wide whatever its pixel size), through a
// stack of moves/turns/scales, and every edge is anti-aliased from the shape's
// signed distance.

#include <functional>
#include <string>
#include <vector>

#include "shapes.h"

namespace artgen {

struct Color {
  float r = 0, g = 0, b = 0, a = 1;
};

// 0xRRGGBB with an optional alpha.
Color Hex(unsigned rgb, float alpha = 1.0f);
// Channels scaled toward black (factor < 1) or white (factor > 1).
Color Shade(Color c, float factor);
Color Mix(Color a, Color b, float t);

// Colour at a design-space point, for gradients.
using Paint = std::function<Color(Vec2)>;
Paint Solid(Color c);
// From `inner` at `center` to `outer` at `radius` and beyond.
Paint Radial(Vec2 center, float radius, Color inner, Color outer);
// From `top` at y = y0 to `bottom` at y = y1.
Paint Vertical(float y0, float y1, Color top, Color bottom);

class Canvas {
 public:
  Canvas(int pixels, float designSize);

  // The transform applies to everything drawn until the matching Pop.
  void PushMove(Vec2 offset);
  void PushTurn(Vec2 pivot, float radians);
  void PushScale(Vec2 pivot, float factor);
  void Pop();

  // Everything drawn afterwards is limited to `clip`, taken in the current transform.
  void SetClip(Shape clip);
  void ClearClip();

  void Fill(const Shape& shape, Color color);
  void Fill(const Shape& shape, const Paint& paint);
  // Fill with a soft edge `softness` design units wide (shadows, glows).
  void FillSoft(const Shape& shape, Color color, float softness);
  // The outline of `shape`, `width` design units wide, centred on its edge.
  void Stroke(const Shape& shape, float width, Color color);
  // A cartoon part: the shape in `fill`, wrapped in an outline of `width`.
  void Outlined(const Shape& shape, Color fill, Color outline, float width);
  void Outlined(const Shape& shape, const Paint& fill, Color outline, float width);

  bool WritePng(const std::string& path) const;

 private:
  struct Transform {
    float cos = 1, sin = 0, scale = 1;
    Vec2 offset;  // design point = scale * rotate(local) + offset
  };
  void Push(const Transform& step);
  // Local point and distance scale of design point `p` under `t`.
  static Vec2 ToLocal(const Transform& t, Vec2 p);
  void Draw(const Shape& shape, const Paint& paint, float softness);

  int pixels_;
  float unitsPerPixel_;
  std::vector<Transform> stack_;
  Shape clip_;
  Transform clipTransform_;
  std::vector<Color> image_;  // premultiplied
};

}  // namespace artgen
