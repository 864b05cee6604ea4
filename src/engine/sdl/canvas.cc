/*
 * Turns drawing requests in logical coordinates into a list of SDL draw commands in output pixels.
 * Begin resets the list, the counters and the clip; the shape, picture and text calls add commands
 * through Record, which drops those outside the clip; End hands the list to the retained frame.
 * Unrotated, unmirrored shapes and pictures drawn in full become rect fills and copies on whole
 * pixels, while rotated ones become triangles built in a shared scratch mesh. The drawing calls
 * read the viewport and clip as they stand, so Begin must come first and SetClip before the draws
 * it is to limit.
 */
#include "engine/sdl/canvas.h"

#include <algorithm>
#include <cmath>

namespace zelmora::engine::sdl {

namespace {
// Clamping comes first, so a channel outside 0 to 1 saturates instead of wrapping in the 8-bit
// cast; 0.5 gives lround(127.5) = 128.
Uint8 Byte(float v) {
  return static_cast<Uint8>(std::lround(std::clamp(v, 0.f, 1.f) * 255));
}

// Whole turns count as unrotated, since 720 leaves a remainder of 0. Mirrored and zero scales are
// refused: OutputRect subtracts mapped corners, and a flipped pair would give a negative size.
bool AxisAligned(const Placement& p) {
  return std::fmod(p.rotation, 360.f) == 0 && p.scale.x > 0 && p.scale.y > 0;
}

// Packs the channels as 0xRRGGBB, so {1, 0.5, 0} gives 0xFF8000. Alpha is left out; callers apply
// it when drawing, through Untinted.
uint32_t Rgb(Color c) {
  return (uint32_t{Byte(c.r)} << 16) | (uint32_t{Byte(c.g)} << 8) | Byte(c.b);
}

// For textures already made in the object's colour: white leaves their pixels as they are, so the
// tint is not applied twice, while alpha still fades them.
Color Untinted(Color c) {
  return {1, 1, 1, c.a};
}

// Texts are rasterised at the object's scale rounded to an eighth, so a
// scale tween reuses a few textures instead of making one per frame.
float QuantizedScale(float s) {
  // A scale of 1.3 gives round(10.4) / 8 = 1.25. The lower limit keeps an object shrunk to nothing
  // from asking for a size of zero.
  return std::max(0.125f, std::round(std::abs(s) * 8) / 8);
}
}  // namespace

// The smaller ratio wins, so both sides fit. A 1080x1280 output for a 720x1280 screen gives
// min(1.5, 1) = 1 and an offset of {180, 0}.
Viewport FitViewport(int output_width, int output_height, Vec2 logical) {
  Viewport v;
  v.logicalSize = logical;
  // An output without area keeps the default scale of 1, because ToLogical divides by it.
  if (output_width <= 0 || output_height <= 0) return v;
  v.scale = std::min(output_width / logical.x, output_height / logical.y);
  v.offset = {(output_width - logical.x * v.scale) * 0.5f,
              (output_height - logical.y * v.scale) * 0.5f};
  return v;
}

Canvas::Canvas(SDL_Renderer* renderer, TextureCache& textures, TextCache& texts)
    : renderer_(renderer), textures_(textures), texts_(texts), frame_(renderer) {}

void Canvas::Begin(const Viewport& viewport, Color background, bool covered) {
  viewport_ = viewport;
  draw_calls_ = triangles_ = 0;
  list_.Clear();
  screen_ = {0, 0, viewport.logicalSize.x, viewport.logicalSize.y};
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(renderer_, &ow, &oh);
  // The clip spans the whole output for now: the bars lie outside the screen, and Record would
  // drop them under the screen's own clip, which is set last.
  output_ = output_clip_ = {0, 0, ow, oh};
  if (!covered) {
    DrawCommand clear;
    clear.color = {Byte(background.r), Byte(background.g), Byte(background.b), 255};
    clear.target = output_clip_;
    Record(clear);
  }
  // The letterbox bars; the screen itself is painted over by the scene.
  const SDL_Rect s = OutputRect(Placement{}, {0, 0}, viewport.logicalSize);
  // Top, bottom, left and right of the screen. A bar without area, such as the top one when the
  // screen fills the height, intersects nothing and is dropped by Record.
  const SDL_Rect bars[4] = {{0, 0, ow, s.y},
                            {0, s.y + s.h, ow, oh - s.y - s.h},
                            {0, s.y, s.x, s.h},
                            {s.x + s.w, s.y, ow - s.x - s.w, s.h}};
  for (const SDL_Rect& bar : bars) {
    DrawCommand fill;
    fill.color = {0, 0, 0, 255};
    fill.target = bar;
    Record(fill);
  }
  SetClip(screen_);
}

void Canvas::End() {
  frame_.Present(list_);
}

// Cutting to the screen first keeps drawing off the bars. Edges are then rounded outwards, so a
// pixel the clip only partly covers is still painted: 10.4 to 20.2 becomes x 10 and width 11.
void Canvas::SetClip(const Bounds& clip) {
  clip_ = Intersect(clip, screen_);
  const Vec2 a = viewport_.ToOutput({clip_.left, clip_.top});
  const Vec2 b = viewport_.ToOutput({clip_.right, clip_.bottom});
  SDL_Rect rect{static_cast<int>(std::floor(a.x)), static_cast<int>(std::floor(a.y)), 0, 0};
  rect.w = std::max(0, static_cast<int>(std::ceil(b.x)) - rect.x);
  rect.h = std::max(0, static_cast<int>(std::ceil(b.y)) - rect.y);
  output_clip_ = rect;
}

// Stamps the command with the clip in force now, so a later SetClip does not change it. Geometry
// arrives with bounds taken from its vertices, other kinds are measured by their target, and both
// leave with bounds cut to the clip.
void Canvas::Record(DrawCommand c) {
  c.clip = output_clip_;
  const SDL_Rect reach = c.kind == DrawCommand::Kind::Geometry ? c.bounds : c.target;
  // Off the screen or clipped away: nothing to draw.
  if (!SDL_IntersectRect(&reach, &c.clip, &c.bounds)) return;
  list_.commands.push_back(c);
}

float Canvas::PixelsPerUnit(const Placement& placement) const {
  return viewport_.scale * std::max(std::abs(placement.scale.x), std::abs(placement.scale.y));
}

// Takes the mesh as a plain triangle list, three vertices each. The vertices go to the end of the
// frame's shared list, and the command refers to them by first index and count.
void Canvas::FillMesh(const Mesh& mesh, const Placement& placement, SDL_Texture* texture,
                      Color color) {
  // An alpha of 0.002 is about half of one 8-bit step, too faint to be worth a command.
  if (mesh.Empty() || color.a <= 0.002f || clip_.Empty()) return;
  const SDL_Color c{Byte(color.r), Byte(color.g), Byte(color.b), Byte(color.a)};
  DrawCommand command;
  command.kind = DrawCommand::Kind::Geometry;
  command.texture = texture;
  command.first = static_cast<uint32_t>(list_.vertices.size());
  command.count = static_cast<uint32_t>(mesh.vertices.size());
  // Triangles come out a little differently when cut, so they are always
  // repainted whole.
  command.wholeOnly = true;
  // The limits start inside out, so the first vertex sets all four; the mesh is known not to be
  // empty here.
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (const MeshVertex& v : mesh.vertices) {
    const Vec2 out = viewport_.ToOutput(placement.ToScreen(v.position));
    list_.vertices.push_back({{out.x, out.y}, c, {v.uv.x, v.uv.y}});
    x0 = std::min(x0, out.x);
    y0 = std::min(y0, out.y);
    x1 = std::max(x1, out.x);
    y1 = std::max(y1, out.y);
  }
  // Rounded outwards with a pixel of margin on each side: x from 10.2 to 19.5 gives left 9 and
  // width 12.
  const int left = static_cast<int>(std::floor(x0)) - 1, top = static_cast<int>(std::floor(y0)) - 1;
  command.bounds = {left, top, static_cast<int>(std::ceil(x1)) + 1 - left,
                    static_cast<int>(std::ceil(y1)) + 1 - top};
  const size_t before = list_.commands.size();
  Record(command);
  // Record shows a dropped command only by leaving the list as long as it was. The vertices just
  // added must then go too, or the list would keep some that no command uses.
  if (list_.commands.size() == before) {
    list_.vertices.resize(command.first);
    return;
  }
  ++draw_calls_;
  triangles_ += static_cast<int>(mesh.vertices.size() / 3);
}

void Canvas::FillShapeAt(const Placement& placement, Vec2 min, Vec2 max, Shape shape, float radius,
                         Color color) {
  if (color.a <= 0.002f || clip_.Empty()) return;
  if (AxisAligned(placement)) {
    FillAlignedShape(placement, min, max, shape, radius, color);
    return;
  }
  scratch_.Clear();
  const float ppu = PixelsPerUnit(placement);
  SDL_Texture* texture = nullptr;
  const Vec2 half{(max.x - min.x) * 0.5f, (max.y - min.y) * 0.5f};
  const Vec2 centre{(max.x + min.x) * 0.5f, (max.y + min.y) * 0.5f};
  if (shape == Shape::Circle) {
    // The circle is asked for at its diameter in output pixels: a half side of 20 at 1.5 pixels
    // per unit gives 60.
    texture = textures_.Circle(static_cast<int>(std::lround(2 * std::max(half.x, half.y) * ppu)));
    AddQuad(scratch_, min, max);
  } else if (shape == Shape::RoundedRectangle &&
             std::lround(std::min({radius, half.x, half.y}) * ppu) >= 1) {
    // Capped at the half sides so corners cannot overlap: a 100x20 rect asked for a radius of 30
    // gets 10. A capped radius that rounds to less than one output pixel fails the test above and
    // ends as a plain quad.
    const float r = std::min({radius, half.x, half.y});
    texture = textures_.Circle(static_cast<int>(std::lround(2 * r * ppu)));
    AddRoundedRect(scratch_, half, r);
    // The rounded rect is built around the origin from its half sides, so it still has to move to
    // the centre of [min, max].
    for (MeshVertex& v : scratch_.vertices) v.position = v.position + centre;
  } else {
    AddQuad(scratch_, min, max);
  }
  FillMesh(scratch_, placement, texture, color);
}

void Canvas::FillShape(const Placement& placement, Shape shape, float radius, Color color,
                       FillMethod fill, float amount) {
  const Vec2 half{placement.size.x * 0.5f, placement.size.y * 0.5f};
  if (fill == FillMethod::None || amount >= 1) {
    FillShapeAt(placement, {-half.x, -half.y}, half, shape, radius, color);
    return;
  }
  if (color.a <= 0.002f || clip_.Empty()) return;
  // A partly filled straight rectangle is just a smaller rectangle, so it can skip the mesh. A
  // radial cut is not a rectangle and cannot.
  if (shape == Shape::Rectangle && AxisAligned(placement) && fill != FillMethod::Radial360) {
    // Horizontal grows from the left and the other fill from the bottom: for a size of 100x40, an
    // amount of 0.25 covers x -50 to -25, or y 10 to 20.
    const float a = std::clamp(amount, 0.f, 1.f);
    if (fill == FillMethod::Horizontal)
      FillAlignedShape(placement, {-half.x, -half.y}, {-half.x + 2 * half.x * a, half.y}, shape, 0,
                       color);
    else
      FillAlignedShape(placement, {-half.x, half.y - 2 * half.y * a}, half, shape, 0, color);
    return;
  }
  // Build the full shape first, then cut it; the cut needs the whole mesh.
  scratch_.Clear();
  const float ppu = PixelsPerUnit(placement);
  SDL_Texture* texture = nullptr;
  if (shape == Shape::Circle) {
    // The size follows the whole shape and not the filled part, so a changing amount keeps asking
    // for the same circle.
    texture = textures_.Circle(static_cast<int>(std::lround(2 * std::max(half.x, half.y) * ppu)));
    AddQuad(scratch_, {-half.x, -half.y}, half);
  } else if (shape == Shape::RoundedRectangle) {
    const float r = std::min({radius, half.x, half.y});
    texture = textures_.Circle(static_cast<int>(std::lround(2 * r * ppu)));
    AddRoundedRect(scratch_, half, r);
  } else {
    AddQuad(scratch_, {-half.x, -half.y}, half);
  }
  FillMesh(ApplyFill(scratch_, fill, amount, half), placement, texture, color);
}

// Rounds both edges and subtracts, rather than rounding the width, so neighbours stay flush: edges
// at 10.4, 20.6 and 30.5 give widths 11 and 10 with no gap. Only meaningful for axis-aligned
// placements, as two corners do not describe a rotated rect.
SDL_Rect Canvas::OutputRect(const Placement& placement, Vec2 min, Vec2 max) const {
  const Vec2 a = viewport_.ToOutput(placement.ToScreen(min));
  const Vec2 b = viewport_.ToOutput(placement.ToScreen(max));
  const int x0 = static_cast<int>(std::lround(a.x)), y0 = static_cast<int>(std::lround(a.y));
  return {x0, y0, static_cast<int>(std::lround(b.x)) - x0, static_cast<int>(std::lround(b.y)) - y0};
}

void Canvas::Fill(const SDL_Rect& rect, Color color, int span) {
  if (rect.w <= 0 || rect.h <= 0) return;
  DrawCommand c;
  c.color = {Byte(color.r), Byte(color.g), Byte(color.b), Byte(color.a)};
  // The software renderer's opaque fill streams past the cache, which is
  // slow for narrow rects; its blending fill is faster there.
  const bool replace = c.color.a == 255 && span >= 128;
  c.blend = replace ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
  c.target = rect;
  Record(c);
  ++draw_calls_;
}

void Canvas::Copy(SDL_Texture* texture, const SDL_Rect* source, const SDL_Rect& target,
                  Color color) {
  if (!texture || target.w <= 0 || target.h <= 0) return;
  DrawCommand c;
  c.kind = DrawCommand::Kind::Copy;
  c.texture = texture;
  c.color = {Byte(color.r), Byte(color.g), Byte(color.b), Byte(color.a)};
  c.target = target;
  int w = 0, h = 0;
  if (source) {
    c.hasSource = true;
    // Copied by value, since the caller's rect may be gone by the time End presents the list.
    c.source = *source;
    w = source->w;
    h = source->h;
  } else {
    SDL_QueryTexture(texture, nullptr, nullptr, &w, &h);
  }
  // A scaled copy samples by its whole target; cut, it could sample apart.
  c.wholeOnly = w != target.w || h != target.h;
  Record(c);
  ++draw_calls_;
}

void Canvas::FillAlignedShape(const Placement& placement, Vec2 min, Vec2 max, Shape shape,
                              float radius, Color color) {
  // Straight rects take the renderers' fast paths (fills and blits) instead
  // of general triangles, which the software renderer draws slowly.
  const SDL_Rect rect = OutputRect(placement, min, max);
  if (rect.w <= 0 || rect.h <= 0) return;
  if (shape == Shape::Circle) {
    Copy(textures_.Circle(std::max(rect.w, rect.h), Rgb(color)), nullptr, rect, Untinted(color));
    return;
  }
  const float ppu = PixelsPerUnit(placement);
  // Capped by whole-pixel halves: a rect 21 pixels high allows at most 10, which leaves one row
  // between the corners.
  const int r =
      shape == Shape::RoundedRectangle
          ? std::min({static_cast<int>(std::lround(radius * ppu)), rect.w / 2, rect.h / 2})
          : 0;
  if (r < 1) {
    Fill(rect, color, rect.w);
    return;
  }
  // Empty rects are skipped: SDL draws a zero-height fill as a line.
  Fill({rect.x + r, rect.y, rect.w - 2 * r, rect.h}, color, rect.w - 2 * r);
  // The middle column above has the full height, and these side strips fit between the corners.
  // The pieces do not overlap, so a translucent colour is never blended twice.
  if (rect.h > 2 * r) {
    Fill({rect.x, rect.y + r, r, rect.h - 2 * r}, color, r);
    Fill({rect.x + rect.w - r, rect.y + r, r, rect.h - 2 * r}, color, r);
  }
  // One circle serves all four corners: each quarter is copied at r by r pixels, without scaling.
  SDL_Texture* circle = textures_.Circle(2 * r, Rgb(color));
  const SDL_Rect corners[4] = {{0, 0, r, r}, {r, 0, r, r}, {0, r, r, r}, {r, r, r, r}};
  const SDL_Rect targets[4] = {{rect.x, rect.y, r, r},
                               {rect.x + rect.w - r, rect.y, r, r},
                               {rect.x, rect.y + rect.h - r, r, r},
                               {rect.x + rect.w - r, rect.y + rect.h - r, r, r}};
  for (int i = 0; i < 4; ++i) Copy(circle, &corners[i], targets[i], Untinted(color));
}

void Canvas::DrawTexture(SDL_Texture* texture, const Placement& placement, Vec2 min, Vec2 max,
                         Color color, FillMethod fill, float amount) {
  if (!texture || color.a <= 0.002f || clip_.Empty()) return;
  if (AxisAligned(placement) && (fill == FillMethod::None || amount >= 1)) {
    Copy(texture, nullptr, OutputRect(placement, min, max), color);
    return;
  }
  // Rotated or mirrored pictures come here even without a fill, so ApplyFill also receives
  // FillMethod::None and full amounts.
  scratch_.Clear();
  AddQuad(scratch_, min, max);
  const Vec2 half{(max.x - min.x) * 0.5f, (max.y - min.y) * 0.5f};
  FillMesh(ApplyFill(scratch_, fill, amount, half), placement, texture, color);
}

// Font size 28 at viewport scale 1.5 and object scale 1.3 gives 28 * 1.5 * 1.25 = 52.5, so 53
// pixels. Never below 1, because callers divide by it.
int Canvas::RasterSize(float font_size, const Placement& placement) const {
  return std::max(1, static_cast<int>(std::lround(font_size * viewport_.scale *
                                                  QuantizedScale(placement.scale.y))));
}

// Measures at the size DrawText would raster, then converts back: 106 pixels at size 53 for font
// size 28 are 56 units.
float Canvas::MeasureText(const std::string& text, float font_size, bool bold,
                          const Placement& placement) {
  const int px = RasterSize(font_size, placement);
  return texts_.MeasureWidth(text, px, bold) * font_size / px;
}

std::string Canvas::Ellipsized(const std::string& text, int px, bool bold, float width) {
  if (texts_.MeasureWidth(text, px, bold) <= width) return text;
  std::string cut = text;
  while (!cut.empty()) {
    // Drop one whole UTF-8 character from the end.
    size_t end = cut.size() - 1;
    while (end > 0 && (static_cast<unsigned char>(cut[end]) & 0xC0) == 0x80) --end;
    // Continuation bytes have 10 as their top bits, so the loop above steps back to the lead byte:
    // for 0xC3 0xA9 both bytes go at once.
    cut.erase(end);
    // When not even one character fits, the text runs empty and the ellipsis is returned alone,
    // whatever its width.
    if (texts_.MeasureWidth(cut + "\u2026", px, bold) <= width) break;
  }
  return cut + "\u2026";
}

float Canvas::DrawText(const TextRun& run, const Placement& placement, Vec2 min, Vec2 max,
                       Color color) {
  if (run.text.empty() || run.fontSize <= 0 || color.a <= 0.002f || clip_.Empty()) return 0;
  const int px = RasterSize(run.fontSize, placement);
  // Converts raster pixels to local units: font size 28 at 56 pixels gives 0.5, so a rect 300
  // units wide wraps at 600 pixels.
  const float units_per_pixel = run.fontSize / px;
  TextStyle style{px, run.bold, run.align, 0, Rgb(color)};
  if (run.wrap) style.wrapWidth = std::max(1, static_cast<int>((max.x - min.x) / units_per_pixel));
  const std::string shown =
      run.ellipsize && !run.wrap
          ? Ellipsized(run.text, px, run.bold, (max.x - min.x) / units_per_pixel)
          : run.text;
  const TextTexture* text = texts_.Get(shown, style);
  if (!text) return 0;
  const float w = text->width * units_per_pixel, h = text->height * units_per_pixel;
  float x = min.x;
  if (run.align == TextAlign::Center) x = (min.x + max.x - w) * 0.5f;
  if (run.align == TextAlign::Right) x = max.x - w;
  const float y = (min.y + max.y - h) * 0.5f;
  // True when both scales are equal and already a multiple of an eighth, such as 1.25 but not 1.3.
  // The texture's pixels then match the output's one to one.
  const bool exact = placement.rotation == 0 && placement.scale.x == placement.scale.y &&
                     QuantizedScale(placement.scale.y) == std::abs(placement.scale.y);
  scratch_.Clear();
  if (exact) {
    // Pixel-aligned at its raster size: crisp glyphs.
    const Vec2 out = viewport_.ToOutput(placement.ToScreen({x, y}));
    const SDL_Rect target{static_cast<int>(std::lround(out.x)),
                          static_cast<int>(std::lround(out.y)), text->width, text->height};
    Copy(text->texture, nullptr, target, Untinted(color));
  } else {
    // The raster size differs from the true scale here, so the quad stretches it: text at scale
    // 1.3 is drawn from a texture made for 1.25.
    AddQuad(scratch_, {x, y}, {x + w, y + h});
    FillMesh(scratch_, placement, text->texture, Untinted(color));
  }
  return w;
}

}  // namespace zelmora::engine::sdl
