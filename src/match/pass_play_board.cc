/*
 * Builds the scene of a pass-and-play match and wires its pieces to one PassPlayGUIController.
 * BuildPassPlayBoard derives the board's measures from the mode, adds the root with its
 * controller, then the artwork and the squares, and after these the panels, dice, locks and pawns.
 * The helpers store what they build in the controller's arrays under the layout seat, which is how
 * the match later finds a seat's pieces. Squares must exist before locks and pawns, which take
 * their places and paths from them, and a seat's die before its pawns, which keep a reference to
 * it.
 */
#include "match/pass_play_board.h"

#include <string>

#include "board/board_art.h"
#include "board/board_pieces.h"
#include "board/dice_controller.h"
#include "board/dice_roll_animation.h"
#include "board/foot_step.h"
#include "board/pawn_controller.h"
#include "core/config/board_theme.h"
#include "core/config/game_config.h"
#include "engine/scene_builder.h"
#include "engine/views.h"
#include "match/pass_play_gui_controller.h"
#include "match/player_avatar_controller.h"
#include "match/seat_pieces.h"
#include "match/update_player_timer.h"
#include "rules/board.h"

namespace zelmora {

using engine::Color;
using engine::Ref;
using engine::SceneObject;
using engine::Vec2;

namespace {

// Panels sit 70 beyond the board's edge.
Vec2 PanelPosition(int layoutSeat, float boardHalf) {
  return SeatPanelPosition(layoutSeat, boardHalf, 70);
}

// Builds one seat's panel and registers it twice: its parts go into the PlayerAvatarController on
// the panel, which the match uses to set name and picture, and the panel and turn ring go into the
// match controller's arrays. The name stays empty here; the controller fills it in at the start.
SceneObject& BuildPanel(SceneObject& root, PassPlayGUIController& controller, int seat,
                        float boardHalf, Color color) {
  // Seats 0 and 1 are on the left. There outward is -1, so the avatar lands at x = -60, towards
  // the screen's edge, and the name at x = 54, towards the middle; the right-hand seats mirror
  // this.
  const bool left = seat == 0 || seat == 1;
  const float outward = left ? -1.f : 1.f;
  SceneObject& panel = root.CreateChild("Player" + std::to_string(seat));
  panel.position = PanelPosition(seat, boardHalf);
  panel.size = {220, 110};
  auto& frame = panel.AddComponent<PlayerAvatarController>();
  frame.MainObject = &panel;

  SceneObject& ring = BuildTurnRing(panel, root, outward).sceneObject();

  // The seat's colour as a ring around the avatar, which shows in its own
  // colours (white: untinted). Only a picture: pass-and-play seats have no
  // player window to open.
  engine::AddShape(panel, "SeatRing", {outward * 60, 0}, {96, 96}, color, engine::Shape::Circle);
  // The picture is 86 wide over a ring of 96, which leaves a coloured rim 5 wide around it.
  SceneObject& avatar = engine::AddShape(panel, "Avatar", {outward * 60, 0}, {86, 86},
                                         Color{1, 1, 1, 1}, engine::Shape::Circle);
  avatar.GetComponent<engine::Image>()->preserveAspect = true;
  // A long name ends in "…" rather than running over the avatar or the die.
  engine::Label& name =
      engine::AddText(panel, "Name", {-outward * 54, 0}, {114, 44}, "", 24, Color{1, 1, 1, 1});
  name.bold = true;
  name.wrap = false;
  name.ellipsize = true;

  frame.Name = &name;
  frame.Avatar = avatar.GetComponent<engine::Image>();
  frame.Timer = &ring;
  controller.Players[seat] = &panel;
  controller.PlayersTimers[seat] = &ring;
  return panel;
}

// BuildSeatDie does the building and calls the lambda for the component, so the die gets a
// PassPlayDiceController that already knows its match controller.
SceneObject& BuildDie(SceneObject& root, PassPlayGUIController& controller, int seat,
                      float boardHalf, Color color) {
  DiceController& die =
      BuildSeatDie(root, seat, PanelPosition(seat, boardHalf), color, DieTap::TouchOverlay,
                   [&controller](SceneObject& object) -> DiceController& {
                     auto& passDie = object.AddComponent<PassPlayDiceController>();
                     passDie.passController = &controller;
                     return passDie;
                   });
  controller.PlayersDices[seat] = &die.sceneObject();
  return die.sceneObject();
}

// Builds a seat's pawns on their base spots, with a shared path through the squares. The pawns are
// added in number order, so a pawn's place in PlayersPawns equals its index, and PlayersDices must
// already hold this seat's die.
void BuildPawns(SceneObject& pieces, PassPlayGUIController& controller, const Board& board,
                const BoardSquares& squares, const BoardMetrics& metrics, int seat,
                MyGameColor colorName, const BoardTheme& theme) {
  const Color color = theme.Seat(colorName);
  const auto& pictures = ThemePawnPictures(pieces.app(), theme);
  const auto path = squares.PathOf(board, seat);
  for (int number = 0; number < Board::kPawnsPerSeat; ++number) {
    // Seat first, then number: "Pawn23" is pawn 3 of seat 2.
    SceneObject& object =
        pieces.CreateChild("Pawn" + std::to_string(seat) + std::to_string(number));
    object.position = BoardToLocal(board.BaseSpot(seat, number), metrics.squareSize);
    object.size = {metrics.pawnSize, metrics.pawnSize};
    SceneObject& ring = engine::AddShape(object, "Highlight", {},
                                         {metrics.pawnSize * 1.5f, metrics.pawnSize * 1.5f},
                                         Color{1, 1, 1, 0.85f}, engine::Shape::Circle);
    ring.SetActive(false);
    // White: the theme's picture shows in its own colours.
    SceneObject& picture =
        engine::AddShape(object, "Pawn", {}, {metrics.pawnSize, metrics.pawnSize},
                         Color{1, 1, 1, 1}, engine::Shape::Circle);
    picture.GetComponent<engine::Image>()->preserveAspect = true;
    AddTouchTarget(object);

    auto& pawn = object.AddComponent<PassPlayPawnController>();
    pawn.path = path;
    pawn.index = number;
    pawn.highlight = &ring;
    pawn.controller = &controller;
    pawn.dice = controller.PlayersDices[seat];
    pawn.sprPawnBlue = pictures[0];
    pawn.sprPawnYellow = pictures[1];
    pawn.sprPawnGreen = pictures[2];
    pawn.sprPawnRed = pictures[3];
    pawn.SetPawnColor(colorName);
    // The colour is captured by value because the pawn keeps this function and may call it long
    // after the builder has returned.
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
  const BoardMetrics metrics = BoardMetricsFor(kind);
  // Half the board's width, from which panels and dice are placed: a grid of 15 squares of 40
  // units would give 300.
  const float boardHalf = board.gridSize() * metrics.squareSize / 2;
  std::array<MyGameColor, Board::kSeats> colors{};
  for (int seat = 0; seat < Board::kSeats; ++seat)
    colors[seat] = GameConfig::LayoutSeatColor(MyGameColor::Blue, seat);

  SceneObject& root = parent.CreateChild("PassPlayBoard");
  root.size = {720, 1280};
  root.color = Color::FromRgb(kMatchBackdrop);
  root.AddComponent<engine::Image>();
  // The controller is added while its arrays are still empty. The code below fills them, and Start
  // reads them, so the whole layout has to be built before the root's components start.
  auto& controller = root.AddComponent<PassPlayGUIController>();
  controller.GameGui = &root;

  // The question may still be open when the board is gone, so both the leave control and the
  // confirmed answer check the reference before using the controller.
  Ref<PassPlayGUIController> leaving(&controller);
  controller.lblTitle = &BuildTitleAndLeave(root, [leaving] {
    if (!leaving) return;
    engine::AskToConfirm(leaving->app(), "Leave Match?",
                         "This match ends here and its progress is lost.", "Leave", [leaving] {
                           if (leaving) leaving->LeaveGame(false);
                         });
  });

  SceneObject& art = root.CreateChild("BoardArt");
  art.position = kBoardCentre;
  art.size = {boardHalf * 2, boardHalf * 2};
  // Read once and handed on, so that artwork, panels, dice and pawns agree on one theme.
  const BoardTheme& theme = ChosenBoardTheme(root.app().prefs());
  BuildBoardArt(art, board, metrics.squareSize, colors, theme);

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
    const Color color = theme.Seat(colors[seat]);
    BuildPanel(root, controller, seat, boardHalf, color);
    BuildDie(root, controller, seat, boardHalf, color);
    // The lock goes on the first square of the seat's private stretch, found by its square id, and
    // takes that marker's position. Markers and Pieces have the same centre and size, so the
    // position holds in both.
    const auto lockSquare = squares.byId[board.SquareAt(seat, board.firstPrivateIndex())];
    controller.HomeLockObjects[seat] =
        &BuildHomeLock(pieces, seat, lockSquare->sceneObject().position, metrics.squareSize);
  }
  // A second loop, so the pawns become later children of Pieces than the home locks of any seat.
  for (int seat = 0; seat < Board::kSeats; ++seat)
    BuildPawns(pieces, controller, board, squares, metrics, seat, colors[seat], theme);
  return root;
}

}  // namespace zelmora
