/*
 * Rasterises signed-distance shapes into a square image of premultiplied colours and saves it as a
 * PNG. The fill, stroke and outline calls all end in Draw, which maps each pixel centre back
 * through the top transform, turns the shape's distance into coverage and blends the paint over
 * what is already there, so later calls cover earlier ones. The transform stack and the single
 * clip are shared by all drawing: a caller has to pop what it pushed and clear its clip before the
 * next picture.
 */
#include "canvas.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace artgen {

Color Hex(unsigned rgb, float alpha) {
  return {((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f,
          alpha};
}

// Above 1, the excess is the share of white mixed in: 1.25 goes a quarter of the way, 2 or more
// gives plain white. Alpha is kept either way.
Color Shade(Color c, float factor) {
  if (factor <= 1) return {c.r * factor, c.g * factor, c.b * factor, c.a};
  const float t = std::min(factor - 1, 1.0f);
  return Mix(c, {1, 1, 1, c.a}, t);
}

Color Mix(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

Paint Solid(Color c) {
  return [c](Vec2) { return c; };
}

Paint Radial(Vec2 center, float radius, Color inner, Color outer) {
  return [=](Vec2 p) { return Mix(inner, outer, std::min(Length(p - center) / radius, 1.0f)); };
}

// y0 and y1 must differ, because their difference is the divisor.
Paint Vertical(float y0, float y1, Color top, Color bottom) {
  return [=](Vec2 p) { return Mix(top, bottom, std::clamp((p.y - y0) / (y1 - y0), 0.0f, 1.0f)); };
}

Canvas::Canvas(int pixels, float designSize)
    : pixels_(pixels),
      unitsPerPixel_(designSize / pixels),
      stack_{Transform{}},
      image_(static_cast<size_t>(pixels) * pixels, Color{0, 0, 0, 0}) {}

// The new step acts first and the enclosing transforms act on its result, so its offset is turned
// and scaled by the current top. Under a scale of 2, a move of (10, 0) shifts the drawing by 20
// units.
void Canvas::Push(const Transform& step) {
  const Transform& top = stack_.back();
  Transform t;
  t.cos = top.cos * step.cos - top.sin * step.sin;
  t.sin = top.sin * step.cos + top.cos * step.sin;
  t.scale = top.scale * step.scale;
  const Vec2 o = step.offset;
  t.offset =
      Vec2{top.cos * o.x - top.sin * o.y, top.sin * o.x + top.cos * o.y} * top.scale + top.offset;
  stack_.push_back(t);
}

void Canvas::PushMove(Vec2 offset) {
  Push({1, 0, 1, offset});
}

void Canvas::PushTurn(Vec2 pivot, float radians) {
  const float c = std::cos(radians), s = std::sin(radians);
  // Turning about the pivot: p' = R(p - pivot) + pivot.
  const Vec2 offset = pivot - Vec2{c * pivot.x - s * pivot.y, s * pivot.x + c * pivot.y};
  Push({c, s, 1, offset});
}

void Canvas::PushScale(Vec2 pivot, float factor) {
  Push({1, 0, factor, pivot - pivot * factor});
}

// The identity at the bottom is kept, so stack_.back() stays valid even after a surplus Pop.
void Canvas::Pop() {
  if (stack_.size() > 1) stack_.pop_back();
}

// Stores the transform of this moment, so later pushes and pops do not move the clip. A second
// call replaces the first clip; they do not nest.
void Canvas::SetClip(Shape clip) {
  clip_ = std::move(clip);
  clipTransform_ = stack_.back();
}
void Canvas::ClearClip() {
  clip_ = nullptr;
}

Vec2 Canvas::ToLocal(const Transform& t, Vec2 p) {
  const Vec2 q = (p - t.offset) * (1.0f / t.scale);
  return {t.cos * q.x + t.sin * q.y, -t.sin * q.x + t.cos * q.y};
}

void Canvas::Draw(const Shape& shape, const Paint& paint, float softness) {
  const Transform& t = stack_.back();
  const float edge = std::max(softness, unitsPerPixel_);
  for (int py = 0; py < pixels_; ++py) {
    for (int px = 0; px < pixels_; ++px) {
      const Vec2 p{(px + 0.5f) * unitsPerPixel_, (py + 0.5f) * unitsPerPixel_};
      const Vec2 local = ToLocal(t, p);
      float d = shape(local) * t.scale;
      if (clip_) d = std::max(d, clip_(ToLocal(clipTransform_, p)) * clipTransform_.scale);
      // Coverage is one half on the edge and runs out half of `edge` to either side: with a
      // softness of 6 it is 1 at d = -3 and 0 at d = 3.
      const float coverage = std::clamp(0.5f - d / edge, 0.0f, 1.0f);
      if (coverage <= 0) continue;
      const Color c = paint(local);
      const float a = c.a * coverage;
      Color& dst = image_[static_cast<size_t>(py) * pixels_ + px];
      dst = {c.r * a + dst.r * (1 - a), c.g * a + dst.g * (1 - a), c.b * a + dst.b * (1 - a),
             a + dst.a * (1 - a)};
    }
  }
}

void Canvas::Fill(const Shape& shape, Color color) {
  Draw(shape, Solid(color), 0);
}
void Canvas::Fill(const Shape& shape, const Paint& paint) {
  Draw(shape, paint, 0);
}
void Canvas::FillSoft(const Shape& shape, Color color, float softness) {
  Draw(shape, Solid(color), softness);
}

void Canvas::Stroke(const Shape& shape, float width, Color color) {
  Fill([&shape, width](Vec2 p) { return std::fabs(shape(p)) - width * 0.5f; }, color);
}

void Canvas::Outlined(const Shape& shape, Color fill, Color outline, float width) {
  Outlined(shape, Solid(fill), outline, width);
}

void Canvas::Outlined(const Shape& shape, const Paint& fill, Color outline, float width) {
  Fill(Grow(shape, width * 0.5f), outline);
  Fill(Grow(shape, -width * 0.5f), fill);
}

bool Canvas::WritePng(const std::string& path) const {
  std::vector<uint8_t> bytes(image_.size() * 4);
  auto byte = [](float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
  };
  for (size_t i = 0; i < image_.size(); ++i) {
    const Color& c = image_[i];
    // PNG holds straight alpha, so the premultiplied channels are divided back; empty pixels get 0
    // instead of a division by zero.
    const float inv = c.a > 0 ? 1.0f / c.a : 0.0f;
    bytes[i * 4 + 0] = byte(c.r * inv);
    bytes[i * 4 + 1] = byte(c.g * inv);
    bytes[i * 4 + 2] = byte(c.b * inv);
    bytes[i * 4 + 3] = byte(c.a);
  }
  return stbi_write_png(path.c_str(), pixels_, pixels_, 4, bytes.data(), pixels_ * 4) != 0;
}

}  // namespace artgen
