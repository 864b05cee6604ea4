/*
 * Assembles the seats' pieces from simple shapes and attaches the die and clock components that
 * drive them. Each builder creates its objects under the parent it is given, hides the parts that
 * wait for a turn or an event, and returns a reference so the board can add to the result.
 * BuildSeatDie leaves the concrete die component to a callback, so different boards can share one
 * look.
 */
#include "match/seat_pieces.h"

#include <string>
#include <utility>

#include "board/board_art.h"
#include "board/dice_controller.h"
#include "board/dice_roll_animation.h"
#include "engine/contrast.h"
#include "engine/scene_builder.h"
#include "match/update_player_timer.h"

namespace zelmora {

using engine::AddShape;
using engine::AddText;
using engine::Color;
using engine::Ref;
using engine::SceneObject;
using engine::Shape;
using engine::Vec2;

namespace {

const Color kWhite{1, 1, 1, 1};

}  // namespace

BoardMetrics BoardMetricsFor(BoardKind kind) {
  return kind == BoardKind::Classic ? BoardMetrics{46, 40} : BoardMetrics{52, 34};
}

// Layout seats 0 to 3 run bottom left, top left, top right, bottom right. With boardHalf 300 and
// gap 90, seat 1 gets {-240, -370} and seat 3 {240, 410}.
Vec2 SeatPanelPosition(int layoutSeat, float boardHalf, float gap) {
  const bool left = layoutSeat == 0 || layoutSeat == 1;
  const bool top = layoutSeat == 1 || layoutSeat == 2;
  // The clock ring around the avatar stays clear of the screen's edge.
  return {left ? -240.f : 240.f, kBoardCentre.y + (top ? -(boardHalf + gap) : boardHalf + gap)};
}

engine::Button& AddTouchTarget(SceneObject& piece) {
  SceneObject& touch = piece.CreateChild("Touch");
  // Copied once, so the piece needs its final size before this call.
  touch.size = piece.size;
  return touch.AddComponent<engine::Button>();
}

DiceController& BuildSeatDie(SceneObject& root, int seat, Vec2 panel, Color arrowColor, DieTap tap,
                             const std::function<DiceController&(SceneObject&)>& addController) {
  const auto& faces = DiceFacePictures(root.app());
  SceneObject& object = root.CreateChild("Dice" + std::to_string(seat));
  // Towards the middle, a clear gap from the seat's name.
  object.position = {panel.x > 0 ? 72.f : -72.f, panel.y};
  object.size = {84, 84};
  // Stays null for TouchOverlay until the overlay is added further down; one of the two must be
  // set before the click is bound.
  engine::Button* button =
      tap == DieTap::WholeDie ? &object.AddComponent<engine::Button>() : nullptr;
  SceneObject& face = AddShape(object, "Face", {}, {72, 72}, kWhite, Shape::RoundedRectangle);
  // No number until the seat's first roll.
  face.GetComponent<engine::Image>()->picture = DiceIdleFacePicture(root.app());
  SceneObject& anim = AddShape(object, "Anim", {}, {72, 72}, kWhite, Shape::RoundedRectangle);
  anim.GetComponent<engine::Image>()->picture = faces[4];
  anim.AddComponent<DiceRollAnimation>();
  anim.SetActive(false);
  SceneObject& shadow =
      AddShape(object, "Shadow", {}, {76, 76}, Color{0, 0, 0, 0.45f}, Shape::RoundedRectangle);
  // The arrow keeps its seat's hue, lightened until it reads on the backdrop.
  const Color backdrop = Color::FromRgb(kMatchBackdrop);
  // Each step starts from the colour already lightened, so the steps compound: after 0.1 and 0.2,
  // 0.9 x 0.8 = 72% of the original is left. The bound on t ends the loop even if the contrast is
  // never reached.
  for (float t = 0.1f; engine::ContrastRatio(arrowColor, backdrop) < 4.5f && t <= 1; t += 0.1f)
    arrowColor = engine::LerpValue(arrowColor, kWhite, t);
  // Pointing at the die from the side away from the board, so it never lies
  // on the board's edge.
  const bool belowBoard = panel.y > kBoardCentre.y;
  // At 62 from the centre and 36 high, the arrow starts 2 beyond the die's edge at 42.
  engine::Label& arrow = AddText(object, "Arrow", {0, belowBoard ? 62.f : -62.f}, {60, 36},
                                 belowBoard ? "\u25B2" : "\u25BC", 30, arrowColor);
  arrow.bold = true;
  // Added after the face, shadow and arrow so that it lies on top of them.
  if (tap == DieTap::TouchOverlay) button = &AddTouchTarget(object);

  DiceController& die = addController(object);
  die.diceValueSprites = faces;
  die.diceValueObject = &face;
  die.diceAnim = &anim;
  die.arrowObject = &arrow.sceneObject();
  die.notInteractable = &shadow;
  Ref<DiceController> tapped(&die);
  button->onClick.AddListener([tapped] {
    if (tapped) tapped->RollDice();
  });
  // Called once the controller has all its parts.
  die.DisableShot();
  return die;
}

UpdatePlayerTimer& BuildTurnRing(SceneObject& panel, SceneObject& root, float outward) {
  // `outward` gives the side: 1 puts the ring 60 to the right of the panel's centre, -1 to the
  // left.
  SceneObject& ring =
      AddShape(panel, "Timer", {outward * 60, 0}, {104, 104}, kWhite, Shape::Circle);
  auto& ringImage = *ring.GetComponent<engine::Image>();
  ringImage.fillMethod = engine::FillMethod::Radial360;
  auto& clock = ring.AddComponent<UpdatePlayerTimer>();
  clock.timer = &ringImage;
  clock.GUIController = &root;
  ring.SetActive(false);
  return clock;
}

SceneObject& BuildHomeLock(SceneObject& pieces, int seat, Vec2 position, float squareSize) {
  // Scales with the board: a square of 46 gives a lock of 36.8 and a cross of size 23.
  SceneObject& lock = AddShape(pieces, "HomeLock" + std::to_string(seat), position,
                               {squareSize * 0.8f, squareSize * 0.8f}, Color::FromRgb(0x2b2b36),
                               Shape::RoundedRectangle);
  AddText(lock, "Label", {}, lock.size, "\u2715", squareSize * 0.5f, kWhite);
  lock.SetActive(false);
  return lock;
}

engine::Label& BuildTitleAndLeave(SceneObject& root, std::function<void()> onLeave) {
  // Room on the right for the emoji button of online boards.
  engine::Label& title = AddText(root, "Title", {30, -590}, {440, 60}, "", 40, kWhite);
  title.bold = true;
  SceneObject& leave = AddShape(root, "BtnLeave", {-290, -590}, {120, 58}, Color::FromRgb(0xB33A2A),
                                Shape::RoundedRectangle);
  AddText(leave, "Label", {}, leave.size, "Leave", 28, kWhite).bold = true;
  leave.AddComponent<engine::Button>().onClick.AddListener(std::move(onLeave));
  return title;
}

}  // namespace zelmora
