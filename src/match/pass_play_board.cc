#include "match/pass_play_board.h"

#include <string>

#include "board/board_art.h"
#include "board/board_pieces.h"
#include "board/dice_controller.h"
#include "board/dice_roll_animation.h"
#include "board/foot_step.h"
#include "board/pawn_controller.h"
#include "core/config/game_config.h"
#include "engine/scene_builder.h"
#include "match/pass_play_gui_controller.h"
#include "match/player_avatar_controller.h"
#include "match/update_player_timer.h"
#include "rules/board.h"

namespace zelmora {

using engine::Color;
using engine::Ref;
using engine::SceneObject;
using engine::Vec2;

namespace {

struct LayoutMetrics {
  float squareSize;
  float pawnSize;  // in the base, at scale 1
};

LayoutMetrics MetricsFor(BoardKind kind) {
  return kind == BoardKind::Classic ? LayoutMetrics{46, 40} : LayoutMetrics{52, 34};
}

constexpr Vec2 kBoardCentre{0, 20};
const Color kInk = Color::FromRgb(0x2b2b36);

// The tap target of a piece: an empty child on top of the piece's pictures,
// so a piece that may not be tapped still looks like itself.
engine::Button& TouchTarget(SceneObject& piece) {
  SceneObject& touch = piece.CreateChild("Touch");
  touch.size = piece.size;
  return touch.AddComponent<engine::Button>();
}

// Panels sit above the board for the top seats (1, 2) and below it for the
// bottom ones (0, 3), on the side of their base.
Vec2 PanelPosition(int layoutSeat, float boardHalf) {
  const bool left = layoutSeat == 0 || layoutSeat == 1;
  const bool top = layoutSeat == 1 || layoutSeat == 2;
  return {left ? -250.f : 250.f, kBoardCentre.y + (top ? -(boardHalf + 70) : boardHalf + 70)};
}

SceneObject& BuildPanel(SceneObject& root, PassPlayGUIController& controller, int seat,
                        float boardHalf, Color color) {
  const bool left = seat == 0 || seat == 1;
  const float outward = left ? -1.f : 1.f;
  SceneObject& panel = root.CreateChild("Player" + std::to_string(seat));
  panel.position = PanelPosition(seat, boardHalf);
  panel.size = {220, 110};
  auto& frame = panel.AddComponent<PlayerAvatarController>();
  frame.MainObject = &panel;

  SceneObject& ring = engine::AddShape(panel, "Timer", {outward * 60, 0}, {104, 104},
                                       Color{1, 1, 1, 1}, engine::Shape::Circle);
  auto& ringImage = *ring.GetComponent<engine::Image>();
  ringImage.fillMethod = engine::FillMethod::Radial360;
  auto& clock = ring.AddComponent<UpdatePlayerTimer>();
  clock.timer = &ringImage;
  clock.GUIController = &root;
  ring.SetActive(false);

  SceneObject& avatar =
      engine::AddShape(panel, "Avatar", {outward * 60, 0}, {86, 86}, color, engine::Shape::Circle);
  avatar.GetComponent<engine::Image>()->preserveAspect = true;
  auto& avatarButton = avatar.AddComponent<engine::Button>();
  engine::Label& name =
      engine::AddText(panel, "Name", {-outward * 50, 0}, {130, 44}, "", 26, Color{1, 1, 1, 1});
  name.bold = true;
  name.wrap = false;

  frame.Name = &name;
  frame.Avatar = avatar.GetComponent<engine::Image>();
  frame.Timer = &ring;
  controller.Players[seat] = &panel;
  controller.PlayersTimers[seat] = &ring;
  controller.PlayersAvatarsButton[seat] = &avatarButton;
  return panel;
}

SceneObject& BuildDie(SceneObject& root, PassPlayGUIController& controller, int seat,
                      float boardHalf, Color color) {
  const Vec2 panel = PanelPosition(seat, boardHalf);
  const auto& faces = DiceFacePictures(root.app());
  SceneObject& object = root.CreateChild("Dice" + std::to_string(seat));
  object.position = {panel.x > 0 ? 80.f : -80.f, panel.y};
  object.size = {84, 84};

  SceneObject& face = engine::AddShape(object, "Face", {}, {72, 72}, Color{1, 1, 1, 1},
                                       engine::Shape::RoundedRectangle);
  face.GetComponent<engine::Image>()->picture = faces[5];
  SceneObject& anim = engine::AddShape(object, "Anim", {}, {72, 72}, Color{1, 1, 1, 1},
                                       engine::Shape::RoundedRectangle);
  anim.GetComponent<engine::Image>()->picture = faces[4];
  anim.AddComponent<DiceRollAnimation>();
  anim.AddComponent<DiceController2>().mainDice = &object;
  anim.SetActive(false);
  SceneObject& shadow = engine::AddShape(object, "Shadow", {}, {76, 76}, Color{0, 0, 0, 0.45f},
                                         engine::Shape::RoundedRectangle);
  engine::Label& arrow = engine::AddText(object, "Arrow", {0, -62}, {60, 36}, "\u25BC", 30, color);
  arrow.bold = true;
  auto& touch = TouchTarget(object);

  auto& die = object.AddComponent<PassPlayDiceController>();
  die.diceValueSprites = faces;
  die.diceValueObject = &face;
  die.diceAnim = &anim;
  die.arrowObject = &arrow.sceneObject();
  die.notInteractable = &shadow;
  die.passController = &controller;
  Ref<PassPlayDiceController> tapped(&die);
  touch.onClick.AddListener([tapped] {
    if (tapped) tapped->RollDice();
  });
  die.DisableShot();
  controller.PlayersDices[seat] = &object;
  return object;
}

void BuildPawns(SceneObject& pieces, PassPlayGUIController& controller, const Board& board,
                const BoardSquares& squares, const LayoutMetrics& metrics, int seat,
                MyGameColor colorName) {
  const Color color = SeatColor(colorName);
  const Color outline{color.r * 0.55f, color.g * 0.55f, color.b * 0.55f, 1};
  const auto path = squares.PathOf(board, seat);
  for (int number = 0; number < Board::kPawnsPerSeat; ++number) {
    SceneObject& object =
        pieces.CreateChild("Pawn" + std::to_string(seat) + std::to_string(number));
    object.position = BoardToLocal(board.BaseSpot(seat, number), metrics.squareSize);
    object.size = {metrics.pawnSize, metrics.pawnSize};
    SceneObject& ring = engine::AddShape(object, "Highlight", {},
                                         {metrics.pawnSize * 1.5f, metrics.pawnSize * 1.5f},
                                         Color{1, 1, 1, 0.85f}, engine::Shape::Circle);
    ring.SetActive(false);
    engine::AddShape(object, "Outline", {}, {metrics.pawnSize, metrics.pawnSize}, outline,
                     engine::Shape::Circle);
    engine::AddShape(object, "Pawn", {}, {metrics.pawnSize * 0.78f, metrics.pawnSize * 0.78f},
                     color, engine::Shape::Circle);
    TouchTarget(object);

    auto& pawn = object.AddComponent<PassPlayPawnController>();
    pawn.path = path;
    pawn.index = number;
    pawn.highlight = &ring;
    pawn.controller = &controller;
    pawn.dice = controller.PlayersDices[seat];
    pawn.sprPawnBlue = engine::MakePicture("PawnBlue", 0, 0);
    pawn.sprPawnYellow = engine::MakePicture("PawnYellow", 0, 0);
    pawn.sprPawnGreen = engine::MakePicture("PawnGreen", 0, 0);
    pawn.sprPawnRed = engine::MakePicture("PawnRed", 0, 0);
    pawn.SetPawnColor(colorName);
    pawn.prfFootStep = [color](SceneObject& parent) -> SceneObject& {
      SceneObject& print =
          engine::AddShape(parent, "FootStep", {}, {12, 12}, Color{color.r, color.g, color.b, 0.6f},
                           engine::Shape::Circle);
      print.AddComponent<FootStep>();
      return print;
    };
    controller.PlayersPawns[seat].emplace_back(&pawn);
  }
}

}  // namespace

SceneObject& BuildPassPlayBoard(SceneObject& parent, MyGameMode mode) {
  const BoardKind kind = mode == MyGameMode::Mini ? BoardKind::Mini : BoardKind::Classic;
  const Board board(kind);
  const LayoutMetrics metrics = MetricsFor(kind);
  const float boardHalf = board.gridSize() * metrics.squareSize / 2;
  std::array<MyGameColor, Board::kSeats> colors{};
  for (int seat = 0; seat < Board::kSeats; ++seat)
    colors[seat] = GameConfig::LayoutSeatColor(MyGameColor::Blue, seat);

  SceneObject& root = parent.CreateChild("PassPlayBoard");
  root.size = {720, 1280};
  root.color = Color::FromRgb(0x1f3a5a);
  root.AddComponent<engine::Image>();
  auto& controller = root.AddComponent<PassPlayGUIController>();
  controller.GameGui = &root;

  engine::Label& title =
      engine::AddText(root, "Title", {40, -590}, {460, 60}, "", 40, Color{1, 1, 1, 1});
  title.bold = true;
  controller.lblTitle = &title;

  SceneObject& leave = engine::AddShape(root, "BtnLeave", {-290, -590}, {120, 58},
                                        Color::FromRgb(0xd84b3b), engine::Shape::RoundedRectangle);
  engine::AddText(leave, "Label", {}, {120, 58}, "Leave", 28, Color{1, 1, 1, 1}).bold = true;
  Ref<PassPlayGUIController> leaving(&controller);
  leave.AddComponent<engine::Button>().onClick.AddListener([leaving] {
    if (leaving) leaving->LeaveGame(false);
  });

  SceneObject& art = root.CreateChild("BoardArt");
  art.position = kBoardCentre;
  art.size = {boardHalf * 2, boardHalf * 2};
  BuildBoardArt(art, board, metrics.squareSize, colors);

  // The square markers share the pieces' frame; a layer of their own keeps
  // the pieces' drawing order short.
  SceneObject& markers = root.CreateChild("Squares");
  markers.position = kBoardCentre;
  markers.size = art.size;
  const BoardSquares squares = BuildSquares(markers, board, metrics.squareSize);
  SceneObject& pieces = root.CreateChild("Pieces");
  pieces.position = kBoardCentre;
  pieces.size = art.size;

  for (int seat = 0; seat < Board::kSeats; ++seat) {
    const Color color = SeatColor(colors[seat]);
    BuildPanel(root, controller, seat, boardHalf, color);
    BuildDie(root, controller, seat, boardHalf, color);
    const auto lockSquare = squares.byId[board.SquareAt(seat, board.firstPrivateIndex())];
    SceneObject& lock = engine::AddShape(pieces, "HomeLock" + std::to_string(seat),
                                         lockSquare->sceneObject().position,
                                         {metrics.squareSize * 0.8f, metrics.squareSize * 0.8f},
                                         kInk, engine::Shape::RoundedRectangle);
    engine::AddText(lock, "Label", {}, lock.size, "\u2715", metrics.squareSize * 0.5f,
                    Color{1, 1, 1, 1});
    lock.SetActive(false);
    controller.HomeLockObjects[seat] = &lock;
  }
  for (int seat = 0; seat < Board::kSeats; ++seat)
    BuildPawns(pieces, controller, board, squares, metrics, seat, colors[seat]);
  return root;
}

}  // namespace zelmora
