/*
 * Builds a static Ludo screen out of plain scene objects and adds one component that animates it.
 * BuildDemoScene creates the DemoMotion component first, because the board and player builders
 * hand it the ring and the clock it moves on each update. It also creates the status label before
 * the controls and buttons, whose listeners hold a reference to it and write their result there.
 * Positions are offsets from the parent's centre in logical pixels, with y growing downwards.
 */
#include "engine/sdl/demo_scene.h"

#include <cmath>
#include <string>

#include "engine/app_context.h"
#include "engine/scene_object.h"
#include "engine/tweens.h"
#include "engine/ui.h"
#include "engine/views.h"

namespace zelmora::engine::sdl {

namespace {
constexpr float kCell = 40;  // board square, logical pixels
const Color kWhite = Color::FromRgb(0xFFFFFF);
const Color kInk = Color::FromRgb(0x263238);
const Color kSeat[4] = {kDemoRed, kDemoGreen, kDemoYellow, kDemoBlue};
const char* const kSeatName[4] = {"Red", "Green", "Yellow", "Blue"};

// Adds a child that shows one shape. The colour goes on the object while the shape and corner
// radius go on its Image, so code that recolours a box later has to reach the object, as
// DemoMotion does for the clock.
SceneObject& Box(SceneObject& parent, const std::string& name, Vec2 at, Vec2 size, Color color,
                 Shape shape = Shape::Rectangle, float radius = 12) {
  SceneObject& o = parent.CreateChild(name);
  o.position = at;
  o.size = size;
  o.color = color;
  auto& image = o.AddComponent<Image>();
  image.shape = shape;
  image.cornerRadius = radius;
  return o;
}

Label& Text(SceneObject& parent, const std::string& name, Vec2 at, Vec2 size,
            const std::string& text, float font_size, Color color, bool bold = false) {
  SceneObject& o = parent.CreateChild(name);
  o.position = at;
  o.size = size;
  o.color = color;
  auto& label = o.AddComponent<Label>();
  label.text = text;
  label.fontSize = font_size;
  label.bold = bold;
  return label;
}

// Centre of grid square (col, row) relative to the board's centre.
Vec2 CellAt(float col, float row) {
  // Column 7, row 7 is the middle of the 15 x 15 grid and maps to (0, 0). Square (1, 6) gives
  // (-240, -40); fractions are allowed, so 2.5 is the middle of columns 0 to 5.
  return {(col - 7) * kCell, (row - 7) * kCell};
}

// A pawn: a coloured disc in a white rim with a small shine.
SceneObject& Pawn(SceneObject& parent, const std::string& name, Vec2 at, Color color) {
  // The rim is the parent of the other two discs, so they follow it when it moves. A 27 pixel body
  // in a 34 pixel rim leaves 3.5 pixels of white all round.
  SceneObject& rim = Box(parent, name, at, {34, 34}, kWhite, Shape::Circle);
  Box(rim, "Body", {0, 0}, {27, 27}, color, Shape::Circle);
  Box(rim, "Shine", {-4, -5}, {9, 9}, Color{1, 1, 1, 0.55f}, Shape::Circle);
  return rim;
}

// Drives the demo's motion: the active seat's clock runs down and reddens,
// the highlighted pawn's ring pulses.
class DemoMotion : public Component {
 public:
  // Both pointers are set by the builders after the component is added, and Update skips whichever
  // is still null. The objects they point to must outlive this component's updates.
  Image* clock = nullptr;
  SceneObject* ring = nullptr;
  void Awake() override { RequestUpdates(); }
  void Update() override {
    const double t = app().clock().time();
    // The share of a 10 second turn that is left, falling from 1 towards 0 and then starting over:
    // at t = 12.5 the remainder is 2.5 and `left` is 0.75.
    const float left = 1.f - static_cast<float>(std::fmod(t, 10.0) / 10.0);
    if (clock) {
      clock->fillAmount = left;
      const Color green = Color::FromRgb(0x66BB6A), red = Color::FromRgb(0xE53935);
      // `left` is the weight of green, so a full clock is green and an almost empty one red.
      clock->sceneObject().color = LerpValue(red, green, left);
    }
    if (ring) {
      // Swings between 0.88 and 1.12 about once a second (2 pi / 6 is roughly 1.05 s). At its
      // smallest the 46 pixel ring is still about 40 pixels wide, so it stays visible around the
      // 34 pixel pawn.
      const float s = 1.f + 0.12f * static_cast<float>(std::sin(t * 6.0));
      ring->scale = {s, s, 1};
    }
  }
};

void BuildBoard(SceneObject& scene, DemoMotion& motion) {
  SceneObject& board = Box(scene, "Board", {0, -180}, {15 * kCell + 16, 15 * kCell + 16},
                           Color::FromRgb(0xCFD8DC), Shape::RoundedRectangle, 18);
  // Path squares of the cross; the home columns and start squares in colour.
  for (int col = 0; col < 15; ++col) {
    for (int row = 0; row < 15; ++row) {
      // The two arms leave out the middle 3 x 3 block and the four 6 x 6 corners, which the home
      // quarters and the bases fill further down. Of the 225 squares, 72 become cells.
      const bool arm_v = col >= 6 && col <= 8 && (row < 6 || row > 8);
      const bool arm_h = row >= 6 && row <= 8 && (col < 6 || col > 8);
      if (!arm_v && !arm_h) continue;
      Color color = kWhite;
      // Each home column covers five squares and leaves the outermost one white: green takes rows
      // 1 to 5 of column 7, and row 0 stays a plain path square.
      if (col == 7 && row >= 1 && row <= 5) color = kDemoGreen;
      if (row == 7 && col >= 9 && col <= 13) color = kDemoYellow;
      if (col == 7 && row >= 9 && row <= 13) color = kDemoBlue;
      if (row == 7 && col >= 1 && col <= 5) color = kDemoRed;
      // The start squares lie beside the home columns, one per seat; the red one at (1, 6) is
      // where the loose red pawn is placed.
      if (col == 1 && row == 6) color = kDemoRed;
      if (col == 8 && row == 1) color = kDemoGreen;
      if (col == 13 && row == 8) color = kDemoYellow;
      if (col == 6 && row == 13) color = kDemoBlue;
      const std::string name = "Cell_" + std::to_string(col) + "_" + std::to_string(row);
      // Cells are 3 pixels smaller than the grid step, which leaves the board's colour showing as
      // grid lines.
      SceneObject& cell = Box(board, name, CellAt(col, row), {kCell - 3, kCell - 3}, color,
                              Shape::RoundedRectangle, 5);
      const bool star = (col == 2 && row == 8) || (col == 6 && row == 2) ||
                        (col == 12 && row == 6) || (col == 8 && row == 12);
      if (star) Text(cell, "Star", {0, 1}, cell.size, "\u2605", 26, Color::FromRgb(0x90A4AE));
    }
  }
  // Bases in the corners: coloured frame, white yard, four pawn spots.
  const Vec2 corners[4] = {CellAt(2.5f, 2.5f), CellAt(11.5f, 2.5f), CellAt(11.5f, 11.5f),
                           CellAt(2.5f, 11.5f)};
  for (int seat = 0; seat < 4; ++seat) {
    // A base spans six squares less 4 pixels, 236 in all, and its corner centre lies halfway
    // across those six squares.
    SceneObject& base =
        Box(board, std::string("Base_") + kSeatName[seat], corners[seat],
            {6 * kCell - 4, 6 * kCell - 4}, kSeat[seat], Shape::RoundedRectangle, 16);
    Box(base, "Yard", {0, 0}, {4 * kCell, 4 * kCell}, kWhite, Shape::RoundedRectangle, 14);
    for (int i = 0; i < 4; ++i) {
      // Bit 0 of `i` picks left or right and bit 1 picks top or bottom: 0 is (-40, -40), 1 is (40,
      // -40), 2 is (-40, 40) and 3 is (40, 40).
      const Vec2 at{(i % 2 ? 1 : -1) * kCell, (i / 2 ? 1 : -1) * kCell};
      Box(base, "Spot" + std::to_string(i), at, {50, 50}, kSeat[seat] * 0.35f + kWhite * 0.65f,
          Shape::Circle);
      // Skipped only after the spot is made, so the red base shows an empty place for the pawn
      // that stands on the start square.
      if (seat == 0 && i == 0) continue;  // this pawn is out on the board
      Pawn(base, "Pawn" + std::to_string(i), at, kSeat[seat]);
    }
  }
  // The centre: four quarters, each towards its seat's home column.
  for (int seat = 0; seat < 4; ++seat) {
    SceneObject& q = Box(board, std::string("Home_") + kSeatName[seat], {0, 0},
                         {3 * kCell - 6, 3 * kCell - 6}, kSeat[(seat + 1) % 4], Shape::Circle);
    // The four discs share one centre and size, and each shows a quarter of itself. Turning them
    // to -45, 45, 135 and 225 degrees makes the quarters meet without overlapping.
    q.rotation = -45.f + 90.f * seat;
    auto* image = q.GetComponent<Image>();
    image->fillMethod = FillMethod::Radial360;
    image->fillAmount = 0.25f;
  }
  Box(board, "HomeDot", {0, 0}, {36, 36}, kWhite, Shape::Circle);
  // A red pawn out on its start square, highlighted as movable.
  SceneObject& ring =
      Box(board, "Highlight", CellAt(1, 6), {46, 46}, Color::FromRgb(0xFFC107), Shape::Circle);
  Pawn(board, "RedPawn", CellAt(1, 6), kDemoRed);
  // From here on DemoMotion scales the ring; the pawn is its sibling and not its child, so it
  // doesn't pulse along.
  motion.ring = &ring;
}

void BuildPlayers(SceneObject& scene, DemoMotion& motion) {
  SceneObject& row = scene.CreateChild("Players");
  row.position = {0, 195};
  row.size = {680, 120};
  const char* names[4] = {"Asha", "Ravi", "Meera", "Kabir"};
  for (int seat = 0; seat < 4; ++seat) {
    SceneObject& chip = row.CreateChild("Player_" + std::to_string(seat));
    // Centres fall at -255, -85, 85 and 255; chips 150 wide on a step of 170 leave gaps of 20.
    chip.position = {-255.f + 170.f * seat, 0};
    chip.size = {150, 120};
    SceneObject& clock =
        Box(chip, "Clock", {0, -18}, {84, 84}, Color::FromRgb(0x66BB6A), Shape::Circle);
    auto* ring = clock.GetComponent<Image>();
    ring->fillMethod = FillMethod::Radial360;
    // Only seat 0 has the turn: the other rings stay empty, and just this one is passed to
    // DemoMotion.
    ring->fillAmount = seat == 0 ? 1.f : 0.f;
    Box(chip, "Avatar", {0, -18}, {70, 70}, kSeat[seat], Shape::Circle);
    Text(chip, "Initial", {0, -18}, {70, 70}, std::string(1, names[seat][0]), 34, kWhite, true);
    Text(chip, "Name", {0, 42}, {150, 34}, names[seat], 24, kWhite, seat == 0);
    if (seat == 0) motion.clock = ring;
  }
}

void BuildControls(SceneObject& scene, Label& status) {
  // Level bar: a track with a horizontal fill.
  Text(scene, "Level", {-250, 290}, {160, 40}, "Level 3", 26, kWhite, true);
  Box(scene, "XpTrack", {80, 290}, {460, 26}, Color{1, 1, 1, 0.18f}, Shape::RoundedRectangle, 13);
  // Same place and size as the track, so the fill amount alone sets the visible length: 0.62 of
  // 460 is about 285 pixels.
  SceneObject& xp = Box(scene, "XpFill", {80, 290}, {460, 26}, Color::FromRgb(0xFFB300),
                        Shape::RoundedRectangle, 13);
  xp.GetComponent<Image>()->fillMethod = FillMethod::Horizontal;
  xp.GetComponent<Image>()->fillAmount = 0.62f;

  SceneObject& controls = scene.CreateChild("Controls");
  controls.position = {0, 365};
  controls.size = {680, 70};
  Text(controls, "SoundLabel", {-270, 0}, {120, 50}, "Sound", 26, kWhite);
  SceneObject& sound = controls.CreateChild("Sound");
  sound.position = {-165, 0};
  sound.size = {84, 48};
  auto& toggle = sound.AddComponent<Toggle>();
  // Sets the starting state without raising a change; the status label keeps its opening text
  // until the player acts.
  toggle.SetIsOnWithoutNotify(true);
  toggle.onValueChanged.AddListener(
      [&status](bool on) { status.text = on ? "Sound on" : "Sound off"; });
  SceneObject& players = controls.CreateChild("Players");
  players.position = {160, 0};
  players.size = {300, 64};
  auto& dropdown = players.AddComponent<Dropdown>();
  dropdown.options = {"2 players", "3 players", "4 players"};
  // The index counts from 0, so 2 selects "4 players", which matches the four seats drawn.
  dropdown.SetValueWithoutNotify(2);
  // The listener reads the options when it fires, so the list must still hold an entry for each
  // value the drop-down can report.
  dropdown.onValueChanged.AddListener(
      [&status, &dropdown](int value) { status.text = "Chose " + dropdown.options[value]; });

  SceneObject& name = scene.CreateChild("Name");
  name.position = {0, 445};
  name.size = {640, 68};
  auto& field = name.AddComponent<InputField>();
  field.placeholder = "Your name";
  field.characterLimit = 20;
  field.onEndEdit.AddListener([&status](const std::string& text) {
    status.text = text.empty() ? "No name" : "Hello, " + text;
  });
}

void BuildButtons(SceneObject& scene, Label& status) {
  SceneObject& row = scene.CreateChild("Buttons");
  row.position = {0, 530};
  row.size = {680, 90};
  const struct {
    const char* name;
    const char* text;
    uint32_t color;
    bool enabled;
  } buttons[3] = {{"Play", "Play", 0x2E9E44, true},
                  {"Settings", "Settings", 0x1E88E5, true},
                  {"Locked", "Locked", 0x8E24AA, false}};
  for (int i = 0; i < 3; ++i) {
    SceneObject& b = Box(row, buttons[i].name, {-225.f + 225.f * i, 0}, {205, 84},
                         Color::FromRgb(buttons[i].color), Shape::RoundedRectangle, 24);
    auto& button = b.AddComponent<Button>();
    button.interactable = buttons[i].enabled;
    Text(b, "Text", {0, 0}, b.size, buttons[i].text, 32, kWhite, true);
    // A copy for the listener to own, since the `buttons` table is gone once this function
    // returns.
    const std::string text = buttons[i].text;
    button.onClick.AddListener([&status, text] { status.text = text + " pressed"; });
  }
  auto* play = row.Find("Play")->GetComponent<Button>();
  // A second listener on Play, besides the one that writes the status line. The popup is looked up
  // at the time of the click, and nothing opens if there is none.
  play->onClick.AddListener([&scene] {
    Popup* popup = scene.app().views().GetPopup("DemoReady");
    if (!popup) return;
    popup->SetTexts({"Ready?", "Pass the device to the first player and tap Start."});
    popup->SetButtonTexts({"Start", "Later"});
    popup->Show();
  });
}
}  // namespace

void BuildDemoScene(SceneObject& scene) {
  AppContext& app = scene.app();
  // Guards against registering the popup twice when the scene is built again with the same app.
  if (!app.views().HasPopup("DemoReady"))
    app.views().RegisterPopup("DemoReady", [](SceneObject& root, Popup& popup) {
      BuildStandardPopup(root, popup, 2, 2);
    });
  Box(scene, "Background", {0, 0}, scene.size, Color::FromRgb(0x1F2A48));
  Box(scene, "Band", {0, -560}, {720, 160}, Color::FromRgb(0x283A66));
  Text(scene, "Title", {0, -585}, {700, 80}, "Zelmora", 64, kWhite, true);
  Text(scene, "Subtitle", {0, -530}, {700, 40}, "Ludo for two to four players", 26,
       Color::FromRgb(0xB0BEC5));
  auto& motion = scene.AddComponent<DemoMotion>();
  BuildBoard(scene, motion);
  BuildPlayers(scene, motion);
  Label& status =
      Text(scene, "Status", {0, 605}, {680, 40}, "Tap a button", 26, Color::FromRgb(0xB0BEC5));
  BuildControls(scene, status);
  BuildButtons(scene, status);
}

}  // namespace zelmora::engine::sdl
