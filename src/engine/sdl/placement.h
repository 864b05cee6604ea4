#pragma once
// Where a scene object sits on the logical screen, composed through its
// parents the same way SceneObject::WorldPosition does. The renderer carries
// placements down its walk (one step per object instead of a walk up the
// parents), and hit-testing uses the same maths, so what is drawn is what
// is tapped.

#include "engine/math.h"

namespace zelmora::engine {
class SceneObject;
}

namespace zelmora::engine::sdl {

struct Placement {
  Vec2 position;       // the pivot (the rect's centre), logical pixels
  Vec2 scale{1, 1};    // world scale
  float rotation = 0;  // degrees, clockwise on screen
  float alpha = 1;     // world alpha
  Vec2 size;           // the object's own size, in its local units

  // Half the rect's width and height on screen, before rotation.
  Vec2 HalfExtents() const { return {size.x * scale.x * 0.5f, size.y * scale.y * 0.5f}; }
  // Maps a point of the object's frame (origin at the pivot, unscaled local
  // units) to the logical screen.
  Vec2 ToScreen(Vec2 local) const;
  // The inverse of ToScreen; a zero scale maps everything to the pivot.
  Vec2 ToLocal(Vec2 screen) const;
  // Whether a logical screen point lies inside the object's (rotated) rect.
  bool Contains(Vec2 screen) const;
};

// The placement of an object without a parent (the app's world root).
Placement RootPlacement(const SceneObject& root);

// The placement of `child` below a parent placed at `parent`. `scroll` is the
// parent's scroll offset (ScrollRect::contentOffset), zero for other parents:
// scrolled content moves up and left by it.
Placement ChildPlacement(const Placement& parent, const SceneObject& child, Vec2 scroll);

// The placement of any object, composed from its root down; includes the
// scroll offsets of scrolling ancestors.
Placement PlacementOf(const SceneObject& object);

// Axis-aligned bounds of a placement on the logical screen.
struct Bounds {
  float left = 0, top = 0, right = 0, bottom = 0;
  bool Contains(Vec2 p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  bool Empty() const { return right <= left || bottom <= top; }
};
Bounds BoundsOf(const Placement& placement);
Bounds Intersect(const Bounds& a, const Bounds& b);

}  // namespace zelmora::engine::sdl
