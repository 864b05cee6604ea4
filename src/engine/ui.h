#pragma once
// UI widgets as components. They hold what a screen shows and the events it
// raises; the renderers read them, the input backends and the test harness
// press them.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/picture.h"

namespace zelmora::engine {

// Listeners of one event, called in the order they were added. The list is
// shared copy-on-write, so an invocation holds it without copying every
// listener (a listener may add others or destroy the event's owner: the
// invocation goes on over the list as it was).
template <class... Args>
class Event {
 public:
  using Fn = std::function<void(Args...)>;
  void AddListener(Fn fn) {
    if (!listeners_)
      listeners_ = std::make_shared<std::vector<Fn>>();
    else if (listeners_.use_count() > 1)
      listeners_ = std::make_shared<std::vector<Fn>>(*listeners_);
    listeners_->push_back(std::move(fn));
  }
  void RemoveAllListeners() { listeners_.reset(); }
  void Invoke(Args... args) const {
    const auto snapshot = listeners_;
    if (!snapshot) return;
    for (auto& fn : *snapshot) fn(args...);
  }
  size_t size() const { return listeners_ ? listeners_->size() : 0; }

 private:
  std::shared_ptr<std::vector<Fn>> listeners_;
};

enum class FillMethod { None, Horizontal, Vertical, Radial360 };
enum class Shape { Rectangle, RoundedRectangle, Circle };

// A picture tinted by the object's colour, optionally partly filled.
class Image : public Component {
 public:
  Picture picture;
  Shape shape = Shape::Rectangle;
  float cornerRadius = 12;
  FillMethod fillMethod = FillMethod::None;
  float fillAmount = 1;  // 0..1, for bar and radial fills
  // Keeps the picture's aspect ratio inside the object's size.
  bool preserveAspect = false;
};

enum class TextAlign { Left, Center, Right };

class Label : public Component {
 public:
  std::string text;
  float fontSize = 28;
  bool bold = false;
  TextAlign align = TextAlign::Center;
  bool wrap = true;
  // One line only: text too wide for the box ends in "…" where it is cut
  // (names the player chose, whatever their length).
  bool ellipsize = false;
};

// Raises onClick when pressed while interactable and active.
class Button : public Component {
 public:
  bool interactable = true;
  Event<> onClick;
  // The pointer came to rest on the button (true: a mouse over it or a
  // finger held down on it) or left it (false).
  Event<bool> onPointed;
  // Presses the button as a tap would; ignored when not interactable or not
  // active in the hierarchy. Returns whether the click happened.
  bool Press();
};

class Toggle : public Component {
 public:
  bool interactable = true;
  Event<bool> onValueChanged;
  bool isOn() const { return is_on_; }
  // Sets the value and notifies listeners when it changed.
  void SetIsOn(bool on);
  // Sets the value without notifying anyone (screens syncing to settings).
  void SetIsOnWithoutNotify(bool on) { is_on_ = on; }
  bool Press();

 private:
  bool is_on_ = false;
};

class InputField : public Component {
 public:
  bool interactable = true;
  int characterLimit = 0;  // 0: no limit
  std::string placeholder;
  Event<const std::string&> onValueChanged;
  Event<const std::string&> onEndEdit;
  const std::string& text() const { return text_; }
  // Replaces the text (cut to the character limit) and notifies listeners.
  void SetText(const std::string& text);
  void SetTextWithoutNotify(const std::string& text);
  bool focused = false;

 private:
  std::string text_;
};

class Dropdown : public Component {
 public:
  bool interactable = true;
  std::vector<std::string> options;
  Event<int> onValueChanged;
  int value() const { return value_; }
  void SetValue(int index);
  void SetValueWithoutNotify(int index);
  bool expanded = false;

 private:
  int value_ = 0;
};

// Clips its children to its rectangle and scrolls them.
class ScrollRect : public Component {
 public:
  bool vertical = true;
  bool horizontal = false;
  Vec2 contentOffset;
  float contentHeight = 0;
  float contentWidth = 0;
  void ScrollBy(Vec2 delta);
};

}  // namespace zelmora::engine
