/*
 * Carries out what the widgets do when pressed, set or scrolled. Presses are refused, with false
 * returned, unless the widget is interactable and active, and setters store the value before
 * raising the event, so listeners read the new one. Text and dropdown setters compare after
 * cutting or clamping, so input that ends at the old value notifies nobody.
 */
#include "engine/ui.h"

#include <algorithm>

#include "engine/scene_object.h"

namespace zelmora::engine {

bool Button::Press() {
  if (!interactable || !isActiveAndEnabled()) return false;
  onClick.Invoke();
  return true;
}

void Toggle::SetIsOn(bool on) {
  if (on == is_on_) return;
  is_on_ = on;
  onValueChanged.Invoke(on);
}

bool Toggle::Press() {
  if (!interactable || !isActiveAndEnabled()) return false;
  SetIsOn(!is_on_);
  return true;
}

void InputField::SetTextWithoutNotify(const std::string& text) {
  text_ = text;
  if (characterLimit > 0 && static_cast<int>(text_.size()) > characterLimit) {
    text_.resize(characterLimit);
  }
}

void InputField::SetText(const std::string& text) {
  const std::string before = text_;
  SetTextWithoutNotify(text);
  if (text_ != before) onValueChanged.Invoke(text_);
}

void Dropdown::SetValueWithoutNotify(int index) {
  if (options.empty()) {
    value_ = 0;
    return;
  }
  value_ = std::clamp(index, 0, static_cast<int>(options.size()) - 1);
}

void Dropdown::SetValue(int index) {
  const int before = value_;
  SetValueWithoutNotify(index);
  if (value_ != before) onValueChanged.Invoke(value_);
}

void ScrollRect::ScrollBy(Vec2 delta) {
  const Vec2 view = sceneObject().size;
  if (vertical) {
    // Content 900 high in a view 600 high scrolls from 0 to 300; content that fits gives 0, which
    // pins the offset there.
    const float max_y = std::max(0.f, contentHeight - view.y);
    contentOffset.y = std::clamp(contentOffset.y + delta.y, 0.f, max_y);
  }
  if (horizontal) {
    const float max_x = std::max(0.f, contentWidth - view.x);
    contentOffset.x = std::clamp(contentOffset.x + delta.x, 0.f, max_x);
  }
}

}  // namespace zelmora::engine
