// The pass-and-play match through its screens: seating, turn order,
// finishing order, the finish window, leaving and playing again.

#include "board/ludo_path_object_controller.h"
#include "pass_play_fixture.h"

namespace zelmora::testing {
namespace {

// Match seats and layout seats are two numberings. With two players, match seat 1 sits at layout
// seat 2, so Players, PlayersPawns, PlayersDices and PlayersTimers are indexed by corner here,
// while playerObjects and playerIndex go by match seat.
TEST_F(PassPlayTest, TwoPlayersSitDiagonallyAndTheOtherCornersAreHidden) {
  auto& board = StartMatch(2);
  EXPECT_EQ(board.LayoutSeatOf(1, 2), 2);
  EXPECT_TRUE(board.Players[0]->activeSelf());
  EXPECT_FALSE(board.Players[1]->activeSelf());
  EXPECT_TRUE(board.Players[2]->activeSelf());
  EXPECT_FALSE(board.Players[3]->activeSelf());
  for (int layout : {1, 3})
    for (auto& pawn : board.PlayersPawns[layout]) EXPECT_FALSE(pawn->sceneObject().activeSelf());
  for (auto& pawn : board.PlayersPawns[2]) EXPECT_EQ(pawn->playerIndex, 1);
  EXPECT_EQ(Panel(board, 2).Name->text, "Player 2");
  EXPECT_EQ(board.lblTitle->text, "Pass & Play");
  EXPECT_EQ(GameManager::Instance().playerObjects.size(), 2u);
  EXPECT_EQ(GameManager::Instance().playerObjects[1]->id, "_HUM1");
  EXPECT_TRUE(GameManager::Instance().playerObjects[1]->avatar);
  // Seat 0 may roll; the other die is idle and shadowed.
  EXPECT_TRUE(board.PlayersDices[0]->GetComponentInChildren<engine::Button>()->interactable);
  EXPECT_FALSE(board.PlayersDices[2]->GetComponentInChildren<engine::Button>()->interactable);
  EXPECT_TRUE(board.PlayersTimers[0]->activeSelf());
  EXPECT_FALSE(board.PlayersTimers[2]->activeSelf());
  // The size is asserted before the first event is read, since indexing an empty list would crash
  // instead of failing the test. It also proves that starting a match reports exactly one event.
  ASSERT_EQ(analytics->events.size(), 1u);
  EXPECT_EQ(analytics->events[0].name, "game_start");
  EXPECT_EQ(analytics->events[0].fields,
            (std::map<std::string, std::string>{
                {"game_mode", "Classic"}, {"game_type", "PassNPlay"}, {"game_bet", "15000000"}}));
  EXPECT_FALSE(device.IsShown("MainMenu"));
  EXPECT_FALSE(device.IsShown("PassPlay"));
}

// The passes are sent directly, so no clock time is needed. The third one goes from seat 2 back to
// seat 0 and skips the hidden fourth corner; that wrap is also what the "PLAYER BEFORE: 2" and
// "PLAYER AFTER: 0" log lines show.
TEST_F(PassPlayTest, ThreePlayersTakeTurnsInSeatOrder) {
  auto& board = StartMatch(3);
  EXPECT_FALSE(board.Players[3]->activeSelf());
  for (int pass = 0; pass < 3; ++pass) board.SendFinishTurn(PassReason::Timeout);
  EXPECT_EQ(journal->lines,
            (std::vector<std::string>{"turn 0", "pass 0 timeout", "turn 1", "pass 1 timeout",
                                      "turn 2", "pass 2 timeout", "turn 0"}));
  EXPECT_TRUE(Said("SET TURN CALLED"));
  EXPECT_TRUE(Said("PLAYER BEFORE: 2"));
  EXPECT_TRUE(Said("PLAYER AFTER: 0 isbot: False"));
}

TEST_F(PassPlayTest, ATurnThatRunsOutLeavesNoPawnTappable) {
  auto& board = StartMatch(2);
  BoardPosition pawns = board.match()->position();
  // The position is edited on a copy and shown with PlacePawns, with no roll or move played.
  // BoardPawn turns a match seat and pawn number into the pawn id that Place expects.
  pawns.Place(board.match()->BoardPawn(0, 0), 5);
  board.PlacePawns(pawns);
  board.HighlightPawnsToMove(6);  // one out, three in base: all four wait for a tap
  for (auto& pawn : board.PlayersPawns[0]) EXPECT_TRUE(pawn->button()->interactable);
  // The two waits bracket the end of the turn: after 19.9 s seat 0 still holds it, and 0.2 s later
  // it has timed out and seat 1 has it. StartMatch has already used a little of the turn before
  // this point.
  Advance(19.9);
  EXPECT_EQ(journal->lines, std::vector<std::string>{"turn 0"});
  Advance(0.2);
  EXPECT_EQ(journal->lines, (std::vector<std::string>{"turn 0", "pass 0 timeout", "turn 1"}));
  // Both the button and the highlight must be cleared on a timeout, or a pawn of seat 0 could
  // still be tapped during seat 1's turn.
  for (auto& pawn : board.PlayersPawns[0]) {
    EXPECT_FALSE(pawn->button()->interactable);
    EXPECT_FALSE(pawn->highlight->activeSelf());
  }
}

// With four players the seat number is also used as the corner number, so Panel(board, 2) is the
// panel of seat 2, named "Player 3". Finishing passes the turn on by itself, and later rounds
// leave the finished seat out.
TEST_F(PassPlayTest, AFinishedSeatIsSkippedAndListedFirst) {
  auto& board = StartMatch(4);
  board.SendFinishTurn();
  board.SendFinishTurn();  // seat 2 to move
  // Clearing the journal here makes the expected list below start at the finish.
  journal->lines.clear();
  board.SetFinishGame(2);
  EXPECT_TRUE(Said("SET FINISH Player 3"));
  EXPECT_TRUE(Said("set finish call finish turn"));
  EXPECT_FALSE(Panel(board, 2).Active);
  EXPECT_TRUE(Panel(board, 2).finished);
  EXPECT_EQ(Panel(board, 2).Name->text, "");
  EXPECT_FALSE(board.PlayersDices[2]->activeSelf());
  // Seat 3 already holds the turn when the loop starts, so three passes go 3, 0, 1 and then back
  // to 3, stepping over seat 2. A pass sent without a reason is journalled as "landed".
  for (int pass = 0; pass < 3; ++pass) board.SendFinishTurn();
  EXPECT_EQ(journal->lines, (std::vector<std::string>{"finish 2 1", "pass 2 landed", "turn 3",
                                                      "pass 3 landed", "turn 0", "pass 0 landed",
                                                      "turn 1", "pass 1 landed", "turn 3"}));
  // Seat 1 never finishes. Once seats 2, 3 and 0 are done it is appended as the last place, which
  // gives "end 2 3 0 1" and four window rows for three finishes.
  board.SetFinishGame(3);
  board.SetFinishGame(0);  // one seat left: the match ends
  EXPECT_TRUE(board.iFinished);
  EXPECT_EQ(journal->lines.back(), "end 2 3 0 1");
  EXPECT_EQ(WindowNames(),
            (std::vector<std::string>{"Player 3", "Player 4", "Player 1", "Player 2"}));
  EXPECT_EQ(Window().lblPrizeCoin[0]->text, "0");
  EXPECT_EQ(Window().lblPrizeCoin[1]->text, "0");
  EXPECT_TRUE(Said("Players Finished Games List Name Player 2"));
  // The turn clocks are hidden and nothing passes any more.
  for (auto& timer : board.PlayersTimers) EXPECT_FALSE(timer->activeSelf());
  // The line count is taken after the end, so one extra pass or turn line from the late
  // SendFinishTurn would show.
  const size_t lines = journal->lines.size();
  board.SendFinishTurn();
  EXPECT_EQ(journal->lines.size(), lines);
}

// An empty name typed over the default counts as a chosen name: it is kept as an empty string and
// not replaced by "Player 2", even in the finish window, where the winner's row is blank.
TEST_F(PassPlayTest, TwoPlayersEndAtTheFirstFinishAndAnEmptyNameStaysEmpty) {
  auto& board = StartMatch(2, {{1, ""}});
  EXPECT_EQ(GameManager::Instance().opponentsNames[1], std::optional<std::string>(""));
  EXPECT_EQ(GameManager::Instance().playerObjects[1]->name, "");
  board.SendFinishTurn();  // seat 1 to move
  board.SetFinishGame(1);
  EXPECT_TRUE(board.iFinished);
  EXPECT_TRUE(board.FinishWindowActive);
  EXPECT_EQ(WindowNames(), (std::vector<std::string>{"", "Player 1"}));
  // FinishWindowActive is already set when SetFinishGame returns, but the view itself is only
  // checked after 0.3 s of frames.
  Advance(0.3);
  EXPECT_TRUE(device.IsShown("GameOver"));
}

TEST_F(PassPlayTest, LeavingAfterTheEndThenPlayingAgain) {
  auto& board = StartMatch(2);
  board.SetFinishGame(0);
  Advance(0.3);
  // The fallback of -1 lets the same comparison work whether or not the key has been stored yet.
  const int played = device.app().prefs().GetInt("GamesPlayed", -1);

  // Without the finish window handled, leaving only shows it again.
  UIManager::Instance().viewGameOver->Hide();
  Advance(0.3);
  board.LeaveGame(false);
  Advance(0.3);
  EXPECT_TRUE(device.IsShown("GameOver"));
  EXPECT_FALSE(device.IsShown("MainMenu"));
  EXPECT_EQ(device.app().prefs().GetInt("GamesPlayed", -1), played);

  // Passing true counts the game, resets the room state and takes the board down. The reference
  // `board` is dead once the frames below have run, so nothing after them may use it.
  board.LeaveGame(true);
  Advance(0.5);
  EXPECT_TRUE(device.IsShown("MainMenu"));
  EXPECT_FALSE(device.IsShown("GameOver"));
  EXPECT_FALSE(device.IsShown("Game"));
  EXPECT_EQ(device.app().prefs().GetInt("GamesPlayed"), 2);  // absent reads as 1
  auto& manager = GameManager::Instance();
  EXPECT_FALSE(manager.roomOwner);
  // Three entries without a value are expected, which differs from three empty strings: an empty
  // string is a name or id that was given.
  EXPECT_EQ(manager.opponentsIDs, (std::vector<std::optional<std::string>>(3)));
  // The board goes 0.1 s after the match view has hidden.
  EXPECT_EQ(device.app().scene().GetComponentInChildren<PassPlayGUIController>(), nullptr);

  journal->lines.clear();
  // The second match must start from nothing: no finished pawns, no end flag, and a journal
  // holding only its own first turn.
  auto& second = StartMatch(3, {}, true);
  EXPECT_EQ(manager.mode, MyGameMode::Mini);
  EXPECT_EQ(manager.playerObjects.size(), 3u);
  EXPECT_EQ(second.match()->FinishedPawns(2), 0);
  EXPECT_FALSE(second.iFinished);
  EXPECT_EQ(journal->lines, std::vector<std::string>{"turn 0"});
}

TEST_F(PassPlayTest, APersonPlaysAFourPlayerMatchToItsEndAndGoesHome) {
  // The driver is put into the scene before the match is set up. After that the test only steps
  // frames until the finish window comes up.
  device.app().scene().CreateChild("Person").AddComponent<PersonDriver>(PlayPolicy::Random, 3);
  auto& board = StartMatch(4);
  // The Ref can tell later whether the controller still exists, which the plain reference cannot.
  engine::Ref<PassPlayGUIController> alive(&board);
  ASSERT_TRUE([&] {
    // The limit is 216000 frames, two hours of device time at 30 frames a second. A match that
    // stalls makes the lambda return false and fails the test instead of looping forever.
    for (int frame = 0; frame < 30 * 3600 * 2; ++frame) {
      if (board.FinishWindowActive) return true;
      device.Step(kFrame);
    }
    return false;
  }());
  EXPECT_EQ(board.playersFinished().size(), 3u);
  EXPECT_EQ(Window().shownRows(), 4);
  int finishes = 0;
  for (auto& line : journal->lines) finishes += line.starts_with("finish");
  EXPECT_EQ(finishes, 3);
  EXPECT_TRUE(journal->lines.back().starts_with("end"));
  // The match record agrees with the board it drove: every pawn where the
  // board shows it, the same finishing order, and nothing refused.
  EXPECT_FALSE(Said("The match refused"));
  ASSERT_TRUE(board.match());
  const MatchState& match = *board.match();
  for (int seat : match.finishingOrder()) EXPECT_EQ(match.FinishedPawns(seat), 4);
  for (int seat = 0; seat < match.seatCount(); ++seat) {
    const auto& pawns = board.playerObjects[seat]->pawns;
    for (int p = 0; p < Board::kPawnsPerSeat; ++p) {
      // The rules' path index and the place the pawn is drawn at are separate records, so
      // comparing them for every pawn catches a board that drifted from its match.
      const auto* pawn = pawns[p]->GetComponent<PawnController>();
      EXPECT_EQ(match.PathIndex(seat, p), pawn->ShownAt()) << "seat " << seat << " pawn " << p;
    }
  }
  std::vector<int> told;  // the finishes the board told its observer
  // In "finish 2 1" the seat is the character at index 7, so '2' - '0' gives 2. One digit is
  // enough because seats run from 0 to 3.
  for (auto& line : journal->lines)
    if (line.starts_with("finish")) told.push_back(line[7] - '0');
  EXPECT_EQ(match.finishingOrder(), told);

  Advance(0.3);
  ASSERT_TRUE(device.Tap("GameOver/Panel/BtnHome"));
  Advance(0.5);
  EXPECT_TRUE(device.IsShown("MainMenu"));
  EXPECT_FALSE(device.IsShown("Game"));
  // The Ref turns false once the controller is gone, so going home has destroyed the board and not
  // merely hidden it.
  EXPECT_FALSE(alive);
}

}  // namespace
}  // namespace zelmora::testing
