#include "online/player_search_view.h"

#include <string>

#include "engine/scene_builder.h"
#include "engine/ui.h"
#include "engine/views.h"
#include "screens/ui_manager.h"

namespace zelmora {

namespace {

using engine::Color;
using engine::SceneObject;
using engine::Shape;

constexpr engine::Vec2 kScreen{720, 1280};
constexpr float kSlotSpacing = PlayerSearchViewController::kSlotSpacing;

// The handler is a pointer to a controller method, so one helper serves both the start and the
// cancel button. The button component sits on the coloured shape, with its label as a child.
engine::Button& AddButton(SceneObject& parent, const std::string& name, engine::Vec2 position,
                          const std::string& text, uint32_t rgb,
                          engine::Ref<PlayerSearchViewController> room,
                          void (PlayerSearchViewController::*action)()) {
  SceneObject& object = engine::AddShape(parent, name, position, {260, 84}, Color::FromRgb(rgb),
                                         Shape::RoundedRectangle);
  engine::AddText(object, "Label", {}, {260, 84}, text, 32, Color{1, 1, 1, 1}).bold = true;
  auto& button = object.AddComponent<engine::Button>();
  // Captures the reference and the method pointer by value, since both must outlive this call.
  // Once the controller is gone, a click does nothing.
  button.onClick.AddListener([room, action] {
    if (room) (room.get()->*action)();
  });
  return button;
}

// Gives each slot a frame with two overlapping children, the searching group and the avatar; the
// controller shows one and hides the other. The slot number is also the index into the
// controller's arrays.
void AddSlots(SceneObject& root, PlayerSearchViewController& room) {
  for (int slot = 0; slot < PlayerSearchViewController::kSlots; ++slot) {
    // Places the slots for three opponents: slot 0 lies one spacing left of centre, slot 1 at the
    // centre, slot 2 one spacing right. LayOutSlots moves them when fewer are shown.
    SceneObject& frame = engine::AddShape(root, "OppoObject" + std::to_string(slot),
                                          {(slot - 1) * kSlotSpacing, 120}, {190, 230},
                                          Color::FromRgb(0x2e3b63), Shape::RoundedRectangle);
    // Holds the placeholder and its label together, so that switching this one object off hides
    // both when an opponent arrives.
    SceneObject& searching = frame.CreateChild("OppoProgressBar");
    searching.size = frame.size;
    // Where the opponent's avatar will be: a faceless head and shoulders
    // that pulse while the room searches (the controller runs the pulse).
    SceneObject& placeholder = engine::AddShape(searching, "Placeholder", {0, -20}, {140, 140},
                                                Color::FromRgb(0x46578c), Shape::Circle);
    engine::AddShape(placeholder, "Head", {0, -22}, {52, 52}, Color::FromRgb(0x6d7fb5),
                     Shape::Circle);
    engine::AddShape(placeholder, "Shoulders", {0, 38}, {96, 56}, Color::FromRgb(0x6d7fb5),
                     Shape::RoundedRectangle);
    room.OppoPlaceholder[slot] = &placeholder;
    room.OppoProgressText[slot] = &engine::AddText(searching, "Label", {0, 80}, {180, 40},
                                                   "Searching...", 24, Color::FromRgb(0xc9d3f2));
    SceneObject& avatar = engine::AddShape(frame, "OppoAvatar", {0, -20}, {140, 140},
                                           Color{1, 1, 1, 1}, Shape::Circle);
    avatar.GetComponent<engine::Image>()->preserveAspect = true;
    // Stays hidden until PlayerJoined has an opponent to show in this slot.
    avatar.SetActive(false);
    room.OppoObject[slot] = &frame;
    room.OppoProgressBar[slot] = &searching;
    room.OppoAvatar[slot] = &avatar;
    room.OppoAvatarImage[slot] = avatar.GetComponent<engine::Image>();
  }
}

}  // namespace

PlayerSearchViewController& BuildPlayerSearchView(SceneObject& parent) {
  SceneObject& root = parent.CreateChild("viewPlayerSearch");
  root.size = kScreen;
  root.blocksInput = true;
  root.color = Color::FromRgb(0x18213d);
  root.AddComponent<engine::Image>();
  // Before the View, which hides the object: the controller registers while
  // the object is still active.
  auto& room = root.AddComponent<PlayerSearchViewController>();
  auto& view = root.AddComponent<engine::View>("viewPlayerSearch");
  // Set here because the View did not exist yet when the controller was added, so a lookup at that
  // moment could not have found it.
  room.thisView = &view;
  engine::Ref<PlayerSearchViewController> self(&room);
  const Color light = Color::FromRgb(0xf4efe4);

  room.lblTitle = &engine::AddText(root, "lblTitle", {0, -560}, {640, 70}, "", 44, light);
  room.lblTitle->bold = true;
  room.lblBetCoin =
      &engine::AddText(root, "lblBetCoin", {0, -480}, {400, 50}, "", 34, Color::FromRgb(0xffd45a));
  SceneObject& avatar = engine::AddShape(root, "playerAvatar", {0, -340}, {170, 170},
                                         Color{1, 1, 1, 1}, Shape::Circle);
  room.playerAvatar = avatar.GetComponent<engine::Image>();
  room.playerAvatar->preserveAspect = true;
  room.lblPlayerName = &engine::AddText(root, "lblPlayerName", {0, -220}, {500, 50}, "", 34, light);
  // One line: the widest names end in "…".
  room.lblPlayerName->wrap = false;
  room.lblPlayerName->ellipsize = true;

  // The three panels are siblings so that each can be switched as a whole: OnViewEnable hides them
  // all and then shows the one for the game type. StartCountdown replaces the timer's first text.
  SceneObject& random = root.CreateChild("objRandomRoom");
  room.lblTimer = &engine::AddText(random, "lblTimer", {0, 300}, {300, 60}, "1:00", 40, light);
  room.objRandomRoom = &random;
  SceneObject& isPrivate = root.CreateChild("objPrivateRoom");
  room.startButtonPrivate = &AddButton(isPrivate, "startButtonPrivate", {0, 420}, "Start", 0x3bab5a,
                                       self, &PlayerSearchViewController::StartGamePrivate);
  room.objPrivateRoom = &isPrivate;
  SceneObject& computer = root.CreateChild("objVSComputer");
  engine::AddText(computer, "Label", {0, 300}, {560, 50}, "Computer players are joining", 30,
                  light);
  room.objVSComputer = &computer;

  // Kept apart from the private panel because ResetView switches it by itself. Inside, the text
  // spans x from -250 to 130 and the share button from 140 to 260, which leaves a gap of 10
  // between them.
  SceneObject& code = engine::AddShape(root, "RoomIDObject", {0, -90}, {560, 90},
                                       Color::FromRgb(0x2e3b63), Shape::RoundedRectangle);
  room.RoomIDObject = &code;
  room.RoomIDText = &engine::AddText(code, "RoomIDText", {-60, 0}, {380, 70}, "", 40, light);
  SceneObject& share = engine::AddShape(code, "btnShareRoomCode", {200, 0}, {120, 64},
                                        Color::FromRgb(0x4a7bd0), Shape::RoundedRectangle);
  engine::AddText(share, "Label", {}, {120, 64}, "Share", 26, Color{1, 1, 1, 1});
  room.btnShareRoomCode = &share.AddComponent<engine::Button>();
  room.btnShareRoomCode->onClick.AddListener([self] {
    if (self) self->BtnShareRoomCodePressed();
  });

  AddSlots(root, room);
  // Hangs on the root instead of a panel, so it can be offered for any game type; ResetView hides
  // it until the controller allows leaving.
  room.CancelButton = &AddButton(root, "CancelButton", {0, 540}, "Cancel", 0xc0463c, self,
                                 &PlayerSearchViewController::cancelMatching);

  // Published last, when the controller's references are all filled in.
  UIManager::Instance().viewPlayerSearch = &view;
  return room;
}

}  // namespace zelmora
