// Pawns on a real Classic board: stacking on shared squares, walks and
// leaving the base with their timings, landings with captures and finishes.

#include <cmath>

#include "board/ludo_path_object_controller.h"
#include "board_fixture.h"

namespace zelmora::testing {
namespace {

using engine::Vec2;

// Path index of square `id` on `seat`'s path.
int IndexOn(const Board& board, int seat, SquareId id) {
  const auto path = board.path(seat);
  for (size_t i = 0; i < path.size(); ++i)
    if (path[i] == id) return static_cast<int>(i);
  ADD_FAILURE() << "square " << id << " is not on seat " << seat << "'s path";
  return 0;
}

struct PawnTest : BoardSceneTest {
  Vec2 SquareAt(int seat, int index) { return pawns[seat][0]->path[index]->sceneObject().position; }
  void ExpectAt(PawnController& pawn, float x, float y, float scale) {
    EXPECT_NEAR(pawn.sceneObject().position.x, x, 1e-3);
    EXPECT_NEAR(pawn.sceneObject().position.y, y, 1e-3);
    EXPECT_NEAR(pawn.sceneObject().scale.x, scale, 1e-5);
    EXPECT_NEAR(pawn.sceneObject().scale.y, scale, 1e-5);
  }
};

TEST_F(PawnTest, TwoPassPlayPawnsSpreadWithTheLocalSeatFirstAndUnderneath) {
  MakeSeats<PassPlayPawnController>(2);
  PawnController& local = *pawns[0][0];
  PawnController& other = *pawns[1][0];
  const SquareId shared = board.SquareAt(0, 20);
  // The other seat arrived first; the local seat is still drawn first.
  Place(other, IndexOn(board, 1, shared));
  Place(local, 20);
  local.RepositionPawns(2, 20);
  const Vec2 centre = SquareAt(0, 20);
  ExpectAt(local, centre.x - 12.5f, centre.y, 0.95f * 0.75f);
  ExpectAt(other, centre.x + 12.5f, centre.y, 0.95f * 0.75f);
  EXPECT_LT(local.sceneObject().siblingIndex(), other.sceneObject().siblingIndex());

  // One leaves: the other is back on the centre at its full board scale.
  controller->steps = 2;
  local.MoveBySteps(2);
  ExpectAt(other, centre.x, centre.y, 0.75f);
  EXPECT_FALSE(local.path[20]->Contains(&local));
}

TEST_F(PawnTest, FourOnlinePawnsSpreadWithTheLocalSeatLastAndOnTop) {
  GameManager::Instance().type = MyGameType::OnlineRandom;
  MakeSeats<LudoPawnController>(4);
  const SquareId shared = board.SquareAt(0, 20);
  for (int seat = 0; seat < 4; ++seat) Place(*pawns[seat][0], IndexOn(board, seat, shared));
  pawns[2][0]->RepositionPawns(4, IndexOn(board, 2, shared));
  const Vec2 centre = SquareAt(0, 20);
  const float scale = 0.85f * 0.75f;
  ExpectAt(*pawns[3][0], centre.x - 28.125f, centre.y, scale);
  ExpectAt(*pawns[2][0], centre.x - 9.375f, centre.y, scale);
  ExpectAt(*pawns[1][0], centre.x + 9.375f, centre.y, scale);
  ExpectAt(*pawns[0][0], centre.x + 28.125f, centre.y, scale);
  EXPECT_EQ(pawns[0][0]->sceneObject().siblingIndex(), pieces->childCount() - 1);
  // The online pawn finds its controller by the object's name.
  EXPECT_EQ(pawns[0][0]->controller.get(), controller);
}

TEST_F(PawnTest, AWalkOfFiveStepsLandsAfterOneAndAHalfSecondsLeavingFootprints) {
  MakeSeats<PassPlayPawnController>(2);
  PawnController& pawn = *pawns[0][1];
  Place(pawn, 10);
  int prints = 0;
  auto make = pawn.prfFootStep;
  pawn.prfFootStep = [&prints, make](engine::SceneObject& parent) -> engine::SceneObject& {
    ++prints;
    return make(parent);
  };
  controller->steps = 5;
  pawn.PlayLocalMove();
  EXPECT_EQ(pawn.Position(), 15);  // the destination at once, the picture follows
  EXPECT_EQ(journal->lines, (std::vector<std::string>{"unhighlight", "move 0.1 10>15"}));
  // Each step starts on the frame it is due; the last ends within a frame of 1.5 s.
  Advance(1.4);
  EXPECT_FALSE(device.app().log().capture().Contains("move finished call finish turn"));
  Advance(0.15);
  EXPECT_TRUE(device.app().log().capture().Contains("move finished call finish turn"));
  EXPECT_EQ(prints, 5);
  EXPECT_EQ(pawn.sceneObject().position, SquareAt(0, 15));
  EXPECT_TRUE(pawn.path[15]->Contains(&pawn));
  EXPECT_EQ(device.audio().Count("clipPieceMove"), 6);  // the tap, then one per step
  // The turn passes a second after the landing; the footprints are gone.
  Advance(0.95);
  EXPECT_EQ(journal->lines.back(), "pass landed");
  ASSERT_EQ(controller->passTimes.size(), 1u);
  EXPECT_NEAR(controller->passTimes[0], 2.5, 0.05);
  EXPECT_EQ(FootSteps(), 0);
}

TEST_F(PawnTest, LeavingTheBaseTakesHalfASecondAndResolvesOnSquareZero) {
  MakeSeats<PassPlayPawnController>(2);
  PawnController& pawn = *pawns[0][3];
  controller->steps = 6;
  controller->match->Apply(RollEvent{0, 6});  // the six earns another roll
  pawn.PlayLocalMove();
  EXPECT_TRUE(pawn.OnBoard());
  Advance(0.45);
  EXPECT_FALSE(pawn.path[0]->Contains(&pawn));
  Advance(0.1);
  EXPECT_TRUE(pawn.path[0]->Contains(&pawn));
  EXPECT_EQ(pawn.sceneObject().position, SquareAt(0, 0));
  EXPECT_NEAR(pawn.sceneObject().scale.x, 0.75f, 1e-5);
  auto* die = GameManager::Instance().currentPlayer->dice->GetComponent<DiceController>();
  EXPECT_TRUE(die->button->interactable);  // rolls again
}

TEST_F(PawnTest, LandingOnALoneOpponentSendsItHomeAndTheMoverRollsAgain) {
  MakeSeats<PassPlayPawnController>(3);
  PawnController& mover = *pawns[0][0];
  PawnController& victim = *pawns[2][0];
  const Vec2 base = victim.initPosition;
  Place(mover, 9);
  Place(victim, IndexOn(board, 2, board.SquareAt(0, 12)));
  auto& seat0 = *GameManager::Instance().playerObjects[0];
  controller->steps = 3;
  mover.PlayLocalMove();
  Advance(1.5);  // the walk, then the victim's return
  EXPECT_TRUE(journal->Has("capture 2.0 by 0"));
  EXPECT_TRUE(controller->RollsAgain(0));
  EXPECT_TRUE(seat0.canEnterHome);
  EXPECT_FALSE(seat0.homeLockObjects->activeSelf());
  EXPECT_EQ(victim.Position(), kInBase);
  EXPECT_EQ(victim.ShownAt(), kInBase);
  EXPECT_EQ(victim.sceneObject().position, base);
  EXPECT_EQ(device.audio().Count("clipPieceKill"), 1);
  EXPECT_FALSE(device.app().log().capture().Contains("move finished call finish turn"));

  // Back on the board, the captured pawn has the board's size again.
  controller->steps = 6;
  victim.PlayOtherMove();
  Advance(0.6);
  EXPECT_NEAR(victim.sceneObject().scale.x, 0.75f, 1e-5);
}

TEST_F(PawnTest, APairIsNotCapturedButALoneSeatBesideItIs) {
  MakeSeats<PassPlayPawnController>(3);
  PawnController& mover = *pawns[0][0];
  const SquareId target = board.SquareAt(0, 30);
  Place(*pawns[1][0], IndexOn(board, 1, target));
  Place(*pawns[2][0], IndexOn(board, 2, target));
  Place(*pawns[2][1], IndexOn(board, 2, target));
  Place(mover, 28);
  controller->steps = 2;
  mover.PlayLocalMove();
  Advance(0.7);
  EXPECT_TRUE(journal->Has("capture 1.0 by 0"));
  EXPECT_FALSE(journal->Has("capture 2.0 by 0"));
  EXPECT_FALSE(journal->Has("capture 2.1 by 0"));
  // The mover and the pair share the square, three side by side.
  const float centre = SquareAt(0, 30).x;
  std::vector<float> xs;
  for (auto& pawn : mover.path[30]->pawns) xs.push_back(pawn->sceneObject().position.x - centre);
  std::sort(xs.begin(), xs.end());
  ASSERT_EQ(xs.size(), 3u);
  EXPECT_NEAR(xs[0], -50.f / 3, 1e-3);
  EXPECT_NEAR(xs[1], 0, 1e-3);
  EXPECT_NEAR(xs[2], 50.f / 3, 1e-3);
}

// A replayed walk captures a pawn whose own next move arrives before the
// walk lands (the devices' events outrun the drawing). The match has the
// pawn in its base already: it goes home at once and leaves from there,
// and the landing does not send it home a second time.
TEST_F(PawnTest, ACapturedPawnMovingBeforeTheCaptureLandsLeavesFromItsBase) {
  MakeSeats<LudoPawnController>(3);
  PawnController& mover = *pawns[0][0];
  PawnController& victim = *pawns[2][0];
  const int target = IndexOn(board, 2, board.SquareAt(0, 12));
  Place(mover, 9);
  Place(victim, target);
  controller->steps = 3;
  mover.PlayOtherMove();
  EXPECT_EQ(victim.Position(), kInBase);
  Advance(0.4);  // the mover is one step on
  controller->steps = 6;
  victim.PlayOtherMove();
  Advance(1.5);  // both walks end
  EXPECT_FALSE(device.app().log().capture().Contains("Pawn cannot walk"));
  const auto& lines = journal->lines;
  const auto capture = std::find(lines.begin(), lines.end(), "capture 2.0 by 0");
  const auto leave = std::find(lines.begin(), lines.end(), "move 2.0 -1>0");
  ASSERT_NE(capture, lines.end());
  EXPECT_LT(capture, leave);  // the capture is told before the move that follows it
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "capture 2.0 by 0"), 1);
  EXPECT_EQ(device.audio().Count("clipPieceKill"), 1);
  // The drawing agrees with the match.
  EXPECT_EQ(victim.Position(), 0);
  EXPECT_EQ(victim.ShownAt(), 0);
  EXPECT_TRUE(victim.path[0]->Contains(&victim));
  EXPECT_EQ(victim.sceneObject().position, victim.path[0]->sceneObject().position);
  EXPECT_EQ(mover.ShownAt(), 12);
  EXPECT_FALSE(mover.path[12]->Contains(&victim));
}

