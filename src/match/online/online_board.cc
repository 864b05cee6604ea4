/*
 * Builds the scene of an online or computer match in one pass: backdrop, board picture, squares,
 * then per seat a panel, a die, a home lock and the pawns. The two controllers are created first,
 * because each builder below stores what it makes in their per-seat lists, and those lists are how
 * the match later reaches its pieces. Order matters twice over: pawns take their seat's die from
 * the turn controller, and later children are drawn over earlier ones. Taps are wired through
 * Refs, which are tested before use because a listener can outlive the object it acts on.
 */
#include "match/online/online_board.h"

#include <array>
#include <string>

#include "audio/audio_manager.h"
#include "board/board_art.h"
#include "board/board_pieces.h"
#include "board/dice_controller.h"
#include "board/dice_roll_animation.h"
#include "board/foot_step.h"
#include "board/pawn_controller.h"
#include "core/config/board_theme.h"
#include "core/config/game_config.h"
#include "core/game_manager.h"
#include "engine/app_context.h"
#include "engine/scene_builder.h"
#include "engine/views.h"
#include "match/online/emoji_animator.h"
#include "match/online/game_init_script.h"
#include "match/online/online_move_controller.h"
#include "match/online/online_turn_controller.h"
#include "match/player_avatar_controller.h"
#include "match/seat_pieces.h"
#include "match/update_player_timer.h"
#include "rules/board.h"
#include "screens/player_info_controller.h"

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

// Bottom seats (0, 3) below the board, top seats (1, 2) above it, each on
// the side of its base.
Vec2 PanelPosition(int layoutSeat, float boardHalf) {
  return SeatPanelPosition(layoutSeat, boardHalf, 80);
}

void BuildPanel(SceneObject& root, OnlineTurnController& game, int seat, float boardHalf) {
  // Seats 0 and 1 sit left of the centre, 2 and 3 right of it. The sign mirrors the panel: for
  // seat 0 the avatar is at x = -60 and the name at x = 56, for seat 3 they are at 60 and -56.
  const float outward = seat == 0 || seat == 1 ? -1.f : 1.f;
  SceneObject& panel = root.CreateChild("Player" + std::to_string(seat));
  panel.position = PanelPosition(seat, boardHalf);
  panel.size = {220, 120};
  auto& frame = panel.AddComponent<PlayerAvatarController>();
  frame.MainObject = &panel;
  // The seat's own sound for a player who leaves the room.
  auto& leftSound = panel.AddComponent<engine::AudioSource>();
  leftSound.clip = AudioManager::Instance().clipPopupClose;
  leftSound.SetMute(!AudioManager::Instance().isSFXEnabled());
  frame.PlayerLeftRoomAudio = &leftSound;

  auto& clock = BuildTurnRing(panel, root, outward);
  // Layout seat 0 is the local player's, so only that clock is marked as his own.
  clock.myTimer = seat == 0;
  SceneObject& ring = clock.sceneObject();

  // White: the picture is drawn in its own colours, not tinted.
  SceneObject& avatar =
      AddShape(panel, "Avatar", {outward * 60, 0}, {86, 86}, kWhite, Shape::Circle);
  avatar.GetComponent<engine::Image>()->preserveAspect = true;
  // A tap on the avatar opens the seat's player window, which the scene
  // puts on the board.
  Ref<SceneObject> seatPanel(&panel);
  // The player window hangs somewhere under the root and is looked up at the tap, not now, so it
  // may be added to the board after this panel is built.
  Ref<SceneObject> board(&root);
  avatar.AddComponent<engine::Button>().onClick.AddListener([seatPanel, board] {
    if (!seatPanel || !board) return;
    AudioManager::Instance().OnButtonClick();
    if (auto* info = board->GetComponentInChildren<PlayerInfoController>())
      info->ShowPlayerInfoOfPanel(*seatPanel);
  });
  // Light on the navy backdrop, between the avatar and the die; a long name
  // ends in "…".
  engine::Label& name = AddText(panel, "Name", {-outward * 56, -16}, {124, 40}, "", 21, kWhite);
  name.bold = true;
  name.wrap = false;
  name.ellipsize = true;
  engine::Label& coins =
      AddText(panel, "Coins", {-outward * 56, 22}, {124, 32}, "", 20, Color::FromRgb(0xFFD54A));
  coins.wrap = false;
  coins.ellipsize = true;
  // Centred on the avatar and added after it, so that once switched on it lies over the middle of
  // the picture.
  SceneObject& left = AddShape(panel, "LeftRoom", {outward * 60, 0}, {60, 60},
                               Color::FromRgb(0x2b2b36), Shape::Circle);
  AddText(left, "Label", {}, left.size, "\u2715", 34, kWhite);
  left.SetActive(false);

  frame.Name = &name;
  frame.Coins = &coins;
  frame.Avatar = avatar.GetComponent<engine::Image>();
  frame.Timer = &ring;
  frame.leftRoomObject = &left;
  game.Players[seat] = &panel;
  game.PlayersTimers[seat] = &ring;

  // The bubble floats over the avatar, towards the board.
  const float towardsBoard = seat == 1 || seat == 2 ? 1.f : -1.f;
  // y grows downwards: the top seats need a positive offset to reach towards the board, the bottom
  // seats a negative one. Seat 0 gets its bubble at (-60, -90), seat 2 at (60, 90).
  SceneObject& bubble = AddShape(panel, "EmojiBubble", {outward * 60, towardsBoard * 90}, {90, 90},
                                 kWhite, Shape::RoundedRectangle);
  SceneObject& emoji = AddShape(bubble, "Emoji", {}, {72, 72}, Color{1, 1, 1, 0});
  emoji.GetComponent<engine::Image>()->preserveAspect = true;
  emoji.AddComponent<EmojiAnimator>().image = emoji.GetComponent<engine::Image>();
  bubble.SetActive(false);
  game.PlayersChatBubblesImage[seat] = &bubble;
}

