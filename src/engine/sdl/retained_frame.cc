/*
 * Redraws just what differs between two recorded frames. Present makes sure a texture of the
 * output's size exists, asks Changes for disjoint areas, replays into the texture the commands
 * that overlap them, and copies the whole texture to the output. When retaining is off or no such
 * texture can be had, the list is painted straight into the output instead. Present ends by
 * swapping the new list into last_, which the next comparison runs against, and by emptying
 * retired_, which Changes must have read by then.
 */
#include "engine/sdl/retained_frame.h"

#include <algorithm>
#include <cstring>

namespace zelmora::engine::sdl {

namespace {
// Past this share of the output changed, one whole repaint is cheaper than
// many clipped ones.
constexpr double kWholeShare = 0.7;

bool Empty(const SDL_Rect& r) {
  return r.w <= 0 || r.h <= 0;
}

// The comparisons are strict, so rects that share just an edge do not overlap: x 0..10 and x
// 10..20 fail on 10 < 10.
bool Overlap(const SDL_Rect& a, const SDL_Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

bool Inside(const SDL_Rect& inner, const SDL_Rect& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
         inner.y + inner.h <= outer.y + outer.h;
}

SDL_Rect Union(const SDL_Rect& a, const SDL_Rect& b) {
  const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
  return {x0, y0, x1 - x0, y1 - y0};
}

// Sizes are held at 0, so rects that do not meet give an empty rect rather than one of negative
// width or height.
SDL_Rect Intersection(const SDL_Rect& a, const SDL_Rect& b) {
  const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

bool SameRect(const SDL_Rect& a, const SDL_Rect& b) {
  return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

bool SameColor(const SDL_Color& a, const SDL_Color& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

bool SameVertices(const SDL_Vertex* a, const SDL_Vertex* b, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    if (a[i].position.x != b[i].position.x || a[i].position.y != b[i].position.y ||
        a[i].tex_coord.x != b[i].tex_coord.x || a[i].tex_coord.y != b[i].tex_coord.y ||
        !SameColor(a[i].color, b[i].color))
      return false;
  }
  return true;
}

long Area(const std::vector<SDL_Rect>& rects) {
  long area = 0;
  for (const SDL_Rect& r : rects) area += static_cast<long>(r.w) * r.h;
  return area;
}
}  // namespace

// Example: with x spans 0..10 and 20..30 in the set (same rows), adding 5..25 first merges with
// 0..10 into 0..25, and the restarted scan then merges that with 20..30, leaving the single span
// 0..30.
void AddDisjoint(std::vector<SDL_Rect>& rects, SDL_Rect rect) {
  if (Empty(rect)) return;
  for (size_t i = 0; i < rects.size();) {
    if (Overlap(rects[i], rect)) {
      // The union may now reach rects already passed: look at all again.
      rect = Union(rects[i], rect);
      rects.erase(rects.begin() + static_cast<long>(i));
      i = 0;
    } else {
      ++i;
    }
  }
  rects.push_back(rect);
}

RetainedFrame::RetainedFrame(SDL_Renderer* renderer) : renderer_(renderer) {}

RetainedFrame::~RetainedFrame() {
  if (frame_) SDL_DestroyTexture(frame_);
}

// True means frame_ exists at exactly this size. A failure to create it sets unsupported_, which
// stops later attempts for good; a zero-sized output returns false without setting it, so a later
// real size is still tried.
bool RetainedFrame::EnsureTexture(int w, int h) {
  if (unsupported_ || w <= 0 || h <= 0) return false;
  if (frame_ && w == width_ && h == height_) return true;
  if (frame_) SDL_DestroyTexture(frame_);
  frame_ = nullptr;
  // A new texture has no defined content, so Changes must answer with the whole output until a
  // frame has been painted into it.
  valid_ = false;
  if (!SDL_RenderTargetSupported(renderer_)) {
    unsupported_ = true;
    return false;
  }
  // The output's own format: blending into the texture then gives the same
  // pixels as blending into the output, and the copy is a plain one.
  SDL_Window* window = SDL_RenderGetWindow(renderer_);
  const Uint32 format =
      window ? SDL_GetWindowPixelFormat(window) : static_cast<Uint32>(SDL_PIXELFORMAT_RGB888);
  for (Uint32 f : {format, static_cast<Uint32>(SDL_PIXELFORMAT_RGB888)}) {
    frame_ = SDL_CreateTexture(renderer_, f, SDL_TEXTUREACCESS_TARGET, w, h);
    if (frame_) break;
  }
  if (!frame_) {
    unsupported_ = true;
    return false;
  }
  // The copy to the output has to replace its pixels; blending would mix the picture with whatever
  // the output held before.
  SDL_SetTextureBlendMode(frame_, SDL_BLENDMODE_NONE);
  width_ = w;
  height_ = h;
  return true;
}

std::vector<SDL_Rect> RetainedFrame::Changes(const DrawList& list, const SDL_Rect& output) {
  if (!valid_) return {output};
  const auto& now = list.commands;
  const auto& before = last_.commands;
  // The argument order matters: a comes from the new list and b from last_, and their vertex
  // ranges are looked up in those two lists. The vertices are compared by value, so a shift of
  // first alone is no change.
  const auto same = [&](const DrawCommand& a, const DrawCommand& b) {
    if (a.kind != b.kind || a.texture != b.texture || !SameRect(a.clip, b.clip)) return false;
    // An equal pointer proves nothing once the texture was destroyed, as another may have been
    // created at the same address.
    if (a.texture && retired_.count(a.texture)) return false;
    switch (a.kind) {
      case DrawCommand::Kind::Fill:
        return a.blend == b.blend && SameColor(a.color, b.color) && SameRect(a.target, b.target);
      case DrawCommand::Kind::Copy:
        return SameColor(a.color, b.color) && SameRect(a.target, b.target) &&
               a.hasSource == b.hasSource && (!a.hasSource || SameRect(a.source, b.source));
      case DrawCommand::Kind::Geometry:
        return a.count == b.count &&
               SameVertices(&last_.vertices[b.first], &list.vertices[a.first], a.count);
    }
    return false;
  };
  // Matching ends first: an object shown or hidden in the middle shifts
  // every later command.
  const size_t shorter = std::min(now.size(), before.size());
  // Example: before is A B C D and now is A X B C D. head stops at 1 and tail at 3, so X alone is
  // left to repaint. Holding tail to shorter - head keeps a command from being matched from both
  // ends.
  size_t head = 0, tail = 0;
  while (head < shorter && same(now[head], before[head])) ++head;
  while (tail < shorter - head &&
         same(now[now.size() - 1 - tail], before[before.size() - 1 - tail]))
    ++tail;
  std::vector<SDL_Rect> rects;
  const size_t now_end = now.size() - tail, before_end = before.size() - tail;
  if (now_end - head == before_end - head) {
    for (size_t i = head; i < now_end; ++i)
      if (!same(now[i], before[i])) {
        // Both places are needed: the old bounds to bring back what lay beneath the command, the
        // new ones to show it where it is now.
        AddDisjoint(rects, now[i].bounds);
        AddDisjoint(rects, before[i].bounds);
      }
  } else {
    for (size_t i = head; i < now_end; ++i) AddDisjoint(rects, now[i].bounds);
    for (size_t i = head; i < before_end; ++i) AddDisjoint(rects, before[i].bounds);
  }
  // Commands that cannot be repainted in part grow the areas to their whole.
  for (bool grown = true; grown && !rects.empty();) {
    // Growing an area for one command can make it cut into another that this pass has already gone
    // by, so passes repeat until one adds nothing.
    grown = false;
    for (const DrawCommand& c : now) {
      if (!c.wholeOnly) continue;
      const bool touched = std::any_of(rects.begin(), rects.end(),
                                       [&](const SDL_Rect& r) { return Overlap(r, c.bounds); });
      const bool covered = std::any_of(rects.begin(), rects.end(),
                                       [&](const SDL_Rect& r) { return Inside(c.bounds, r); });
      if (touched && !covered) {
        AddDisjoint(rects, c.bounds);
        grown = true;
      }
    }
  }
  // For an output of 1000 by 800 the limit is 560000 pixels. The product starts from a double, so
  // large outputs do not overflow an int.
  if (Area(rects) > kWholeShare * output.w * output.h) return {output};
  return rects;
}

void RetainedFrame::Execute(const DrawList& list, const DrawCommand& c, const SDL_Rect& clip) {
  SDL_RenderSetClipRect(renderer_, &clip);
  switch (c.kind) {
    case DrawCommand::Kind::Fill:
      SDL_SetRenderDrawBlendMode(renderer_, c.blend);
      SDL_SetRenderDrawColor(renderer_, c.color.r, c.color.g, c.color.b, c.color.a);
      SDL_RenderFillRect(renderer_, &c.target);
      break;
    case DrawCommand::Kind::Copy:
      // Colour and alpha mods stay on the texture after a copy, so both are set again here, or a
      // tint from an earlier command would carry over.
      SDL_SetTextureColorMod(c.texture, c.color.r, c.color.g, c.color.b);
      SDL_SetTextureAlphaMod(c.texture, c.color.a);
      SDL_RenderCopy(renderer_, c.texture, c.hasSource ? &c.source : nullptr, &c.target);
      break;
    case DrawCommand::Kind::Geometry:
      SDL_RenderGeometry(renderer_, c.texture, &list.vertices[c.first], static_cast<int>(c.count),
                         nullptr, 0);
      break;
  }
}

// Commands run in list order, as later ones blend over earlier ones. The clip is cut down to the
// area so that kept pixels around it are not blended a second time.
void RetainedFrame::Paint(const DrawList& list, const SDL_Rect& area) {
  for (const DrawCommand& c : list.commands) {
    if (!Overlap(c.bounds, area)) continue;
    Execute(list, c, Intersection(c.clip, area));
  }
}

// After the swap the caller's list holds the previous frame's commands, so it has to be cleared
// before recording into it again.
void RetainedFrame::Present(DrawList& list) {
  int w = 0, h = 0;
  // The default target has to be set before the size is read, because SDL reports the size of the
  // current target.
  SDL_SetRenderTarget(renderer_, nullptr);
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  const SDL_Rect output{0, 0, w, h};
  if (!retaining_ || !EnsureTexture(w, h)) {
    // No texture to keep the picture in: every frame is painted whole.
    Paint(list, output);
    repainted_ = static_cast<long>(w) * h;
  } else {
    const std::vector<SDL_Rect> areas = Changes(list, output);
    repainted_ = Area(areas);
    if (!areas.empty()) {
      SDL_SetRenderTarget(renderer_, frame_);
      for (const SDL_Rect& area : areas) Paint(list, area);
      SDL_SetRenderTarget(renderer_, nullptr);
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_RenderCopy(renderer_, frame_, nullptr, nullptr);
    valid_ = true;
  }
  SDL_RenderSetClipRect(renderer_, nullptr);
  std::swap(last_, list);
  retired_.clear();
}

}  // namespace zelmora::engine::sdl
