#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/headless/headless_device.h"
#include "engine/sdl/hit_test.h"
#include "engine/sdl/placement.h"
#include "engine/sdl/pointer_input.h"
#include "engine/ui.h"

namespace zelmora::engine::sdl {
namespace {

// A scene of widgets at known places; every press is written to `log`.
class InputTest : public ::testing::Test {
 protected:
  InputTest() : scope_(device_.app()), pointer_(device_.app()) {}

  SceneObject& Add(SceneObject& parent, const std::string& name, Vec2 at, Vec2 size) {
    SceneObject& o = parent.CreateChild(name);
    o.position = at;
    o.size = size;
    o.AddComponent<Image>();
    return o;
  }
  Button& AddButton(SceneObject& parent, const std::string& name, Vec2 at, Vec2 size) {
    auto& button = Add(parent, name, at, size).AddComponent<Button>();
    button.onClick.AddListener([this, name] { log_.push_back(name); });
    return button;
  }
  SceneObject& scene() { return device_.app().scene(); }
  SceneObject& world() { return *scene().parent(); }
  // Logical screen point of a scene-local offset from the centre.
  static Vec2 At(float x, float y) { return {360 + x, 640 + y}; }

  headless::HeadlessDevice device_;
  AppContext::Scope scope_;
  PointerInput pointer_;
  std::vector<std::string> log_;
};

TEST_F(InputTest, TapsReachTheTopmostUsableWidget) {
  // A pawn with a button over it, a disabled button over another pawn, a
  // hidden button, a panel that blocks, and a plain picture over a button.
  AddButton(scene(), "pawn", {-200, 0}, {80, 80});
  AddButton(scene(), "cover", {-200, 0}, {120, 60});
  AddButton(scene(), "pawn2", {0, 0}, {80, 80});
  AddButton(scene(), "locked", {0, 0}, {100, 100}).interactable = false;
  AddButton(scene(), "shown", {200, 0}, {80, 80});
  Button& hidden = AddButton(scene(), "hidden", {200, 0}, {80, 80});
  hidden.sceneObject().SetActive(false);
  AddButton(scene(), "under_panel", {0, 300}, {80, 80});
  Add(scene(), "panel", {0, 300}, {300, 200}).blocksInput = true;
  AddButton(scene(), "under_picture", {0, -300}, {80, 80});
  Add(scene(), "picture", {0, -300}, {300, 200});

  const struct {
    Vec2 point;
    HitKind kind;
    const char* object;
  } cases[] = {
      {At(-200, 0), HitKind::Widget, "cover"},          // the button drawn above the pawn
      {At(-200, 35), HitKind::Widget, "pawn"},          // the pawn's edge the cover leaves free
      {At(0, 0), HitKind::Blocked, "locked"},           // disabled: swallowed, nothing fires
      {At(200, 0), HitKind::Widget, "shown"},           // the hidden one above is skipped
      {At(0, 300), HitKind::Blocked, "panel"},          // blocking panel
      {At(0, -300), HitKind::Widget, "under_picture"},  // pictures let taps through
      {At(300, 500), HitKind::None, nullptr},
  };
  for (const auto& c : cases) {
    const Hit hit = HitTest(world(), c.point);
    EXPECT_EQ(hit.kind, c.kind) << c.point.x << "," << c.point.y;
    EXPECT_EQ(hit.object ? hit.object->name() : "", c.object ? c.object : "");
  }
  for (const auto& c : cases) pointer_.Tap(c.point);
  EXPECT_EQ(log_, (std::vector<std::string>{"cover", "pawn", "shown", "under_picture"}));
}

TEST_F(InputTest, ScrolledContentIsHitWhereItIsDrawnAndClipped) {
  SceneObject& list = Add(scene(), "list", {0, 0}, {300, 200});
  auto& scroll = list.AddComponent<ScrollRect>();
  scroll.contentHeight = 600;
  AddButton(list, "row0", {0, -60}, {280, 60});
  AddButton(list, "row4", {0, 180}, {280, 60});  // below the visible part
  EXPECT_EQ(HitTest(world(), At(0, 180)).kind, HitKind::None);
  scroll.ScrollBy({0, 200});
  pointer_.Tap(At(0, -20));
  pointer_.Tap(At(0, -60));  // row0 scrolled out of the rect
  EXPECT_EQ(log_, (std::vector<std::string>{"row4"}));
}

TEST_F(InputTest, PressFiresOnReleaseOverTheSameWidget) {
  AddButton(scene(), "a", {-100, 0}, {80, 80});
  AddButton(scene(), "b", {100, 0}, {80, 80});
  pointer_.Down(At(-100, 0));
  EXPECT_NE(pointer_.state().pressed, nullptr);
  pointer_.Move(At(100, 0));
  EXPECT_EQ(pointer_.state().pressed, nullptr);  // slid off: drawn released
  pointer_.Up(At(100, 0));
  EXPECT_TRUE(log_.empty());
  // A button disabled while held does not fire.
  pointer_.Down(At(100, 0));
  scene().Find("b")->GetComponent<Button>()->interactable = false;
  pointer_.Up(At(100, 0));
  EXPECT_TRUE(log_.empty());
  pointer_.Tap(At(-100, 0));
  EXPECT_EQ(log_, (std::vector<std::string>{"a"}));
}

TEST_F(InputTest, AButtonHearsThePointerRestOnItAndLeave) {
  std::vector<std::string> heard;
  for (const char* name : {"a", "b"})
    AddButton(scene(), name, {name[0] == 'a' ? -100.f : 100.f, 0}, {80, 80})
        .onPointed.AddListener(
            [&heard, name](bool on) { heard.push_back(std::string(name) + (on ? "+" : "-")); });
  pointer_.Move(At(-100, 0));  // the mouse over a
  pointer_.Move(At(-90, 0));   // still over a: nothing new
  pointer_.Move(At(100, 0));   // over b
  pointer_.Move(At(0, 300));   // over nothing
  EXPECT_EQ(heard, (std::vector<std::string>{"a+", "a-", "b+", "b-"}));
  heard.clear();
  // A finger held on a, slid off and back, then lifted.
  pointer_.Down(At(-100, 0));
  pointer_.Move(At(100, 0));
  pointer_.Move(At(-100, 0));
  pointer_.Up(At(-100, 0));
  EXPECT_EQ(heard, (std::vector<std::string>{"a+", "a-", "a+", "a-"}));
  EXPECT_EQ(log_, (std::vector<std::string>{"a"}));
}

TEST_F(InputTest, DraggingScrollsInsteadOfPressing) {
  SceneObject& list = Add(scene(), "list", {0, 0}, {300, 200});
  auto& scroll = list.AddComponent<ScrollRect>();
  scroll.contentHeight = 600;
  AddButton(list, "row", {0, 0}, {280, 60});
  pointer_.Down(At(0, 0));
  pointer_.Move(At(0, -40));
  pointer_.Up(At(0, -40));
  EXPECT_TRUE(log_.empty());
  EXPECT_FLOAT_EQ(scroll.contentOffset.y, 40);
  pointer_.Wheel(At(0, 0), -1);  // wheel towards the user scrolls down the content
  EXPECT_GT(scroll.contentOffset.y, 40);
}

TEST_F(InputTest, TypingRespectsTheLimitAndWholeCharacters) {
  SceneObject& o = Add(scene(), "name", {0, 0}, {400, 60});
  auto& field = o.AddComponent<InputField>();
  field.characterLimit = 6;
  std::vector<std::string> ended;
  field.onEndEdit.AddListener([&](const std::string& t) { ended.push_back(t); });
  std::vector<bool> text_input;
  pointer_.onTextInput = [&](bool on) { text_input.push_back(on); };

  pointer_.TypeText("x");  // nothing focused
  EXPECT_EQ(field.text(), "");
  pointer_.Tap(At(0, 0));
  EXPECT_TRUE(field.focused);
  pointer_.TypeText("Zo");
  pointer_.TypeText("\xC3\xA9");      // é, two bytes
  pointer_.TypeText("\xE2\x82\xAC");  // €, three bytes: past the limit, refused whole
  EXPECT_EQ(field.text(), "Zo\xC3\xA9");
  pointer_.Backspace();
  EXPECT_EQ(field.text(), "Zo");
  pointer_.Tap(At(300, 300));  // a tap elsewhere ends editing
  EXPECT_FALSE(field.focused);
  EXPECT_EQ(ended, (std::vector<std::string>{"Zo"}));
  EXPECT_EQ(text_input, (std::vector<bool>{true, false}));
}

TEST_F(InputTest, DropdownListSitsAboveEverythingAndChooses) {
  SceneObject& o = Add(scene(), "players", {0, 0}, {300, 60});
  auto& dropdown = o.AddComponent<Dropdown>();
  dropdown.options = {"2", "3", "4"};
  std::vector<int> chosen;
  dropdown.onValueChanged.AddListener([&](int v) { chosen.push_back(v); });
  AddButton(scene(), "below", {0, 100}, {300, 80});  // under the open list

  pointer_.Tap(At(0, 0));
  ASSERT_EQ(pointer_.state().openDropdown, &dropdown);
  EXPECT_TRUE(dropdown.expanded);
  pointer_.Tap(At(0, 30 + 60 * 1.5f));  // second row, over the button
  EXPECT_EQ(chosen, (std::vector<int>{1}));
  EXPECT_FALSE(dropdown.expanded);
  EXPECT_TRUE(log_.empty());
  // A tap outside the open list closes it and presses nothing.
  pointer_.Tap(At(0, 0));
  pointer_.Tap(At(0, -300));
  EXPECT_EQ(pointer_.state().openDropdown, nullptr);
  EXPECT_EQ(chosen.size(), 1u);
}

TEST_F(InputTest, TogglesFlip) {
  auto& toggle = Add(scene(), "sound", {0, 0}, {80, 40}).AddComponent<Toggle>();
  pointer_.Tap(At(0, 0));
  EXPECT_TRUE(toggle.isOn());
  toggle.interactable = false;
  pointer_.Tap(At(0, 0));
  EXPECT_TRUE(toggle.isOn());
}

}  // namespace
}  // namespace zelmora::engine::sdl
