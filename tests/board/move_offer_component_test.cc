// The move offer through a minimal controller: what happens after a roll for
// a human seat (move by itself, wait for a tap, pass the turn) and which pawn
// a computer seat chooses after its think time.

#include "board_fixture.h"
#include "core/config/play_options.h"

namespace zelmora::testing {
namespace {

struct MoveOfferTest : BoardSceneTest {
  bool Highlighted(int seat, int pawn) { return pawns[seat][pawn]->button()->interactable; }
  std::vector<std::string> Moves() {
    std::vector<std::string> moves;
    for (auto& line : journal->lines)
      if (line.starts_with("move") || line.starts_with("pass")) moves.push_back(line);
    return moves;
  }
};

struct HumanCase {
  const char* name;
  std::vector<int> onBoard;  // path index per pawn, −1 in the base
  int sixesBefore;
  int roll;
  std::vector<std::string> atOnce;       // moves and passes right after the roll
  std::vector<std::string> afterSecond;  // … and one second later
  int highlighted;                       // pawns left waiting for a tap
  int pauses;                            // of the clock, by the offer or the move
};

TEST_F(MoveOfferTest, HumanSeat) {
  const HumanCase cases[] = {
      {"six with all in base: the last pawn leaves",
       {-1, -1, -1, -1},
       0,
       6,
       {"move 0.3 -1>0"},
       {"move 0.3 -1>0"},
       0,
       1},
      {"the only movable pawn moves",
       {5, -1, -1, -1},
       0,
       3,
       {"move 0.0 5>8"},
       {"move 0.0 5>8"},
       0,
       1},
      {"six with one out: all four wait for a tap", {5, -1, -1, -1}, 0, 6, {}, {}, 4, 0},
      {"third six is not played", {5, -1, -1, -1}, 2, 6, {}, {"pass third-six"}, 0, 0},
      {"nothing can move", {-1, -1, -1, -1}, 0, 4, {}, {"pass no-move"}, 0, 1},
  };
  for (const HumanCase& c : cases) {
    SCOPED_TRACE(c.name);
    TearDownBoard();
    MakeSeats<PassPlayPawnController>(2);
    for (int p = 0; p < 4; ++p)
      if (c.onBoard[p] >= 0) Place(*pawns[0][p], c.onBoard[p]);
    // The match has the sixes before this roll, and the roll.
    for (int six = 0; six < c.sixesBefore; ++six) controller->match->Apply(RollEvent{0, 6});
    const bool rollAgain = controller->match->Apply(RollEvent{0, c.roll}).effects.rollAgain;
    const int pauses = controller->pauses;
    controller->HighlightPawnsToMove(c.roll);
    EXPECT_EQ(Moves(), c.atOnce);
    int highlighted = 0;
    for (int p = 0; p < 4; ++p) highlighted += Highlighted(0, p);
    EXPECT_EQ(highlighted, c.highlighted);
    EXPECT_EQ(controller->pauses - pauses, c.pauses);
    Advance(0.95);
    EXPECT_EQ(Moves(), c.atOnce);
    Advance(0.1);
    EXPECT_EQ(Moves(), c.afterSecond);
    EXPECT_EQ(rollAgain, c.roll == 6 && c.sixesBefore < 2);
  }
}

struct ComputerCase {
  const char* name;
  int roll;
  // Pawns of seat 0 (the computer) and lone pawns of seat 2, by seat-0 path
  // index of their square; −1 stays in the base.
  std::vector<int> mine;
  std::vector<int> theirs;
  std::string chosen;
};

TEST_F(MoveOfferTest, ComputerSeatChoosesTheHighestScoreAfterItsThinkTime) {
  const int last = board.pathLength() - 1;
  const ComputerCase cases[] = {
      {"reaching home (1000) beats a capture (500)",
       3,
       {30, last - 3, -1, -1},
       {33},
       "move 0.1 53>56"},
      {"equal scores: the first in seat order", 2, {30, 40, -1, -1}, {}, "move 0.0 30>32"},
      {"a plain move (0) beats leaving safety (-100)", 2, {8, 30, -1, -1}, {}, "move 0.1 30>32"},
      {"joining its own pawn (700) beats a capture (500)",
       2,
       {30, 40, 42, -1},
       {32},
       "move 0.1 40>42"},
  };
  for (const ComputerCase& c : cases) {
    SCOPED_TRACE(c.name);
    TearDownBoard();
    MakeSeats<PassPlayPawnController>(3, {true, false, false});
    GameManager::Instance().botDelays = {0.5f, 2.0f};
    controller->botCounter = 0;
    for (int p = 0; p < 4; ++p)
      if (c.mine[p] >= 0) Place(*pawns[0][p], c.mine[p]);
    for (size_t i = 0; i < c.theirs.size(); ++i) {
      const SquareId square = board.SquareAt(0, c.theirs[i]);
      const auto path = board.path(2);
      const int index =
          static_cast<int>(std::find(path.begin(), path.end(), square) - path.begin());
      Place(*pawns[2][i], index);
    }
    controller->HighlightPawnsToMove(c.roll);
    Advance(1.95);  // the think time is the ring's second entry
    EXPECT_EQ(Moves(), std::vector<std::string>{});
    Advance(0.1);
    EXPECT_EQ(Moves(), std::vector<std::string>{c.chosen});
    EXPECT_EQ(controller->botCounter, 1);
  }
}

}  // namespace
}  // namespace zelmora::testing

