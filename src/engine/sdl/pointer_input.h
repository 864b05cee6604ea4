#pragma once
// Taps, drags, the wheel and typing turned into widget actions. A press goes
// to the widget hit when the pointer goes down and fires when it comes up
// over the same widget; moving the pointer further than a small slop turns the
// press into a drag that scrolls the scroll container beneath. Focused input
// fields take typed text; an open drop-down list sits above the whole scene.
// Every widget callback runs in the device's scope.

#include <functional>
#include <string>

#include "engine/math.h"
#include "engine/ref.h"
#include "engine/ui.h"

namespace zelmora::engine {
class AppContext;
}

namespace zelmora::engine::sdl {

// What the renderer needs to draw widgets in their current state.
struct WidgetState {
  const Component* pressed = nullptr;  // held down and still under the pointer
  const Component* hovered = nullptr;  // under the mouse, not held
  const InputField* focused = nullptr;
  const Dropdown* openDropdown = nullptr;
  int dropdownFirstRow = 0;
};

class PointerInput {
 public:
  explicit PointerInput(AppContext& app);

  // Pointer events in logical pixels.
  void Down(Vec2 point);
  void Move(Vec2 point);
  void Up(Vec2 point);
  // A tap: down and up at the same point.
  void Tap(Vec2 point);
  // Mouse wheel: positive `rows` scrolls the content up (towards its start).
  void Wheel(Vec2 point, float rows);
  // The pointer left the window or the app lost focus: drop the press.
  void Cancel();

  // Typing into the focused field. Text that would pass the character limit
  // is refused whole, so no character is cut in half.
  bool editing() const;
  void TypeText(const std::string& utf8);
  void Backspace();
  // Ends editing: the field loses focus and raises onEndEdit.
  void EndEdit();
  // Tab and Shift+Tab: the focus goes to the next (or previous) input field
  // a tap could reach now, in drawing order, wrapping round; the first (or
  // last) one when none is focused. False when the screen has none.
  bool FocusNext(bool backwards);
  // Closes an open drop-down list without choosing; false when none was open.
  bool CloseDropdown();

  WidgetState state() const;

  // Called with true when a field gains focus and false when it loses it
  // (the client starts and stops the platform's text input).
  std::function<void(bool)> onTextInput;

 private:
  void Activate(Component* widget);
  // The widget the pointer rests on now (held or hovered); a button hears
  // when it becomes or stops being that widget.
  void Point(Component* widget);
  void Focus(InputField* field);
  float ScreenHeight() const;

  AppContext& app_;
  Ref<Component> pressed_;
  Ref<ScrollRect> drag_scroll_;
  Ref<InputField> focused_;
  Ref<Dropdown> open_dropdown_;
  Ref<Component> hovered_;
  Ref<Component> pointed_;
  int dropdown_first_row_ = 0;
  int dropdown_pressed_option_ = -1;
  bool down_ = false;
  bool dragging_ = false;
  bool pressed_inside_ = false;
  Vec2 down_at_, last_at_;
};

}  // namespace zelmora::engine::sdl
