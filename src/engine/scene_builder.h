#pragma once
// Small builders for scene data made in code (board layouts, screens): a
// child that shows a shape or picture, and a child that shows a text.

#include <string>

#include "engine/math.h"
#include "engine/scene_object.h"
#include "engine/ui.h"

namespace zelmora::engine {

// A child of `parent` at `position` with an Image of `shape`, tinted `color`.
SceneObject& AddShape(SceneObject& parent, std::string name, Vec2 position, Vec2 size, Color color,
                      Shape shape = Shape::Rectangle);

// A child of `parent` at `position` with a Label of `text`, drawn in `color`.
Label& AddText(SceneObject& parent, std::string name, Vec2 position, Vec2 size, std::string text,
               float fontSize, Color color = {0.17f, 0.17f, 0.21f, 1});

}  // namespace zelmora::engine
