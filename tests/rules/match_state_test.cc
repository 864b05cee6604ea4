/*
 * Feeds events to MatchState::Apply and checks the verdict together with the effects and the state
 * left behind. A parameterised table covers the refusals, while accepted events are played in
 * short scenes, some of them starting from pawns placed on a BoardPosition. Seeded whole matches
 * and exhaustive counts of move sequences then drive the same entry point at length. The usual
 * path is a roll, a move if the phase asks for one, then a turn end or a finish; the scenes depart
 * from it to provoke a refusal or a special effect.
 */
#include "rules/match_state.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace zelmora {
namespace {

// Match seat and board seat are the same number here, so tests built on this setup can use either.
// firstSeat keeps its default, and the tests count on Ann, seat 0, opening the match.
MatchSetup ThreeSeats(TurnOrder order) {
  MatchSetup setup;
  setup.board = BoardKind::Classic;
  setup.turnOrder = order;
  setup.seats = {
      {"ann", SeatKind::Human, 0}, {"ben", SeatKind::Human, 1}, {"_BOT2", SeatKind::Computer, 2}};
  return setup;
}

// --- Refused events: each rule once -------------------------------------------------

struct RefusedCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits or
  // underscores.
  const char* name;
  std::vector<MatchEvent> before;  // applied locally first, each accepted
  MatchEvent event;
  EventSender sender;
  Refusal refusal;
};

class RefusedEvent : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedEvent, IsRefusedByItsRuleAndChangesNothing) {
  const RefusedCase& c = GetParam();
  MatchSetup setup = ThreeSeats(TurnOrder::Strict);
  // A seat that is out is part of the setup here, not the result of an event, so it must be marked
  // before the state is built. Seat 1 is the one that the matching row tries to finish.
  if (c.refusal == Refusal::SeatNotPlaying) setup.seats[1].status = SeatStatus::Out;
  MatchState state(setup);
  for (const MatchEvent& e : c.before) ASSERT_TRUE(state.Apply(e).accepted());
  // Copied after the preparing events, so the final comparison covers the refused event alone.
  const MatchState before = state;

  const ApplyResult result = state.Apply(c.event, c.sender);
  EXPECT_EQ(result.refusal, c.refusal) << RefusalName(result.refusal);
  EXPECT_FALSE(result.accepted());
  EXPECT_TRUE(state == before);
}

// Each row satisfies the other rules that could get in the way, so that the named one decides.
// RollOutOfTurn is sent by Ben for his own seat, otherwise NotSendersSeat could answer. In
// MoveNotAllowed the 5 matches the pending roll, but pawn 1 is still in the base and needs a 6.
const RefusedCase kRefused[] = {
    {"SeatOutOfRange", {}, RollEvent{3, 6}, EventSender::Local(), Refusal::SeatOutOfRange},
    {"PawnOutOfRange", {RollEvent{0, 6}}, MoveEvent{0, 4, 6}, {}, Refusal::PawnOutOfRange},
    {"ValueOutOfRange", {}, RollEvent{0, 7}, {}, Refusal::ValueOutOfRange},
    {"NotSendersSeat", {}, RollEvent{0, 6}, EventSender::Remote("ben"), Refusal::NotSendersSeat},
    {"ComputerSeat", {}, RollEvent{2, 6}, EventSender::Remote("ben"), Refusal::ComputerSeat},
    {"SeatNotPlaying", {}, FinishEvent{1}, {}, Refusal::SeatNotPlaying},
    {"RollOutOfTurn", {}, RollEvent{1, 6}, EventSender::Remote("ben"), Refusal::RollOutOfTurn},
    {"RollNotDue", {RollEvent{0, 6}}, RollEvent{0, 6}, {}, Refusal::RollNotDue},
    {"MoveOutOfTurn", {}, MoveEvent{1, 0, 6}, EventSender::Remote("ben"), Refusal::MoveOutOfTurn},
    {"MoveNotRolled", {RollEvent{0, 6}}, MoveEvent{0, 0, 5}, {}, Refusal::MoveNotRolled},
    {"MoveNotAllowed",
     {RollEvent{0, 6}, MoveEvent{0, 0, 6}, RollEvent{0, 5}},
     MoveEvent{0, 1, 5},
     {},
     Refusal::MoveNotAllowed},
    {"TurnEndNotCurrent",
     {},
     TurnEndEvent{1},
     EventSender::Remote("ben"),
     Refusal::TurnEndNotCurrent},
    {"TurnEndNotDue", {RollEvent{0, 6}}, TurnEndEvent{0}, {}, Refusal::TurnEndNotDue},
    {"FinishNotOnBoard", {}, FinishEvent{0}, EventSender::Remote("ann"), Refusal::FinishNotOnBoard},
    {"PawnNotReturnable", {}, ReturnPawnEvent{0, 0}, {}, Refusal::PawnNotReturnable},
};

