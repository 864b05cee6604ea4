/*
 * Each builder creates the child, sets its transform and colour, then attaches the component, so
 * the component joins an object already in place.
 */
#include "engine/scene_builder.h"

namespace zelmora::engine {

SceneObject& AddShape(SceneObject& parent, std::string name, Vec2 position, Vec2 size, Color color,
                      Shape shape) {
  SceneObject& object = parent.CreateChild(std::move(name));
  object.position = position;
  object.size = size;
  object.color = color;
  object.AddComponent<Image>().shape = shape;
  return object;
}

Label& AddText(SceneObject& parent, std::string name, Vec2 position, Vec2 size, std::string text,
               float fontSize, Color color) {
  SceneObject& object = parent.CreateChild(std::move(name));
  object.position = position;
  object.size = size;
  object.color = color;
  // Under an active parent AddComponent activates the label before returning, so text and fontSize
  // are set only after that.
  auto& label = object.AddComponent<Label>();
  label.text = std::move(text);
  label.fontSize = fontSize;
  return label;
}

}  // namespace zelmora::engine