SceneObject& BuildDie(SceneObject& root, OnlineTurnController& game, OnlineMoveController& moves,
                      int seat, float boardHalf) {
  // The shared die builder lets the caller choose the component. The callback adds the online die,
  // which needs the move controller and has to know whether it is the local player's.
  DiceController& die =
      BuildSeatDie(root, seat, PanelPosition(seat, boardHalf), kWhite, DieTap::WholeDie,
                   [&moves, seat](SceneObject& object) -> DiceController& {
                     auto& gameDie = object.AddComponent<GameDiceController>();
                     gameDie.controller = &moves;
                     gameDie.isMyDice = seat == 0;
                     return gameDie;
                   });
  SceneObject& object = die.sceneObject();
  object.SetActive(false);  // the seats in use switch theirs on
  // BuildPawns reads this entry for its seat, so the die has to be built before the pawns.
  game.PlayersDices[seat] = &object;
  return object;
}

void BuildPawns(SceneObject& pieces, OnlineTurnController& game, OnlineMoveController& moves,
                const Board& board, const BoardSquares& squares, const BoardMetrics& metrics,
                int seat) {
  // One path serves all pawns of the seat; a pawn's place is an index into it. The squares must
  // therefore exist before any pawn is built.
  const auto path = squares.PathOf(board, seat);
  const auto& pictures = ThemePawnPictures(pieces.app(), ChosenBoardTheme(pieces.app().prefs()));
  // Indexed by layout seat: Pawns1 belongs to seat 0 and Pawns4 to seat 3.
  std::vector<Ref<PawnController>>* groups[] = {&moves.Pawns1, &moves.Pawns2, &moves.Pawns3,
                                                &moves.Pawns4};
  for (int number = 0; number < Board::kPawnsPerSeat; ++number) {
    // The name joins seat and number, so the last pawn of seat 2 is "Pawn23".
    SceneObject& object =
        pieces.CreateChild("Pawn" + std::to_string(seat) + std::to_string(number));
    object.position = BoardToLocal(board.BaseSpot(seat, number), metrics.squareSize);
    object.size = {metrics.pawnSize, metrics.pawnSize};
    // Added before the picture, so it is drawn behind it, and half as wide again, so its rim shows
    // around the pawn: a pawn of 40 gets a ring of 60 and a rim of 10.
    SceneObject& ring =
        AddShape(object, "Highlight", {}, {metrics.pawnSize * 1.5f, metrics.pawnSize * 1.5f},
                 Color{1, 1, 1, 0.85f}, Shape::Circle);
    ring.SetActive(false);
    SceneObject& picture =
        AddShape(object, "Pawn", {}, {metrics.pawnSize, metrics.pawnSize}, kWhite, Shape::Circle);
    picture.GetComponent<engine::Image>()->preserveAspect = true;
    // The tap on a child of its own: a pawn not offered keeps its colours
    // (a widget that takes no taps is drawn greyed with all it holds).
    engine::Button& touch = AddTouchTarget(object);

    auto& pawn = object.AddComponent<LudoPawnController>();
    pawn.path = path;
    pawn.index = number;
    pawn.highlight = &ring;
    pawn.controller = &moves;
    pawn.dice = game.PlayersDices[seat];
    // Each pawn is given all four pictures, since the colour of its seat is not settled while the
    // layout is built.
    pawn.sprPawnBlue = pictures[0];
    pawn.sprPawnYellow = pictures[1];
    pawn.sprPawnGreen = pictures[2];
    pawn.sprPawnRed = pictures[3];
    // A factory in place of a template object: each call makes a new print under the parent it is
    // given.
    pawn.prfFootStep = [](SceneObject& parent) -> SceneObject& {
      SceneObject& print =
          AddShape(parent, "FootStep", {}, {12, 12}, Color{1, 1, 1, 0.6f}, Shape::Circle);
      print.AddComponent<FootStep>();
      return print;
    };
    Ref<LudoPawnController> tapped(&pawn);
    touch.onClick.AddListener([tapped] {
      if (tapped) tapped->PlayLocalMove();
    });
    // Both lists are filled in number order, so the position in the list equals the pawn's index.
    // Moves name a pawn by that number, so keep the order.
    game.PlayersPawns[seat].objectsArray.emplace_back(&object);
    groups[seat]->emplace_back(&pawn);
  }
}

