/*
 * Gives board tests a scene whose actions leave a readable trail. BoardSceneTest registers a
 * Journal as the match observer and adds a RecordingController that writes into the same Journal,
 * so one list shows observer events and controller calls in their real order. MakeSeats then adds
 * seats, pawns and dice together with the rules match they mirror. That match and the pawns in the
 * scene hold the position separately, and Place changes both; it needs MakeSeats to have run
 * first.
 */
#pragma once
// A bare board on a headless device: the squares of a real board, pawns of
// one or two variants in their bases, seats in GameManager and a move
// controller that records what the pieces ask of it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/audio_manager.h"
#include "audio/default_clips.h"
#include "board/board_pieces.h"
#include "board/dice_controller.h"
#include "board/dice_roll_animation.h"
#include "board/foot_step.h"
#include "board/match_observer.h"
#include "board/move_controller.h"
#include "board/pawn_controller.h"
#include "core/game_manager.h"
#include "engine/app_context.h"
#include "engine/headless/headless_device.h"
#include "engine/ui.h"
#include "rules/board.h"
#include "rules/match_state.h"

namespace zelmora::testing {

constexpr double kFrame = 1.0 / 30;
// Goes to both BuildSquares and BoardToLocal; pawns sit on their squares as long as both get the
// same value.
constexpr float kSquare = 46;

// Records the controller calls and the observer's events as text, in order.
class Journal : public MatchObserver {
 public:
  std::vector<std::string> lines;
  void Add(std::string line) { lines.push_back(std::move(line)); }
  void OnRoll(int seat, int value) override { Add(Fmt("roll", seat, value)); }
  void OnMove(int seat, int pawn, int from, int to) override {
    // Pawn 2 of seat 1 going from 0 to 5 reads "move 1.2 0>5".
    Add("move " + std::to_string(seat) + "." + std::to_string(pawn) + " " + std::to_string(from) +
        ">" + std::to_string(to));
  }
  void OnCapture(int seat, int pawn, int by) override {
    Add("capture " + std::to_string(seat) + "." + std::to_string(pawn) + " by " +
        std::to_string(by));
  }
  // Compares whole lines, so a test has to spell out the exact text, and a change of format here
  // reaches those tests.
  bool Has(const std::string& line) const {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

 private:
  static std::string Fmt(const char* what, int a, int b) {
    return std::string(what) + " " + std::to_string(a) + " " + std::to_string(b);
  }
};

class RecordingController : public MoveController {
 public:
  explicit RecordingController(Journal& journal) : journal_(journal) {}
  // Set by the test. SendFinishTurn only records the pass and does not move on to another seat.
  int seat = 0;
  int pauses = 0, restarts = 0;
  // Device time of each pass, in the same order as the "pass" lines in the journal.
  std::vector<double> passTimes;
  void SendFinishTurn(PassReason reason) override {
    journal_.Add(std::string("pass ") + ToString(reason));
    passTimes.push_back(app().clock().time());
  }
  void PauseTimers() override { ++pauses; }
  void restartTimer() override { ++restarts; }
  void Unhighlight() override {
    journal_.Add("unhighlight");
    // Besides being recorded, the call really switches the rings off, so tests can look at the
    // pawns afterwards. Empty pawn references are skipped.
    for (auto& seat : GameManager::Instance().playerObjects)
      for (auto& pawn : seat->pawns)
        if (pawn) pawn->GetComponent<PawnController>()->Highlight(false);
  }
  // The seat number is not part of the line, so a test can't tell from it which seat finished.
  void OnSeatFinished(int) override { journal_.Add("seat finished"); }
  int CurrentSeatIndex() const override { return seat; }
  // The request is written down and not answered: no roll follows unless the test causes one.
  void RequestRoll(int seat) override { journal_.Add("event 53 " + std::to_string(seat)); }
  void RaisePawnMove(const PawnMoveEvent& move) override {
    // Uses the encoded text of the move, so journal lines check the encoding along with the move.
    journal_.Add("event 51 " + EncodePawnMove(move).AsText());
  }
  // The match the pawns show: seat k on board seat k.
  std::optional<MatchState> match;
  // Null before MakeSeats and again after TearDownBoard.
  const MatchState* LiveMatch() const override { return match ? &*match : nullptr; }
  void RecordRoll(int seat, int value) override {
    if (match) match->Apply(RollEvent{seat, value});
  }
  // Applies the move to the rules match and hands its effects back to the caller. Without a match
  // nothing is applied and the effects are empty.
  MatchEffects RecordMove(int seat, int pawn, int value) override {
    return match ? match->Apply(MoveEvent{seat, pawn, value}).effects : MatchEffects{};
  }

