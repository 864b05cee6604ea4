// The news of applied events: which events are worth a message (and which
// are not, however alike), the messages' texts, and the last rolls kept
// per seat.

#include "rules/match_news.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zelmora {
namespace {

const Board& Classic() {
  return StandardBoard(BoardKind::Classic);
}

// Ann on board seat 2, Ben on board seat 3, Ann's turn.
MatchSetup TwoSeats() {
  // Two seat numberings meet in these tests. Events name a seat by its place in this list, while
  // pawns are placed by board seat. Ann is therefore 0 in RollEvent{0, 4} but 2 in Place({2, 1},
  // 10), and Ben is 1 and 3.
  MatchSetup setup;
  setup.turnOrder = TurnOrder::Strict;
  setup.seats = {{"ann", SeatKind::Human, 2}, {"ben", SeatKind::Human, 3}};
  return setup;
}

struct NewsCase {
  // Free text with spaces and colons, which a GoogleTest name may not contain. The tests are
  // therefore named by index, and this text appears in the failure message.
  const char* name;
  // May be empty, which leaves all pawns in their bases.
  std::function<void(BoardPosition&)> place;  // the pawns before
  std::vector<MatchEvent> before;             // each accepted
  MatchEvent event;
  std::optional<MatchNews> news;
};

class NewsOfEvent : public ::testing::TestWithParam<NewsCase> {};

TEST_P(NewsOfEvent, SaysWhatTheEventDid) {
  const NewsCase& c = GetParam();
  BoardPosition pawns(Classic());
  if (c.place) c.place(pawns);
  // The pawns must be placed before this line, since the match state is built from the position.
  MatchState state(TwoSeats(), pawns);
  // Stops at a refused preparation event; otherwise the event under test would meet a different
  // situation from the one the case describes.
  for (const MatchEvent& e : c.before) ASSERT_TRUE(state.Apply(e).accepted()) << c.name;
  // Acceptance is not asserted here, because one case is about a refused event. NewsOf then sees
  // the state as it is after the event.
  const ApplyResult result = state.Apply(c.event);
  EXPECT_EQ(NewsOf(c.event, result, state), c.news) << c.name;
}

const int kFinal = Classic().finalIndex();
const int kQuarter = Classic().loopLength() / Board::kSeats;

// Several cases differ from a neighbour in one respect, to show where a message starts or stops: a
// roll of 3 or 6 from the base, the same step with or without an opponent on the landing square,
// and a pawn reaching home with or without others left to finish.
INSTANTIATE_TEST_SUITE_P(
    Events, NewsOfEvent,
    ::testing::Values(
        NewsCase{"a roll with every pawn in the base",
                 {},
                 {},
                 RollEvent{0, 3},
                 MatchNews{NewsKind::NoMove, 0, 3}},
        NewsCase{"a six that can leave the base", {}, {}, RollEvent{0, 6}, std::nullopt},
        NewsCase{"the third six",
                 {},
                 {RollEvent{0, 6}, MoveEvent{0, 0, 6}, RollEvent{0, 6}, MoveEvent{0, 0, 6}},
                 RollEvent{0, 6},
                 MatchNews{NewsKind::ThirdSix, 0, 6}},
        NewsCase{"a capture",
                 [](BoardPosition& p) {
                   p.Place({2, 1}, 10);
                   // Ann's pawn steps from 10 to 14. Ben's path starts a quarter of the loop
                   // later, 52 / 4 = 13 squares on Classic, so the same square is index 14 - 13 =
                   // 1 for him, and his single pawn there is captured.
                   p.Place({3, 3}, 10 + 4 - kQuarter);
                 },
                 {RollEvent{0, 4}},
                 MoveEvent{0, 1, 4},
                 MatchNews{NewsKind::CaptureRollsAgain, 0, 4}},
        NewsCase{"a plain step",
                 [](BoardPosition& p) {
                   p.Place({2, 1}, 10);
                 },
                 {RollEvent{0, 4}},
                 MoveEvent{0, 1, 4},
                 std::nullopt},
        NewsCase{"a pawn home with others still out",
                 [](BoardPosition& p) {
                   // Two short of the final square, so the roll of 2 brings it home exactly. The
                   // pawn on 5 keeps the seat unfinished, which is why another roll follows.
                   p.Place({2, 0}, kFinal - 2);
                   p.Place({2, 1}, 5);
                 },
                 {RollEvent{0, 2}},
                 MoveEvent{0, 0, 2},
                 MatchNews{NewsKind::HomeRollsAgain, 0, 2}},
        NewsCase{"the last pawn home: the seat finishes, no other roll",
                 [](BoardPosition& p) {
                   for (int pawn = 0; pawn < 3; ++pawn) p.Place({2, pawn}, kFinal);
                   // With three pawns already home, the same roll of 2 finishes the seat, so there
                   // is no extra roll to announce.
                   p.Place({2, 3}, kFinal - 2);
                 },
                 {RollEvent{0, 2}},
                 MoveEvent{0, 3, 2},
                 std::nullopt},
        NewsCase{"a turn that timed out",
                 {},
                 {},
                 TurnEndEvent{0, true},
                 MatchNews{NewsKind::TimedOut, 0, 0}},
        NewsCase{"a turn that ends after no move",
                 {},
                 {RollEvent{0, 2}},
                 TurnEndEvent{0, false},
                 std::nullopt},
        NewsCase{"a refused roll says nothing", {}, {}, RollEvent{1, 3}, std::nullopt}),
    [](const ::testing::TestParamInfo<NewsCase>& info) { return std::to_string(info.index); });

TEST(NewsText, NamesTheSeatAndWhatHappened) {
  const struct {
    MatchNews news;
    const char* text;
  } cases[] = {
      {{NewsKind::NoMove, 0, 3}, "Asha rolled 3: no move"},
      {{NewsKind::ThirdSix, 0, 6}, "Asha: third six, turn over"},
      {{NewsKind::CaptureRollsAgain, 0, 4}, "Asha captured! Another roll"},
      {{NewsKind::HomeRollsAgain, 0, 2}, "Asha: pawn home! Another roll"},
      {{NewsKind::TimedOut, 0, 0}, "Asha: time ran out"},
  };
  for (const auto& c : cases) EXPECT_EQ(NewsText(c.news, "Asha"), c.text);
}

TEST(RollHistory, KeepsEachSeatsLastRollsAndNoRefusedOne) {
  RollHistory history;
  // A default result counts as accepted; the refused one below differs by carrying a refusal.
  const ApplyResult accepted;
  const ApplyResult refused{Refusal::RollOutOfTurn, {}};
  // Seven rolls go in and the last five stay, oldest first: 1 and 2 drop out, leaving 3 4 5 6 1.
  for (int value : {1, 2, 3, 4, 5, 6, 1}) history.Note(RollEvent{0, value}, accepted);
  history.Note(RollEvent{1, 6}, accepted);
  history.Note(RollEvent{1, 2}, refused);
  // A move also carries a die value, but only rolls enter the history, so this 6 must not appear a
  // second time for seat 1.
  history.Note(MoveEvent{1, 0, 6}, accepted);
  history.Note(RollEvent{9, 6}, accepted);  // no such seat: ignored

  EXPECT_EQ(history.Of(0), (std::vector<int>{3, 4, 5, 6, 1}));
  EXPECT_EQ(history.Of(1), (std::vector<int>{6}));
  EXPECT_TRUE(history.Of(2).empty());
  // Reading a seat outside the match gives an empty list, just like a seat that has not rolled.
  EXPECT_TRUE(history.Of(-1).empty());
  EXPECT_EQ(RollHistoryText(history.Of(0)), "3 4 5 6 1");
  EXPECT_EQ(RollHistoryText({}), "");
}

}  // namespace
}  // namespace zelmora