// The board picture in the colours a Blue player sees, with a home
// background behind each base: a frame in the theme's colour that pulses on
// its seat's turn.
SceneObject& BuildBoardPicture(SceneObject& root, OnlineTurnController& game, const Board& board,
                               float squareSize) {
  std::array<MyGameColor, Board::kSeats> colors{};
  for (int seat = 0; seat < Board::kSeats; ++seat)
    colors[seat] = GameConfig::LayoutSeatColor(MyGameColor::Blue, seat);
  // The picture spans the whole grid: 15 squares of 40, for example, give a side of 600. It has to
  // use the same square size as BuildSquares, or the pieces would stand beside the drawn squares.
  const float side = static_cast<float>(board.gridSize()) * squareSize;
  SceneObject& art = root.CreateChild("LudoBoard");
  art.position = kBoardCentre;
  art.size = {side, side};
  const BoardTheme& theme = ChosenBoardTheme(root.app().prefs());
  BuildBoardArt(art, board, squareSize, colors, theme);
  for (int seat = 0; seat < Board::kSeats; ++seat) {
    // The bases are found by the names BuildBoardArt gives them, so the art must be complete here.
    // Where no base is found, the seat's boardHomesBG entry is left unset.
    SceneObject* base = art.Find("Base" + std::to_string(seat));
    if (!base) continue;
    // Same centre as the base and 14 larger each way, so a border of 7 shows on every side.
    SceneObject& home =
        AddShape(art, "HomeBG" + std::to_string(seat), base->position, base->size + Vec2{14, 14},
                 theme.homeFrame, Shape::RoundedRectangle);
    // New children go on top. Taking over the base's index puts the frame just below the base;
    // without this it would cover it.
    home.SetSiblingIndex(base->siblingIndex());
    game.boardHomesBG[seat] = &home;
  }
  game.ludoBoard = &art;
  return art;
}

}  // namespace

SceneObject& BuildOnlineBoard(SceneObject& parent, MyGameMode mode) {
  const BoardKind kind = mode == MyGameMode::Mini ? BoardKind::Mini : BoardKind::Classic;
  // The board lives only for this call. Nothing built here may keep a reference to it; what the
  // pieces need later has to be handed over as their own data.
  const Board board(kind);
  const BoardMetrics metrics = BoardMetricsFor(kind);
  const float boardHalf = static_cast<float>(board.gridSize()) * metrics.squareSize / 2;

  SceneObject& root = parent.CreateChild("GameGui");
  root.size = {720, 1280};
  root.color = Color::FromRgb(kMatchBackdrop);
  root.AddComponent<engine::Image>();
  auto& game = root.AddComponent<OnlineTurnController>();
  root.AddComponent<GameInitScript>();
  SceneObject& specific = root.CreateChild("GameSpecific");
  specific.size = {0, 0};
  auto& moves = specific.AddComponent<OnlineMoveController>();
  // The move controller finds the turn controller through this field in its Start, so it must be
  // set before then.
  moves.GameGui = &root;

  // The match can be gone when the button is tapped, and again when the question is answered, so
  // the Ref is tested at both points.
  Ref<OnlineTurnController> leaving(&game);
  game.lblTitle = &BuildTitleAndLeave(root, [leaving] {
    if (!leaving) return;
    // Read at the tap, so the question names the stake as it stands then.
    const int stake = GameManager::Instance().payoutCoins;
    engine::AskToConfirm(leaving->app(), "Leave Match?",
                         "You lose your stake of " + std::to_string(stake) + " coins.", "Leave",
                         [leaving] {
                           if (leaving) leaving->LeaveGame(false);
                         });
  });

  BuildBoardPicture(root, game, board, metrics.squareSize);
  // Added after the board picture, so squares, locks and pawns are drawn above it. It has the same
  // centre and side, so grid positions mean the same place in both.
  SceneObject& pieces = root.CreateChild("Pieces");
  pieces.position = kBoardCentre;
  pieces.size = {boardHalf * 2, boardHalf * 2};
  const BoardSquares squares = BuildSquares(pieces, board, metrics.squareSize);

  for (int seat = 0; seat < kLayoutSeats; ++seat) {
    BuildPanel(root, game, seat, boardHalf);
    SceneObject& die = BuildDie(root, game, moves, seat, boardHalf);
    // Filled in seat order, which makes dice[0] the local player's die; the move controller relies
    // on that.
    moves.dice.emplace_back(&die);
    // The lock lies on the first square of the seat's private stretch. SquareAt turns seat and
    // path index into the board-wide id by which byId is indexed.
    const auto lockSquare = squares.byId[board.SquareAt(seat, board.firstPrivateIndex())];
    game.HomeLockObjects[seat] =
        &BuildHomeLock(pieces, seat, lockSquare->sceneObject().position, metrics.squareSize);
  }
  // A second loop, so that the pawns of every seat come after all the locks among the children of
  // Pieces and are drawn above them.
  for (int seat = 0; seat < kLayoutSeats; ++seat)
    BuildPawns(pieces, game, moves, board, squares, metrics, seat);
  return root;
}

}  // namespace zelmora