INSTANTIATE_TEST_SUITE_P(MatchState, RefusedEvent, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MatchStateRefusal, EveryRuleHasItsOwnName) {
  std::vector<std::string_view> names;
  // The bound relies on the refusals being numbered without gaps and on PawnNotReturnable being
  // the last; a value added after it would go unchecked until the bound moves. Zero is included,
  // so the name for acceptance must differ too.
  for (int r = 0; r <= static_cast<int>(Refusal::PawnNotReturnable); ++r) {
    const std::string_view name = RefusalName(static_cast<Refusal>(r));
    EXPECT_EQ(std::count(names.begin(), names.end(), name), 0) << name;
    names.push_back(name);
  }
}

// --- Accepted events and their effects -----------------------------------------------

TEST(MatchStateTurn, TimedOutTurnEndsAtAnyPointAndTheMasterMayAnnounceIt) {
  MatchState state(ThreeSeats(TurnOrder::Strict));
  // The 6 leaves a move due, a point where an ordinary turn end is refused as TurnEndNotDue. The
  // true flag in the turn end event is what lets it through.
  ASSERT_TRUE(state.Apply(RollEvent{0, 6}).accepted());
  // Ben is the master client here: he may pass Ann's expired turn.
  const ApplyResult pass =
      state.Apply(TurnEndEvent{0, true}, EventSender::Remote("ben", /*passesOtherTurns=*/true));
  ASSERT_TRUE(pass.accepted()) << RefusalName(pass.refusal);
  // The unused 6 is dropped with the turn, and so is the run of sixes, so Ben starts with neither.
  EXPECT_EQ(pass.effects.nextSeat, 1);
  EXPECT_EQ(state.pendingRoll(), 0);
  EXPECT_EQ(state.sixesInRow(), 0);
  // Her own announcement of the same end arrives second.
  EXPECT_EQ(state.Apply(TurnEndEvent{0, true}, EventSender::Remote("ann")).refusal,
            Refusal::TurnEndNotCurrent);
}

TEST(MatchStateTurn, ThirdSixForfeitsAndANoMoveRollEndsTheTurn) {
  MatchState state(ThreeSeats(TurnOrder::Strict));
  // Pawn 0 leaves the base with the first six and walks from index 0 to 6 with the second. Both
  // moves keep the turn with Ann, which is needed to reach a third six in one run.
  ASSERT_TRUE(state.Apply(RollEvent{0, 6}).accepted());
  ASSERT_TRUE(state.Apply(MoveEvent{0, 0, 6}).effects.rollAgain);
  ASSERT_TRUE(state.Apply(RollEvent{0, 6}).effects.rollAgain);
  ASSERT_TRUE(state.Apply(MoveEvent{0, 0, 6}).effects.rollAgain);
  const ApplyResult third = state.Apply(RollEvent{0, 6});
  // The third six goes straight to the end phase without a move, so even a move that matches its
  // value is refused as not rolled.
  EXPECT_TRUE(third.effects.forfeitsTurn);
  EXPECT_EQ(state.phase(), TurnPhase::End);
  EXPECT_EQ(state.Apply(MoveEvent{0, 0, 6}).refusal, Refusal::MoveNotRolled);
  EXPECT_EQ(state.Apply(TurnEndEvent{0}).effects.nextSeat, 1);

  // Ben's pawns are all in the base, where a 3 moves none of them.
  const ApplyResult stuck = state.Apply(RollEvent{1, 3});
  EXPECT_TRUE(stuck.effects.noMove);
  EXPECT_EQ(state.pendingRoll(), 3);  // kept until the turn ends
  EXPECT_EQ(state.phase(), TurnPhase::End);
}

