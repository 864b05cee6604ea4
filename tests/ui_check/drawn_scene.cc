/*
 * Flattens the live scene tree into a list in drawing order, then uses that list to check where
 * taps land. DrawnScene climbs to the root and has Walk add each visible object ahead of its
 * children, so a later entry is painted over an earlier one. TopmostAt reads the list backwards
 * for that reason, and TapFaults compares it with the engine's own HitTest at each grid point.
 */
#include "drawn_scene.h"

#include <algorithm>
#include <set>

#include "engine/app_context.h"
#include "engine/scene_object.h"
#include "engine/sdl/hit_test.h"
#include "engine/ui.h"

namespace zelmora::uicheck {

namespace {

using engine::SceneObject;
using engine::sdl::Bounds;
using engine::sdl::Placement;

void Walk(SceneObject& object, const Placement& p, const Bounds& clip,
          std::vector<DrawnObject>& out) {
  // Returning here drops the whole subtree, so children of a hidden or fully faded object get no
  // entry either.
  if (!object.activeInHierarchy() || object.destroying() || p.alpha <= engine::sdl::kInvisibleAlpha)
    return;
  // Kept as an index because the recursive calls grow `out` and may move its elements.
  const size_t index = out.size();
  DrawnObject entry;
  entry.object = &object;
  entry.placement = p;
  entry.clip = clip;
  const auto* image = object.GetComponent<engine::Image>();
  const bool drawsImage = image && image->enabled();
  entry.paints = drawsImage || engine::sdl::WidgetOf(object) || object.blocksInput;
  entry.opaque = drawsImage && !image->picture && image->fillMethod == engine::FillMethod::None &&
                 image->shape != engine::Shape::Circle && p.alpha >= 0.99f;
  entry.covers = entry.opaque || object.blocksInput;
  out.push_back(entry);
  Bounds child_clip = clip;
  engine::Vec2 scroll;
  // The narrower clip applies to the children only, while the container keeps the clip it was
  // given. A disabled ScrollRect still clips but no longer shifts its content.
  if (auto* rect = object.GetComponent<engine::ScrollRect>()) {
    child_clip = engine::sdl::Intersect(clip, engine::sdl::BoundsOf(p));
    if (rect->enabled()) scroll = rect->contentOffset;
  }
  for (size_t i = 0; i < object.childCount(); ++i) {
    SceneObject& child = object.child(i);
    Walk(child, engine::sdl::ChildPlacement(p, child, scroll), child_clip, out);
  }
  // Known only once all descendants are in: an object at index 3 with two leaf children gets 6,
  // and a leaf gets its own index plus one.
  out[index].subtreeEnd = out.size();
}

std::string Describe(const SceneObject& object) {
  return object.path();
}

}  // namespace

std::vector<DrawnObject> DrawnScene(engine::AppContext& app) {
  SceneObject* root = &app.scene();
  while (root->parent()) root = root->parent();
  std::vector<DrawnObject> out;
  Walk(*root, engine::sdl::PlacementOf(*root), Bounds{-1e9f, -1e9f, 1e9f, 1e9f}, out);
  return out;
}

bool Under(const DrawnObject& entry, engine::Vec2 point) {
  return entry.clip.Contains(point) && entry.placement.Contains(point);
}

SceneObject* TopmostAt(const std::vector<DrawnObject>& scene, engine::Vec2 point) {
  for (size_t i = scene.size(); i-- > 0;)
    if (scene[i].paints && Under(scene[i], point)) return scene[i].object;
  return nullptr;
}

std::vector<std::string> TapFaults(engine::AppContext& app, float step) {
  const std::vector<DrawnObject> scene = DrawnScene(app);
  SceneObject* root = &app.scene();
  while (root->parent()) root = root->parent();
  const engine::Vec2 size = app.scene().size;
  // One line per widget and what covers it, at the first point found.
  std::set<std::string> seen;
  std::vector<std::string> faults;
  const auto report = [&](const std::string& what, const std::string& where) {
    if (seen.insert(what).second) faults.push_back(what + where);
  };
  // Sampling starts half a step in, so a step of 16 probes 8, 24, 40 and so on. `step` must be
  // positive or the loops never advance.
  for (float y = step / 2; y < size.y; y += step) {
    for (float x = step / 2; x < size.x; x += step) {
      const engine::Vec2 point{x, y};
      const engine::sdl::Hit hit = engine::sdl::HitTest(*root, point);
      if (hit.kind != engine::sdl::HitKind::Widget) continue;
      const auto at = std::find_if(scene.begin(), scene.end(),
                                   [&](const DrawnObject& d) { return d.object == hit.object; });
      const std::string where = " at " + std::to_string(int(x)) + "," + std::to_string(int(y));
      if (at == scene.end()) {
        report(Describe(*hit.object) + " is not drawn but takes a tap", where);
        continue;
      }
      // Starting at subtreeEnd skips the widget's own parts; its ancestors have lower indices and
      // are skipped too.
      for (size_t i = at->subtreeEnd; i < scene.size(); ++i) {
        if (!scene[i].covers || !Under(scene[i], point)) continue;
        report(Describe(*hit.object) + " takes a tap under " + Describe(*scene[i].object), where);
        break;
      }
    }
  }
  return faults;
}

}  // namespace zelmora::uicheck
