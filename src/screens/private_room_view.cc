/*
 * Builds the object tree of the private room screen and wires it to two controllers on the root
 * object: one for the tabs and the code, one for the game set-up. References are filled in while
 * the pieces are created, and button presses come back as calls on the tab controller. The View
 * component is added last, once both controllers and their references are in place.
 */
#include "screens/private_room_view.h"

#include "engine/views.h"
#include "screens/match_making_view.h"
#include "screens/screen_style.h"
#include "screens/ui_manager.h"
#include "screens/view_helpers.h"

namespace zelmora {

namespace {

using engine::SceneObject;
using screens::Bind;
using Controller = PrivateRoomCodeViewController;

constexpr uint32_t kTabSelected = style::kOrange;
constexpr uint32_t kTabNormal = 0x3A4C72;

// At 310 wide and centred on -165 and 165, the tabs span -320 to -10 and 10 to 320, which leaves
// 20 between them. The returned image is what the controller repaints to mark the selected tab.
engine::Image& Tab(SceneObject& root, const std::string& name, float x, const std::string& text) {
  // A clear gap under the top bar and above the first card.
  SceneObject& tab = style::AddObject(root, name, {x, -464}, {310, 72});
  auto& image = tab.AddComponent<engine::Image>();
  image.shape = engine::Shape::RoundedRectangle;
  image.cornerRadius = 36;
  style::AddText(tab, "Text", {}, tab.size, text, style::kButtonSize, style::kWhite, true);
  return image;
}

void JoinContent(SceneObject& content, Controller& controller) {
  SceneObject& card = style::AddCard(content, "JoinCard", {0, -130}, {640, 560});
  style::AddText(card, "Heading", {0, -220}, {560, 60}, "Join a friend's room", style::kHeadingSize,
                 style::kInk, true);
  style::AddText(card, "Help", {0, -140}, {560, 90},
                 "Type the room code your friend shared with you.", style::kBodySize,
                 style::kMuted);
  SceneObject& field = style::AddObject(card, "InputRoomCode", {0, -20}, {520, 104});
  auto& input = field.AddComponent<engine::InputField>();
  input.placeholder = "Room code";
  controller.inputFieldRoomCode = &input;
  // The listener keeps a Ref and tests it on every edit, so it does nothing once the Ref is empty.
  engine::Ref<Controller> self(&controller);
  input.onValueChanged.AddListener([self](const std::string&) {
    if (self) self->onValueChanged();
  });
  engine::Label& hint =
      style::AddText(card, "CodeHint", {0, 70}, {560, 44}, "A room code has 8 digits",
                     style::kSmallSize, style::kCoral, true);
  // The controller shows and hides the hint as a whole, so it gets the object and not the label.
  controller.confirmationText = &hint.sceneObject();
  engine::Button& join = style::AddPillButton(card, "BtnJoinRoom", {0, 180}, {360, 100},
                                              "Join Room", style::kGreen, 38);
  controller.btnJoinRoom = &join;
  Bind(join, controller, [](Controller& c) { c.JoinByRoomID(); });
}

}  // namespace

Controller& BuildPrivateRoomView(SceneObject& parent) {
  SceneObject& root = style::AddScreen(parent, "viewPrivateRoom");
  auto& setup = root.AddComponent<MatchMakingViewController>();
  auto& controller = root.AddComponent<Controller>();
  // Create and Join both start the game through this reference; left empty, BtnCreateRoomPressed
  // and JoinByRoomID would skip the start without a word.
  controller.matchMakingView = &setup;
  // The tabs are 310 x 72.
  controller.imgSelected = style::SolidPicture("TabSelected", kTabSelected, 124, 34);
  controller.imgNormal = style::SolidPicture("TabNormal", kTabNormal, 124, 34);

  SceneObject& bar = style::AddTopBar(root, "Private Room", true);
  controller.tabBtnCreate = &Tab(root, "TabCreate", -165, "Create");
  controller.tabBtnJoin = &Tab(root, "TabJoin", 165, "Join");
  // The button shares the object with the tab's image. A press passes true for the click sound,
  // whereas OnViewEnable selects the same tab silently with false.
  Bind(controller.tabBtnCreate->sceneObject().AddComponent<engine::Button>(), controller,
       [](Controller& c) { c.EnableTabCreate(true); });
  Bind(controller.tabBtnJoin->sceneObject().AddComponent<engine::Button>(), controller,
       [](Controller& c) { c.EnableTabJoin(true); });

  // Both contents are as large as the root and lie over each other, so SelectTab must show exactly
  // one of them.
  SceneObject& create = style::AddObject(root, "ContentCreate", {0, 0}, root.size);
  BuildGameSetupControls(create, setup, -410);
  SceneObject& dock = style::AddObject(create, "BottomDock", {0, -108}, {720, 160}, {0.5f, 1});
  engine::Button& start =
      style::AddPillButton(dock, "BtnCreateRoom", {}, {420, 104}, "Create Room", style::kGreen, 40);
  Bind(start, controller, [](Controller& c) { c.BtnCreateRoomPressed(); });
  controller.contentCreate = &create;

  SceneObject& join = style::AddObject(root, "ContentJoin", {0, 0}, root.size);
  JoinContent(join, controller);
  controller.contentJoin = &join;

  // Has to follow the two AddComponent calls for the controllers, as the tab controller's header
  // asks. The set-up controller and the back button need the finished view, hence their wiring
  // after it.
  auto& view = root.AddComponent<engine::View>("viewPrivateRoom");
  setup.thisView = &view;
  style::HideOnBack(bar, view);
  UIManager::Instance().viewPrivateRoom = &view;
  return controller;
}

}  // namespace zelmora