TEST(MatchStateTurn, RelayedOrderPlaysALateMoveOnTheBoardOnly) {
  MatchState state(ThreeSeats(TurnOrder::Relayed));
  ASSERT_TRUE(state.Apply(RollEvent{0, 6}).accepted());
  // Moves the turn to Ben while Ann's 6 is still unplayed. Under the strict order her next roll
  // would be refused as out of turn; the relayed order accepts it and marks it late.
  ASSERT_TRUE(state.Apply(TurnEndEvent{0, true}, EventSender::Remote("ben", true)).accepted());
  // Ann's roll and move were sent before the master's pass reached her.
  const ApplyResult roll = state.Apply(RollEvent{0, 6}, EventSender::Remote("ann"));
  const ApplyResult move = state.Apply(MoveEvent{0, 2, 6}, EventSender::Remote("ann"));
  ASSERT_TRUE(roll.accepted());
  ASSERT_TRUE(move.accepted());
  EXPECT_TRUE(roll.effects.late);
  EXPECT_TRUE(move.effects.late);
  // The late 6 brings pawn 2 out of the base to index 0, yet Ben stays current and still has his
  // roll to make.
  EXPECT_EQ(state.PathIndex(0, 2), 0);
  EXPECT_EQ(state.current(), 1);
  EXPECT_EQ(state.phase(), TurnPhase::Roll);
}

TEST(MatchStateMove, CaptureNamesMatchSeatsWhateverTheirBoardSeats) {
  // Seats play on the board turned by a quarter: match seat 0 on board seat 2.
  MatchSetup setup;
  setup.turnOrder = TurnOrder::Strict;
  // The third field is the board seat. Placing pawns and asking the board for squares use board
  // seats 2 and 3, while events, captures and PathIndex use match seats 0 and 1.
  setup.seats = {{"ann", SeatKind::Human, 2}, {"ben", SeatKind::Human, 3}};
  const Board& board = StandardBoard(BoardKind::Classic);
  const int quarter = board.loopLength() / Board::kSeats;
  BoardPosition pawns(board);
  pawns.Place({2, 1}, 10);                // ann
  // Each board seat counts from its own start, a quarter of the loop further on. With a quarter of
  // 13, Ben's index is 10 + 4 - 13 = 1, the same square as Ann's index 14.
  pawns.Place({3, 3}, 10 + 4 - quarter);  // ben, four squares ahead of her
  MatchState state(setup, pawns);
  // A safe square would spare Ben's pawn, so the capture below depends on this.
  ASSERT_FALSE(board.square(board.SquareAt(2, 14)).safe);

  ASSERT_TRUE(state.Apply(RollEvent{0, 4}).accepted());
  const ApplyResult move = state.Apply(MoveEvent{0, 1, 4}, EventSender::Remote("ann"));
  ASSERT_TRUE(move.accepted()) << RefusalName(move.refusal);
  ASSERT_EQ(move.effects.captured.size(), 1u);
  // Ben's pawn was placed as board seat 3 but is reported as match seat 1. The capture also earns
  // another roll, although Ann threw a 4.
  EXPECT_EQ(move.effects.captured[0], (PawnId{1, 3}));
  EXPECT_TRUE(move.effects.rollAgain);
  EXPECT_EQ(state.PathIndex(1, 3), kInBase);
  EXPECT_EQ(state.phase(), TurnPhase::Roll);
}

TEST(MatchStateFinish, LastPawnHomeThenFinishTakesThePlaceAndPassesTheTurn) {
  MatchSetup setup = ThreeSeats(TurnOrder::Strict);
  const Board& board = StandardBoard(BoardKind::Classic);
  BoardPosition pawns(board);
  for (int p = 0; p < 3; ++p) pawns.Place({0, p}, board.finalIndex());
  // Two squares short, so the 2 lands exactly on the final index and completes the four pawns.
  pawns.Place({0, 3}, board.finalIndex() - 2);
  MatchState state(setup, pawns);

  ASSERT_TRUE(state.Apply(RollEvent{0, 2}).accepted());
  const ApplyResult home = state.Apply(MoveEvent{0, 3, 2});
  EXPECT_TRUE(home.effects.allPawnsHome);
  // A pawn reaching home normally earns another roll, but the seat's last one does not, as it has
  // nothing left to move.
  EXPECT_FALSE(home.effects.rollAgain);
  const ApplyResult finish = state.Apply(FinishEvent{0}, EventSender::Remote("ann"));
  ASSERT_TRUE(finish.accepted()) << RefusalName(finish.refusal);
  // Places count from zero. Finishing passes the turn by itself, with no separate turn end event.
  EXPECT_EQ(finish.effects.place, 0);
  EXPECT_EQ(finish.effects.nextSeat, 1);
  EXPECT_EQ(state.finishingOrder(), std::vector<int>{0});
}

