/*
 * Composes position, scale, rotation and alpha from parent to child and converts points between an
 * object's frame and the screen. ChildPlacement does one step of the composition, and PlacementOf
 * repeats it from the root down by recursing through the parents. Bounds are upright rectangles
 * around a possibly rotated placement, used for clipping.
 */
#include "engine/sdl/placement.h"

#include <algorithm>
#include <cmath>

#include "engine/scene_object.h"
#include "engine/ui.h"

namespace zelmora::engine::sdl {

namespace {
constexpr float kDegToRad = 3.14159265358979f / 180.f;

Vec2 Rotate(Vec2 v, float degrees) {
  if (degrees == 0) return v;
  const float rad = degrees * kDegToRad;
  const float c = std::cos(rad), s = std::sin(rad);
  // With y growing down this turns clockwise on screen: (1, 0) by 90 degrees becomes (0, 1).
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}
}  // namespace

Vec2 Placement::ToScreen(Vec2 local) const {
  const Vec2 r = Rotate({local.x * scale.x, local.y * scale.y}, rotation);
  return {position.x + r.x, position.y + r.y};
}

Vec2 Placement::ToLocal(Vec2 screen) const {
  // Undoes ToScreen in reverse order: shift, rotation, then scale.
  const Vec2 r = Rotate(screen - position, -rotation);
  return {scale.x != 0 ? r.x / scale.x : 0.f, scale.y != 0 ? r.y / scale.y : 0.f};
}

bool Placement::Contains(Vec2 screen) const {
  // ToLocal collapses an axis of zero scale to 0, which would count as inside wherever the point
  // is.
  if (scale.x == 0 || scale.y == 0) return false;
  const Vec2 local = ToLocal(screen);
  return std::abs(local.x) <= size.x * 0.5f && std::abs(local.y) <= size.y * 0.5f;
}

Placement RootPlacement(const SceneObject& root) {
  Placement p;
  p.position = root.position;
  p.scale = {root.scale.x, root.scale.y};
  p.rotation = root.rotation;
  p.alpha = root.color.a;
  p.size = root.size;
  return p;
}

Placement ChildPlacement(const Placement& parent, const SceneObject& child, Vec2 scroll) {
  // Anchor 0.5 is the parent's centre, 0 and 1 its edges: with a parent 200 wide, anchor 1,
  // position -10 and no scroll, x is 100 - 10 = 90.
  const Vec2 local{(child.anchor.x - 0.5f) * parent.size.x + child.position.x - scroll.x,
                   (child.anchor.y - 0.5f) * parent.size.y + child.position.y - scroll.y};
  Placement p;
  p.position = parent.ToScreen(local);
  p.scale = {parent.scale.x * child.scale.x, parent.scale.y * child.scale.y};
  p.rotation = parent.rotation + child.rotation;
  p.alpha = parent.alpha * child.color.a;
  p.size = child.size;
  return p;
}

Placement PlacementOf(const SceneObject& object) {
  const SceneObject* parent = object.parent();
  if (!parent) return RootPlacement(object);
  Vec2 scroll;
  if (auto* rect = parent->GetComponent<ScrollRect>()) scroll = rect->contentOffset;
  return ChildPlacement(PlacementOf(*parent), object, scroll);
}

Bounds BoundsOf(const Placement& placement) {
  const Vec2 h{placement.size.x * 0.5f, placement.size.y * 0.5f};
  // Starts inside out so that the first corner sets all four sides.
  Bounds b{1e9f, 1e9f, -1e9f, -1e9f};
  for (Vec2 corner : {Vec2{-h.x, -h.y}, Vec2{h.x, -h.y}, Vec2{h.x, h.y}, Vec2{-h.x, h.y}}) {
    const Vec2 s = placement.ToScreen(corner);
    b.left = std::min(b.left, s.x);
    b.top = std::min(b.top, s.y);
    b.right = std::max(b.right, s.x);
    b.bottom = std::max(b.bottom, s.y);
  }
  return b;
}

Bounds Intersect(const Bounds& a, const Bounds& b) {
  // Rects that do not overlap come out with a side reversed or of no length; Contains then rejects
  // each point and Empty is true.
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

}  // namespace zelmora::engine::sdl