 private:
  // A plain reference, so the Journal must outlive this component.
  Journal& journal_;
};

struct BoardSceneTest : ::testing::Test {
  explicit BoardSceneTest(BoardKind kind = BoardKind::Classic, uint64_t seed = 7)
      : device("board", seed), scope(device.app()), board(kind) {
    auto& app = device.app();
    SetDefaultClips(AudioManager::Instance());
    journal = std::make_shared<Journal>();
    // The app and the fixture share one Journal: the app delivers events to it, and tests read its
    // lines.
    app.Set<MatchObserver>(journal);
    // The manager's mode is kept apart from the rules board, so it is set here to agree with
    // `kind`.
    GameManager::Instance().mode = kind == BoardKind::Mini ? MyGameMode::Mini : MyGameMode::Classic;
    GameManager::Instance().type = MyGameType::PassNPlay;
    auto& holder = app.scene().CreateChild("GameSpecific");
    controller = &holder.AddComponent<RecordingController>(*journal);
    controller->GameGui = &holder;
    pieces = &app.scene().CreateChild("Pieces");
    pieces->size = {720, 720};
    squares = BuildSquares(*pieces, board, kSquare);
  }

  // Removes the pieces, dice and seats and builds fresh squares, so a table
  // of cases can run one after another on the same device.
  void TearDownBoard() {
    pieces->Destroy();
    for (auto& die : dice)
      if (die) die->Destroy();
    // Cancelled before the frame below, which could otherwise run a pending call against pieces
    // that are already destroyed.
    controller->CancelInvoke();
    controller->StopAllRoutines();
    Frames(1);
    dice.clear();
    pawns.clear();
    // Cleared after the frame was stepped, so that whatever it recorded does not reach the next
    // case.
    journal->lines.clear();
    controller->passTimes.clear();
    controller->match.reset();
    GameManager::Instance().playerObjects.clear();
    GameManager::Instance().currentPlayer = nullptr;
    pieces = &device.app().scene().CreateChild("Pieces");
    pieces->size = {720, 720};
    squares = BuildSquares(*pieces, board, kSquare);
  }

  // Seats 0 … count − 1 with four pawns each, of pawn type T; `bots` marks
  // computer seats. Seat 0 is current.
  template <class T>
  void MakeSeats(int count, std::vector<bool> bots = {}) {
    auto& manager = GameManager::Instance();
    manager.playerObjects.clear();
    MatchSetup setup;
    setup.board = board.kind();
    for (int seat = 0; seat < count; ++seat) {
      // `bots` may be shorter than `count`, and seats past its end are human: with three seats and
      // {false, true}, seat 1 is the computer and seats 0 and 2 are people.
      const bool bot = seat < static_cast<int>(bots.size()) && bots[seat];
      const std::string id = (bot ? "_BOT" : "_HUM") + std::to_string(seat);
      // The rules setup and the PlayerObject below get the same id, such as _HUM0 or _BOT1, so
      // both sides name the same player.
      setup.seats.push_back({id, bot ? SeatKind::Computer : SeatKind::Human, seat});
      auto player = std::make_shared<PlayerObject>("P" + std::to_string(seat), id, nullptr, 0);
      auto& lock = pieces->CreateChild("Lock" + std::to_string(seat));
      player->homeLockObjects = &lock;
      player->dice = &MakeDie(seat);
      pawns.emplace_back();
      for (int p = 0; p < 4; ++p) {
        PawnController& pawn = MakePawn<T>(seat, p);
        // Pawns are kept twice: as controllers for the tests to drive, and as scene objects in the
        // player for the code under test.
        pawns.back().push_back(&pawn);
        player->pawns.emplace_back(&pawn.sceneObject());
      }
      manager.playerObjects.push_back(player);
    }
    // Needs at least one seat, since element 0 is read without a check.
    manager.currentPlayer = manager.playerObjects[0];
    // Created last, because the loop above gathers the seats the match is built from.
    controller->match.emplace(setup);
  }