TEST(MatchStateSeats, LeaverGoesHomeAndPassesAwayKeepsThePlace) {
  MatchState state(ThreeSeats(TurnOrder::Strict));
  ASSERT_TRUE(state.Apply(RollEvent{0, 6}).accepted());
  ASSERT_TRUE(state.Apply(MoveEvent{0, 0, 6}).accepted());
  // Being away is only a mark on the seat: Ann keeps her turn and her pawn until she leaves.
  ASSERT_TRUE(state.Apply(AwayEvent{0, true}).accepted());
  EXPECT_TRUE(state.seat(0).away);
  EXPECT_EQ(state.current(), 0);

  const ApplyResult leave = state.Apply(LeaveEvent{0});
  // Leaving in the middle of one's own turn hands it on at once, and the pawn that stood on the
  // path returns to the base.
  EXPECT_EQ(leave.effects.nextSeat, 1);
  EXPECT_EQ(state.seat(0).status, SeatStatus::Out);
  EXPECT_EQ(state.PathIndex(0, 0), kInBase);
  // The only one left may finish without the board.
  ASSERT_TRUE(state.Apply(LeaveEvent{2}).accepted());
  // Ben's pawns have not left the base, which would normally bring FinishNotOnBoard; with both
  // others out, the finish is accepted.
  EXPECT_TRUE(state.Apply(FinishEvent{1}, EventSender::Remote("ben")).accepted());
}

TEST(MatchStateSeats, FirstSeatThatDoesNotPlayHandsTheTurnOn) {
  MatchSetup setup = ThreeSeats(TurnOrder::Strict);
  setup.seats[1].status = SeatStatus::Out;
  setup.firstSeat = 1;
  // Seat 1 is out, so the opening turn goes to the next playing seat instead of stalling there.
  EXPECT_EQ(MatchState(setup).current(), 2);
}

// --- Whole matches ------------------------------------------------------------------

struct WholeMatch {
  BoardKind board;
  int seats;
  uint32_t seed;
};

class WholeMatchThroughApply : public ::testing::TestWithParam<WholeMatch> {};

// Every seat rolls a seeded die and moves its first movable pawn; every
// event is accepted by the strict rules until one seat is left.
TEST_P(WholeMatchThroughApply, EndsWithEveryPlaceTaken) {
  const WholeMatch& m = GetParam();
  MatchSetup setup;
  setup.board = m.board;
  setup.turnOrder = TurnOrder::Strict;
  setup.firstSeat = 1;
  // Spreads the players round the board: two take board seats 0 and 2, three take 0, 1 and 2, and
  // four take one each.
  for (int s = 0; s < m.seats; ++s)
    setup.seats.push_back({"p" + std::to_string(s), s % 2 ? SeatKind::Computer : SeatKind::Human,
                           (s * 4 / m.seats) % 4});
  MatchState state(setup);
  std::mt19937 dice(m.seed);
  int events = 0;
  // Uses EXPECT because a lambda that returns a value cannot hold a fatal ASSERT. A refusal is
  // therefore recorded and the loop goes on.
  auto apply = [&](const MatchEvent& e) {
    const ApplyResult r = state.Apply(e);
    ++events;
    EXPECT_TRUE(r.accepted()) << RefusalName(r.refusal);
    return r;
  };
  // The event limit stops a match that makes no progress; the check on PlayingCount below then
  // fails instead of the test hanging.
  while (state.PlayingCount() > 1 && events < 200000) {
    const int seat = state.current();
    // The generator's sequence is fixed by the standard and reduced by a plain remainder, so a
    // seed gives the same match on every platform. A standard distribution would not promise that.
    apply(RollEvent{seat, static_cast<int>(dice() % 6) + 1});
    // Taking the first element below relies on the move phase meaning that at least one pawn can
    // move.
    if (state.phase() == TurnPhase::Move) {
      const ApplyResult move = apply(
          MoveEvent{seat, state.MovablePawns(seat, state.pendingRoll())[0], state.pendingRoll()});
      if (move.effects.allPawnsHome) {
        apply(FinishEvent{seat});
        // The finish has already passed the turn, so `seat` is no longer current and must not end
        // a turn again.
        continue;
      }
    }
    // After a six or a capture the phase is back at rolling, so no turn end is sent and the same
    // seat rolls again.
    if (state.phase() == TurnPhase::End) apply(TurnEndEvent{seat});
  }
  ASSERT_EQ(state.PlayingCount(), 1);
  // The last seat left playing never finishes, so it is missing from the order.
  ASSERT_EQ(static_cast<int>(state.finishingOrder().size()), m.seats - 1);
  for (int seat : state.finishingOrder()) EXPECT_EQ(state.FinishedPawns(seat), 4);
}

