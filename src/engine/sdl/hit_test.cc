/*
 * Finds what lies under a point by walking the object tree depth first, later children before
 * earlier ones and descendants before their ancestor. Both walks carry a placement and a clip
 * rectangle downwards, and a scroll container narrows the clip for its subtree. One walk yields
 * the widget or blocker for a tap, the other the innermost scroll container.
 */
#include "engine/sdl/hit_test.h"

#include "engine/scene_object.h"
#include "engine/sdl/placement.h"
#include "engine/ui.h"

namespace zelmora::engine::sdl {

namespace {

constexpr Bounds kEverywhere{-1e9f, -1e9f, 1e9f, 1e9f};

Vec2 ScrollOf(const SceneObject& object) {
  auto* rect = object.GetComponent<ScrollRect>();
  return rect && rect->enabled() ? rect->contentOffset : Vec2{};
}

Hit Search(SceneObject& object, const Placement& placement, const Bounds& clip, Vec2 point) {
  if (!object.activeInHierarchy() || object.destroying()) return {};
  // What the renderer leaves out (faded away) takes no taps either.
  if (placement.alpha <= kInvisibleAlpha) return {};
  // Uses the clip from above, not the narrowed one for children. The children are searched even
  // when this is false, because they may stick out of their parent.
  const bool inside = clip.Contains(point) && placement.Contains(point);
  Bounds child_clip = clip;
  if (object.GetComponent<ScrollRect>()) child_clip = Intersect(clip, BoundsOf(placement));
  if (child_clip.Contains(point)) {
    const Vec2 scroll = ScrollOf(object);
    // Testing i before the decrement lets the unsigned counter stop at 0 without wrapping.
    for (size_t i = object.childCount(); i-- > 0;) {
      SceneObject& child = object.child(i);
      const Hit hit = Search(child, ChildPlacement(placement, child, scroll), child_clip, point);
      if (hit.kind != HitKind::None) return hit;
    }
  }
  if (!inside) return {};
  bool usable = false;
  // Looked up before blocksInput, so a usable widget on a blocking object still gets the tap.
  if (Component* widget = WidgetOf(object, &usable)) {
    if (usable) return {HitKind::Widget, &object, widget};
    return {HitKind::Blocked, &object, nullptr};
  }
  if (object.blocksInput) return {HitKind::Blocked, &object, nullptr};
  return {};
}

ScrollRect* SearchScroll(SceneObject& object, const Placement& placement, const Bounds& clip,
                         Vec2 point) {
  if (!object.activeInHierarchy() || object.destroying()) return nullptr;
  auto* rect = object.GetComponent<ScrollRect>();
  Bounds child_clip = rect ? Intersect(clip, BoundsOf(placement)) : clip;
  if (child_clip.Contains(point)) {
    const Vec2 scroll = ScrollOf(object);
    for (size_t i = object.childCount(); i-- > 0;) {
      SceneObject& child = object.child(i);
      if (auto* found =
              SearchScroll(child, ChildPlacement(placement, child, scroll), child_clip, point))
        return found;
    }
  }
  // Reached when no nested container claimed the point, so the inner of two wins.
  if (rect && rect->isActiveAndEnabled() && clip.Contains(point) && placement.Contains(point))
    return rect;
  return nullptr;
}

template <class T>
Component* Usable(const SceneObject& object, bool* usable) {
  auto* widget = object.GetComponent<T>();
  if (!widget) return nullptr;
  // Written when a widget is found; otherwise the caller's value stays, which is why Search starts
  // from false.
  if (usable) *usable = widget->interactable && widget->isActiveAndEnabled();
  return widget;
}

}  // namespace

Component* WidgetOf(const SceneObject& object, bool* usable) {
  if (auto* c = Usable<Button>(object, usable)) return c;
  if (auto* c = Usable<Toggle>(object, usable)) return c;
  if (auto* c = Usable<InputField>(object, usable)) return c;
  if (auto* c = Usable<Dropdown>(object, usable)) return c;
  return nullptr;
}

Hit HitTest(SceneObject& root, Vec2 point) {
  return Search(root, PlacementOf(root), kEverywhere, point);
}

ScrollRect* ScrollRectAt(SceneObject& root, Vec2 point) {
  return SearchScroll(root, PlacementOf(root), kEverywhere, point);
}

}  // namespace zelmora::engine::sdl