  template <class T>
  PawnController& MakePawn(int seat, int number) {
    auto& object = pieces->CreateChild("Pawn" + std::to_string(seat) + std::to_string(number));
    const BoardPoint spot = board.BaseSpot(seat, number);
    object.position = BoardToLocal(spot, kSquare);
    object.size = {40, 40};
    object.CreateChild("Pawn").AddComponent<engine::Image>();
    auto& ring = object.CreateChild("Highlight");
    ring.SetActive(false);
    object.AddComponent<engine::Button>();
    auto& pawn = object.AddComponent<T>();
    // The path comes from the current `squares`, so pawns must be made after the squares have been
    // built or rebuilt.
    pawn.path = squares.PathOf(board, seat);
    pawn.index = number;
    pawn.highlight = &ring;
    pawn.setPlayerIndex(seat);
    pawn.controller = controller;
    // Builds a footprint in code; FootSteps finds the prints by the name given here.
    pawn.prfFootStep = [](engine::SceneObject& parent) -> engine::SceneObject& {
      auto& print = parent.CreateChild("FootStep");
      print.AddComponent<FootStep>();
      return print;
    };
    return pawn;
  }

  engine::SceneObject& MakeDie(int seat) {
    auto& object = device.app().scene().CreateChild("Dice" + std::to_string(seat));
    // Dice hang directly on the scene and not under `pieces`, so destroying `pieces` leaves them;
    // TearDownBoard goes through this list to remove them.
    dice.emplace_back(&object);
    object.AddComponent<engine::Button>();
    auto& face = object.CreateChild("Face");
    face.AddComponent<engine::Image>();
    auto& anim = object.CreateChild("Anim");
    anim.SetActive(false);
    auto& die = object.AddComponent<PassPlayDiceController>();
    die.passController = controller;
    // The listener holds a Ref and tests it before use, so a click that arrives after the die is
    // gone does nothing.
    engine::Ref<PassPlayDiceController> tapped(&die);
    object.GetComponent<engine::Button>()->onClick.AddListener([tapped] {
      if (tapped) tapped->RollDice();
    });
    die.diceValueObject = &face;
    die.diceAnim = &anim;
    return object;
  }

  // Puts a pawn on its path at `position` as a finished landing would, in
  // the match and on the board.
  void Place(PawnController& pawn, int position) {
    // Works on a copy of the position, moves one pawn in it and replaces the match with one built
    // from the copy. BoardPawn turns seat and pawn number into the pawn the rules know.
    BoardPosition pawns = controller->match->position();
    pawns.Place(controller->match->BoardPawn(pawn.playerIndex, pawn.index), position);
    controller->match = WithPawns(*controller->match, pawns);
    pawn.PlaceAt(position);
    // No landing runs here, so the size a pawn has on the board is set by hand.
    pawn.sceneObject().scale = pawn.inBoardScale;
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) device.Step(kFrame);
  }
  // Steps frames until `seconds` more of device time have passed.
  void Advance(double seconds) {
    // The slack absorbs rounding, so that Advance(1) takes 30 frames and not 31.
    const double end = device.app().clock().time() + seconds - 1e-6;
    while (device.app().clock().time() < end) device.Step(kFrame);
  }
  double Now() { return device.app().clock().time(); }
  int FootSteps() {
    int count = 0;
    // Looks at direct children only, so a print under another parent is not counted.
    for (size_t i = 0; i < pieces->childCount(); ++i)
      count += pieces->child(i).name() == "FootStep";
    return count;
  }

  // Stays ahead of `scope`, which is built from its app. Members are destroyed in reverse order,
  // so the device goes after everything declared below it.
  engine::headless::HeadlessDevice device;
  engine::AppContext::Scope scope;
  Board board;
  std::shared_ptr<Journal> journal;
  RecordingController* controller = nullptr;
  engine::SceneObject* pieces = nullptr;
  BoardSquares squares;
  // Indexed by seat, then pawn number. The pointers do not own the pawns and end with `pieces`, so
  // TearDownBoard empties the list.
  std::vector<std::vector<PawnController*>> pawns;
  std::vector<engine::Ref<engine::SceneObject>> dice;
};

}  // namespace zelmora::testing
