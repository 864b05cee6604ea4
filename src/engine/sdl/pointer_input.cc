/*
 * Turns pointer, wheel and key events into widget actions. Down hit-tests the scene and remembers
 * the widget and the scroll container under the point, Move decides between press and drag, and Up
 * repeats the hit test before Activate runs. An open drop-down list takes presses, releases and
 * the wheel ahead of the scene. Typed text goes to the one focused field, which changes through
 * Focus and EndEdit.
 */
#include "engine/sdl/pointer_input.h"

#include <cmath>
#include <vector>

#include "engine/app_context.h"
#include "engine/sdl/hit_test.h"
#include "engine/sdl/placement.h"
#include "engine/sdl/widget_layout.h"

namespace zelmora::engine::sdl {

namespace {
constexpr float kDragSlop = 12;     // logical pixels before a press becomes a drag
constexpr float kWheelPixels = 60;  // logical pixels per wheel row

// Every active input field under `object`, in drawing order.
void CollectFields(SceneObject& object, std::vector<InputField*>& out) {
  // An inactive object hides its whole subtree. Checking activeSelf is enough because the walk
  // starts at the root and stops here.
  if (!object.activeSelf()) return;
  if (auto* field = object.GetComponent<InputField>()) out.push_back(field);
  for (size_t i = 0; i < object.childCount(); ++i) CollectFields(object.child(i), out);
}

// Climbs above the scene to the topmost parent, so objects beside the scene are searched too.
SceneObject& WorldRoot(AppContext& app) {
  SceneObject* root = &app.scene();
  while (root->parent()) root = root->parent();
  return *root;
}

DropdownList ListOf(const Dropdown& dropdown, int first_row, float screen_height) {
  return LayoutDropdownList(PlacementOf(dropdown.sceneObject()),
                            static_cast<int>(dropdown.options.size()), first_row, screen_height);
}
}  // namespace

PointerInput::PointerInput(AppContext& app) : app_(app) {}

float PointerInput::ScreenHeight() const {
  return WorldRoot(app_).size.y;
}

void PointerInput::Down(Vec2 point) {
  AppContext::Scope scope(app_);
  down_ = true;
  dragging_ = false;
  down_at_ = last_at_ = point;
  pressed_ = nullptr;
  drag_scroll_ = nullptr;
  dropdown_pressed_option_ = -1;
  if (Dropdown* open = open_dropdown_.get()) {
    // The open list is above everything; a press elsewhere only closes it.
    const DropdownList list = ListOf(*open, dropdown_first_row_, ScreenHeight());
    dropdown_pressed_option_ = list.OptionAt(point);
    // pressed_ is null by now, so the matching Up finds neither a list nor a widget and the press
    // has no effect on the scene.
    if (dropdown_pressed_option_ < 0) CloseDropdown();
    return;
  }
  const Hit hit = HitTest(WorldRoot(app_), point);
  // hit.widget is null for empty space and blockers, so a press there ends the edit as well.
  if (focused_ && hit.widget != focused_.get()) EndEdit();
  drag_scroll_ = ScrollRectAt(WorldRoot(app_), point);
  if (hit.kind == HitKind::Widget) {
    pressed_ = hit.widget;
    pressed_inside_ = true;
  }
  Point(pressed_.get());
}

void PointerInput::Move(Vec2 point) {
  AppContext::Scope scope(app_);
  if (!down_) {
    const Hit hit = HitTest(WorldRoot(app_), point);
    hovered_ = hit.kind == HitKind::Widget ? hit.widget : nullptr;
    Point(hovered_.get());
    return;
  }
  const Vec2 moved = point - down_at_;
  // Measured from the press point, not the last event, so slow movement adds up: (9, 9) is about
  // 12.7 and passes the slop of 12. Clearing pressed_ keeps the widget from firing on release.
  // Without a scroll container the press stays a press at whatever distance.
  if (!dragging_ && drag_scroll_ && std::hypot(moved.x, moved.y) > kDragSlop) {
    dragging_ = true;
    pressed_ = nullptr;
  }
  // Moving up from y 100 to 95 gives +5, so the content follows the pointer.
  if (dragging_ && drag_scroll_) drag_scroll_->ScrollBy(last_at_ - point);
  if (pressed_) {
    const Hit hit = HitTest(WorldRoot(app_), point);
    // Sliding off the widget and back re-arms the press.
    pressed_inside_ = hit.widget == pressed_.get();
  }
  Point(pressed_ && pressed_inside_ ? pressed_.get() : nullptr);
  last_at_ = point;
}

void PointerInput::Up(Vec2 point) {
  AppContext::Scope scope(app_);
  // A release that arrives after Cancel ends here.
  if (!down_) return;
  down_ = false;
  if (Dropdown* open = open_dropdown_.get()) {
    const DropdownList list = ListOf(*open, dropdown_first_row_, ScreenHeight());
    const int option = list.OptionAt(point);
    // Press and release must agree on the option; the check for >= 0 keeps two misses, both
    // negative, from counting as a match.
    if (option >= 0 && option == dropdown_pressed_option_) {
      CloseDropdown();
      open->SetValue(option);
    }
    return;
  }
  Component* widget = pressed_.get();
  pressed_ = nullptr;
  drag_scroll_ = nullptr;
  Point(nullptr);
  if (!widget || dragging_) return;
  const Hit hit = HitTest(WorldRoot(app_), point);
  if (hit.widget == widget) Activate(widget);
}

void PointerInput::Tap(Vec2 point) {
  Down(point);
  Up(point);
}

void PointerInput::Wheel(Vec2 point, float rows) {
  AppContext::Scope scope(app_);
  if (Dropdown* open = open_dropdown_.get()) {
    // Whole rows here: 0.4 rounds to no movement, whereas a scroll container below is moved by 0.4
    // * 60 = 24 pixels.
    dropdown_first_row_ = ListOf(*open, dropdown_first_row_, ScreenHeight())
                              .Scrolled(-static_cast<int>(std::lround(rows)));
    return;
  }
  if (ScrollRect* rect = ScrollRectAt(WorldRoot(app_), point))
    rect->ScrollBy({0, -rows * kWheelPixels});
}

// Drops the press and the hover; the focused field and an open list stay as they are.
void PointerInput::Cancel() {
  down_ = false;
  dragging_ = false;
  pressed_ = nullptr;
  drag_scroll_ = nullptr;
  hovered_ = nullptr;
  Point(nullptr);
}

void PointerInput::Point(Component* widget) {
  if (widget == pointed_.get()) return;
  // The old button hears false before the new one hears true; the early return above spares a
  // widget repeated calls.
  if (auto* before = dynamic_cast<Button*>(pointed_.get())) before->onPointed.Invoke(false);
  pointed_ = widget;
  if (auto* now = dynamic_cast<Button*>(widget)) now->onPointed.Invoke(true);
}

void PointerInput::Activate(Component* widget) {
  if (auto* button = dynamic_cast<Button*>(widget)) {
    button->Press();
  } else if (auto* toggle = dynamic_cast<Toggle*>(widget)) {
    toggle->Press();
  } else if (auto* field = dynamic_cast<InputField*>(widget)) {
    Focus(field);
  } else if (auto* dropdown = dynamic_cast<Dropdown*>(widget)) {
    dropdown->expanded = true;
    open_dropdown_ = dropdown;
    dropdown_first_row_ =
        FirstRowShowing(dropdown->value(), static_cast<int>(dropdown->options.size()));
  }
}

void PointerInput::Focus(InputField* field) {
  if (focused_.get() == field) return;
  // Ends the old edit first, so its onEndEdit runs and onTextInput reports false before it reports
  // true for the new field.
  EndEdit();
  focused_ = field;
  field->focused = true;
  if (onTextInput) onTextInput(true);
}

bool PointerInput::editing() const {
  InputField* field = focused_.get();
  return field && field->isActiveAndEnabled();
}

void PointerInput::TypeText(const std::string& utf8) {
  AppContext::Scope scope(app_);
  InputField* field = focused_.get();
  if (!field || !field->interactable) return;
  const std::string next = field->text() + utf8;
  // size() counts bytes: with a limit of 5, four ASCII letters plus a two-byte é make 6 and are
  // refused. A limit of 0 or less means none.
  if (field->characterLimit > 0 && static_cast<int>(next.size()) > field->characterLimit) return;
  field->SetText(next);
}

void PointerInput::Backspace() {
  AppContext::Scope scope(app_);
  InputField* field = focused_.get();
  if (!field || field->text().empty()) return;
  std::string text = field->text();
  // Drop continuation bytes, then the lead byte: one whole character.
  while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
  // For é, bytes C3 A9, the loop removed A9 and this removes C3.
  if (!text.empty()) text.pop_back();
  field->SetText(text);
}

void PointerInput::EndEdit() {
  AppContext::Scope scope(app_);
  InputField* field = focused_.get();
  // Cleared before the callbacks, so an EndEdit called from one of them finds no field and
  // returns.
  focused_ = nullptr;
  if (!field) return;
  field->focused = false;
  if (onTextInput) onTextInput(false);
  field->onEndEdit.Invoke(field->text());
}

bool PointerInput::FocusNext(bool backwards) {
  AppContext::Scope scope(app_);
  SceneObject& root = WorldRoot(app_);
  std::vector<InputField*> all;
  CollectFields(root, all);
  // Only fields a tap on their centre reaches: not hidden, covered or locked.
  std::vector<InputField*> reachable;
  for (InputField* field : all) {
    const Hit hit = HitTest(root, PlacementOf(field->sceneObject()).position);
    if (hit.widget == field) reachable.push_back(field);
  }
  if (reachable.empty()) return false;
  const int count = static_cast<int>(reachable.size());
  int at = -1;
  for (int i = 0; i < count; ++i)
    if (reachable[i] == focused_.get()) at = i;
  // Adding count - 1 steps back without going negative: from index 0 of 3, (0 + 2) % 3 = 2. A
  // focused field that is not reachable leaves the index at -1, as if none were focused.
  int next = 0;
  if (at < 0)
    next = backwards ? count - 1 : 0;
  else
    next = (at + (backwards ? count - 1 : 1)) % count;
  Focus(reachable[next]);
  return true;
}

bool PointerInput::CloseDropdown() {
  Dropdown* open = open_dropdown_.get();
  open_dropdown_ = nullptr;
  if (!open) return false;
  open->expanded = false;
  return true;
}

WidgetState PointerInput::state() const {
  // A held pointer suppresses hover, and a press slid off its widget shows neither. An open list
  // whose dropdown has become inactive is left out.
  WidgetState s;
  if (down_ && pressed_inside_) s.pressed = pressed_.get();
  if (!down_) s.hovered = hovered_.get();
  s.focused = focused_.get();
  if (Dropdown* open = open_dropdown_.get(); open && open->isActiveAndEnabled()) {
    s.openDropdown = open;
    s.dropdownFirstRow = dropdown_first_row_;
  }
  return s;
}

}  // namespace zelmora::engine::sdl