struct FinishCase {
  const char* name;
  int finishedBefore;
  bool local;  // PlayLocalMove (this device) or PlayOtherMove (replayed)
  int finishedAfter;
  bool seatFinished;
  bool rollsAgainHere;  // the seat's die is offered again on this device
};

TEST_F(PawnTest, ReachingTheFinalSquare) {
  const FinishCase cases[] = {
      {"third pawn rolls again", 2, true, 3, false, true},
      {"fourth pawn ends the seat's game", 3, true, 4, true, false},
      {"a replayed move is counted by its sender", 2, false, 3, false, false},
      {"a replayed fourth pawn is its sender's finish", 3, false, 4, false, false},
  };
  const int last = static_cast<int>(board.pathLength()) - 1;
  for (const FinishCase& c : cases) {
    SCOPED_TRACE(c.name);
    TearDownBoard();
    MakeSeats<PassPlayPawnController>(2);
    auto& seat = *GameManager::Instance().playerObjects[0];
    for (int p = 0; p < c.finishedBefore; ++p) Place(*pawns[0][p], last);
    GameManager::Instance().diceShot = false;
    auto* die = seat.dice->GetComponent<DiceController>();
    die->button->interactable = false;
    PawnController& pawn = *pawns[0][c.finishedBefore];
    Place(pawn, last - 2);
    controller->steps = 2;
    c.local ? pawn.PlayLocalMove() : pawn.PlayOtherMove();
    Advance(2.0);
    EXPECT_EQ(controller->match->FinishedPawns(0), c.finishedAfter);
    EXPECT_EQ(journal->Has("seat finished"), c.seatFinished);
    EXPECT_EQ(die->button->interactable, c.rollsAgainHere);
    const bool passed = !journal->lines.empty() && journal->lines.back().starts_with("pass");
    EXPECT_EQ(passed, false);  // nobody passes a turn after reaching home here
    EXPECT_EQ(pawn.IsFinished(), true);
  }
}

}  // namespace
}  // namespace zelmora::testing