INSTANTIATE_TEST_SUITE_P(MatchState, WholeMatchThroughApply,
                         ::testing::Values(WholeMatch{BoardKind::Classic, 2, 1},
                                           WholeMatch{BoardKind::Classic, 4, 2},
                                           WholeMatch{BoardKind::Mini, 3, 3},
                                           WholeMatch{BoardKind::Mini, 4, 4}));

// --- Move sequences ------------------------------------------------------------------

// The distinct legal sequences of `depth` rolls from `state`: each roll is
// one of the six values, then either one of the movable pawns or, with none
// (or on a third six), the turn end.
uint64_t CountSequences(const MatchState& state, int depth) {
  // A match that is over counts as one sequence, however many rolls remain.
  if (depth == 0 || state.PlayingCount() < 2) return 1;
  uint64_t count = 0;
  const int seat = state.current();
  for (int value = 1; value <= 6; ++value) {
    // Each roll, and below each pawn, works on its own copy, so one branch cannot affect the next.
    MatchState rolled = state;
    if (!rolled.Apply(RollEvent{seat, value}).accepted()) continue;
    if (rolled.phase() == TurnPhase::End) {
      rolled.Apply(TurnEndEvent{seat});
      count += CountSequences(rolled, depth - 1);
      continue;
    }
    for (int pawn : rolled.MovablePawns(seat, value)) {
      MatchState moved = rolled;
      const ApplyResult move = moved.Apply(MoveEvent{seat, pawn, value});
      if (move.effects.allPawnsHome) moved.Apply(FinishEvent{seat});
      // When the seat has earned another roll no turn end is sent, and the recursion continues
      // with the same seat as current.
      if (moved.phase() == TurnPhase::End) moved.Apply(TurnEndEvent{seat});
      count += CountSequences(moved, depth - 1);
    }
  }
  return count;
}

MatchSetup TwoHumans(BoardKind board) {
  MatchSetup setup;
  setup.board = board;
  setup.turnOrder = TurnOrder::Strict;
  // Ben is match seat 1 but sits opposite Ann on board seat 2, which is the number needed when
  // placing his pawns.
  setup.seats = {{"ann", SeatKind::Human, 0}, {"ben", SeatKind::Human, 2}};
  return setup;
}

TEST(MatchStateSequences, FromTheStart) {
  const MatchState start(TwoHumans(BoardKind::Classic));
  // One roll gives 9: values 1 to 5 move nothing, one sequence each, and a 6 offers four pawns.
  // Three rolls give 741, not 9 * 9 * 9 = 729: 5 * 81 = 405 open with a non-six, and each of the
  // four opening sixes adds 45 + 39 = 84, because a second pawn on the path adds choices while a
  // third six allows none.
  const uint64_t expected[] = {1, 9, 81, 741, 6729};
  for (int depth = 0; depth <= 4; ++depth)
    EXPECT_EQ(CountSequences(start, depth), expected[depth]) << "depth " << depth;
}

TEST(MatchStateSequences, FromAMiddleGameOnBothBoards) {
  struct Case {
    BoardKind board;
    uint64_t depth3;
  };
  // The pawns are placed relative to each board's own lengths, so the same scene is counted on
  // both.
  for (const Case& c : {Case{BoardKind::Classic, 1440}, Case{BoardKind::Mini, 1443}}) {
    const Board& board = StandardBoard(c.board);
    BoardPosition pawns(board);
    // Ben's single pawn stands four squares ahead of Ann's, her pawn two
    // short of home and his at the start of his home column.
    pawns.Place({0, 0}, 3);
    pawns.Place({0, 1}, board.finalIndex() - 2);
    // Ben starts half a loop away, so adding half the loop to 7 gives his index for Ann's square
    // 7. Her pawn at 3 captures there with a 4, which the two checks below make sure is possible.
    pawns.Place({2, 0}, 7 + board.loopLength() / 2);
    pawns.Place({2, 2}, board.firstPrivateIndex());
    EXPECT_EQ(board.SquareAt(0, 7), board.SquareAt(2, 7 + board.loopLength() / 2));
    EXPECT_FALSE(board.square(board.SquareAt(0, 7)).safe);
    const MatchState middle(TwoHumans(c.board), pawns);
    EXPECT_EQ(CountSequences(middle, 3), c.depth3) << static_cast<int>(c.board);
  }
}

}  // namespace
}  // namespace zelmora