namespace zelmora::testing {
namespace {

// A player's only move moves by itself unless auto-move is off for the
// match's kind: off by default online, on by default otherwise.
TEST_F(MoveOfferTest, AutoMoveFollowsTheSettingOfTheMatchKind) {
  const struct {
    const char* name;
    MyGameType type;
    int preference;  // −1: the default
    std::vector<int> onBoard;
    int roll;
    bool movesAtOnce;
    int highlighted;
  } cases[] = {
      {"pass-and-play by default", MyGameType::PassNPlay, -1, {5, -1, -1, -1}, 3, true, 0},
      {"computer match by default", MyGameType::VsComputer, -1, {5, -1, -1, -1}, 3, true, 0},
      {"online by default", MyGameType::OnlineRandom, -1, {5, -1, -1, -1}, 3, false, 1},
      {"private room by default", MyGameType::Private, -1, {-1, -1, -1, -1}, 6, false, 4},
      {"online turned on", MyGameType::OnlineRandom, 1, {5, -1, -1, -1}, 3, true, 0},
      {"pass-and-play turned off", MyGameType::PassNPlay, 0, {5, -1, -1, -1}, 3, false, 1},
      {"turned off, all in base", MyGameType::PassNPlay, 0, {-1, -1, -1, -1}, 6, false, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDownBoard();
    auto& prefs = device.app().prefs();
    prefs.DeleteKey(std::string(kAutoMoveOfflineKey));
    prefs.DeleteKey(std::string(kAutoMoveOnlineKey));
    if (c.preference >= 0) SetAutoMoves(prefs, c.type, c.preference == 1);
    GameManager::Instance().type = c.type;
    MakeSeats<PassPlayPawnController>(2);
    for (int p = 0; p < 4; ++p)
      if (c.onBoard[p] >= 0) Place(*pawns[0][p], c.onBoard[p]);
    controller->HighlightPawnsToMove(c.roll);
    EXPECT_EQ(!Moves().empty(), c.movesAtOnce);
    int highlighted = 0;
    for (int p = 0; p < 4; ++p) highlighted += Highlighted(0, p);
    EXPECT_EQ(highlighted, c.highlighted);
  }
  GameManager::Instance().type = MyGameType::PassNPlay;
}

// While the pointer rests on an offered pawn, its landing square is ringed
// and named; pointing away, or at a pawn not offered, shows nothing.
TEST_F(MoveOfferTest, AnOfferedPawnShowsWhereItWouldLand) {
  const int final = board.finalIndex();
  const struct {
    const char* name;
    int from;  // seat 0 pawn 0; pawn 1 stands at 30 so that the offer waits
    int roll;
    bool opponentThere;
    const char* word;
  } cases[] = {
      {"a capture", 10, 4, true, "Capture!"},
      {"home", final - 3, 3, false, "Home!"},
      {"the home column", final - 5, 2, false, "Safe"},
      {"a plain square", 10, 4, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDownBoard();
    MakeSeats<PassPlayPawnController>(2);
    Place(*pawns[0][0], c.from);
    Place(*pawns[0][1], 30);
    const int target = c.from + c.roll;
    ASSERT_FALSE(target < board.firstPrivateIndex() &&
                 board.square(board.SquareAt(0, target)).safe);
    if (c.opponentThere) {
      int theirs = 0;
      while (board.SquareAt(1, theirs) != board.SquareAt(0, target)) ++theirs;
      Place(*pawns[1][0], theirs);
    }
    controller->HighlightPawnsToMove(c.roll);
    ASSERT_TRUE(Moves().empty());
    ASSERT_TRUE(Highlighted(0, 0));

    pawns[0][0]->button()->onPointed.Invoke(true);
    engine::SceneObject* hint = pieces->Find("LandingHint");
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->activeSelf());
    EXPECT_EQ(hint->position.x, pawns[0][0]->path[target]->sceneObject().position.x);
    EXPECT_EQ(hint->position.y, pawns[0][0]->path[target]->sceneObject().position.y);
    engine::SceneObject* text = hint->Find("Text");
    EXPECT_EQ(text->activeSelf(), std::string(c.word) != "");
    EXPECT_EQ(text->Find("Label")->GetComponent<engine::Label>()->text, c.word);

    pawns[0][0]->button()->onPointed.Invoke(false);
    EXPECT_FALSE(hint->activeSelf());
    // A pawn of the other seat is not offered.
    pawns[1][1]->button()->onPointed.Invoke(true);
    EXPECT_FALSE(hint->activeSelf());
    // Tapping the offered pawn moves it and the hint goes.
    pawns[0][0]->button()->onPointed.Invoke(true);
    EXPECT_TRUE(hint->activeSelf());
    pawns[0][0]->button()->Press();
    EXPECT_FALSE(hint->activeSelf());
  }
}

}  // namespace
}  // namespace zelmora::testing
