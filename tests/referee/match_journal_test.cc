// The journal of refereed matches: a whole match played by the rules is
// written in the simulator's trace format, replays on the pure rules to the
// server's own end, lands in the file of its day, and the same server seed
// gives the same match, line for line.

#include "referee/match_journal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "../services/room_fixture.h"
#include "referee/legal_play.h"
#include "referee/match_referee.h"
#include "rules/match_events.h"
#include "rules/seat_order.h"

namespace zelmora::services::testing {
namespace {

using Json = nlohmann::json;
using room_request::RaiseEvent;

// The server's match and a local MatchState run side by side: the mirror picks the next legal
// action, the server judges it and supplies the dice. They stay in step only if every event the
// server accepts is applied to the mirror as well.
class JournalTest : public RoomsTest {
 protected:
  // Plays one whole two-seat match with server seed `seed`, each device
  // sending what the rules allow next, 0.1 s apart; the journal's text.
  std::string PlayMatch(uint64_t seed, const std::string& dir) {
    // The seed test plays several matches into one directory, so a file left by an earlier match
    // must not mix with the text read back.
    std::filesystem::remove_all(dir);
    Rebuild();
    sink.Clear();
    referee::DiceStats stats;
    referee::MatchJournal journal(dir);
    referee::MatchReferee referee(seed, stats);
    referee.SetJournal(&journal);
    logic->SetReferee(&referee);
    const ConnectionId a = Connect("A"), b = Connect("B");
    RoomOptions options;
    options.max_players = 2;
    options.custom_properties = {{"m", "ClassicOnlineRandom500"}, {"fp", 1}};
    Create(a, "J", options);
    Join(b, "J");
    Do(a, RaiseEvent{Code(EnumRoomEvent::StartGame), {}, false});
    // This set-up has to agree with the server's match: the same board, the ids in seat order, and
    // first seat 1 as in the room's "fp". With another first seat, the first roll request would
    // already be refused.
    MatchState mirror(
        OnlineMatchSetup(BoardKind::Classic, {"nick1", "nick2"}, 1, TurnOrder::Strict));
    // The bound keeps a match that never ends from hanging the test; the check of PlayingCount
    // after the loop then reports it.
    for (int step = 0; step < 20000; ++step) {
      const referee::LegalAction next = referee::NextLegalAction(mirror);
      if (next.kind == referee::LegalAction::Kind::None) break;
      const ConnectionId who = next.seat == 0 ? a : b;
      now += 100;
      switch (next.kind) {
        case referee::LegalAction::Kind::Roll: {
          Do(who, RaiseEvent{kRollRequestCode, next.seat, false});
          const auto heard = sink.Of<room_notice::Event>(who);
          // The mirror cannot know the value in advance. It takes the one in the server's answer,
          // so its next legal action follows from the server's dice.
          const auto roll = DecodeDiceRoll(heard.back().payload);
          EXPECT_TRUE(roll);
          if (!roll) return {};
          mirror.Apply(RollEvent{next.seat, roll->value});
          break;
        }
        case referee::LegalAction::Kind::Move:
          Do(who, RaiseEvent{Code(EnumGame::PawnMove),
                             EncodePawnMove({next.pawn, next.seat, next.value}), true});
          mirror.Apply(MoveEvent{next.seat, next.pawn, next.value});
          break;
        case referee::LegalAction::Kind::EndTurn:
          Do(who, RaiseEvent{Code(EnumRoomEvent::NextPlayerTurn), EncodeNextPlayerTurn(next.seat),
                             true});
          mirror.Apply(TurnEndEvent{next.seat});
          break;
        // Not reached, as None has already left the loop; the case only completes the switch.
        case referee::LegalAction::Kind::None:
          break;
      }
      // The finisher's device announces the finish once all its pawns are home.
      if (mirror.Playing(next.seat) && mirror.FinishedPawns(next.seat) == Board::kPawnsPerSeat) {
        Do(who, RaiseEvent{Code(EnumRoomEvent::FinishedGame),
                           EncodeFinishedGame(mirror.seat(next.seat).id), true});
        // After this the seat no longer counts as playing, so the condition above announces each
        // finish once.
        mirror.Apply(FinishEvent{next.seat});
      }
      // Checked after every action, so a disagreement between the server and the mirror shows at
      // the step that caused it.
      EXPECT_EQ(LastError(who), "none");
    }
    EXPECT_LT(mirror.PlayingCount(), 2) << "the match did not end";
    EXPECT_EQ(journal.matches_written(), 1u);
    std::ifstream in(journal.FileFor(now));
    std::stringstream text;
    text << in.rdbuf();
    // The logic was given a pointer to the referee, a local of this function, so it goes first.
    logic.reset();
    return text.str();
  }
};

TEST_F(JournalTest, AWholeMatchIsWrittenInTheTraceFormatAndReplaysOnTheRules) {
  const std::string dir = ::testing::TempDir() + "/journal_whole";
  const std::string text = PlayMatch(5, dir);
  std::istringstream lines(text);
  std::string line;
  std::vector<Json> events;
  while (std::getline(lines, line)) {
    // With exceptions off, a broken line gives a discarded value, and the assertion can print the
    // line itself.
    Json j = Json::parse(line, nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << line;
    events.push_back(std::move(j));
  }
  ASSERT_GT(events.size(), 10u);
  const Json& header = events.front();
  EXPECT_EQ(header["ev"], "match");
  EXPECT_EQ(header["type"], "OnlineRandom");
  EXPECT_EQ(header["mode"], "Classic");
  EXPECT_EQ(header["first"], 1);
  ASSERT_EQ(header["seats"].size(), 2u);
  EXPECT_EQ(header["seats"][0]["id"], "nick1");
  EXPECT_EQ(header["paths"].size(), 2u);
  EXPECT_FALSE(header["safe"].empty());
  EXPECT_EQ(events.back()["ev"], "end");

  // Offline, the lines alone rebuild the match to its end.
  MatchState replay(OnlineMatchSetup(BoardKind::Classic, {"nick1", "nick2"}, 1, TurnOrder::Strict));
  // Times may repeat but never go back.
  double last = 0;
  for (const Json& e : events) {
    EXPECT_GE(e["t"].get<double>(), last);
    last = e["t"];
    const std::string ev = e["ev"];
    // Lines that apply nothing, such as "match", "turn" and "end", keep this default result, which
    // counts as accepted.
    ApplyResult applied;
    if (ev == "roll") applied = replay.Apply(RollEvent{e["seat"], e["value"]});
    if (ev == "move") {
      const int from = e["from"], to = e["to"];
      // A negative `from` is a pawn still at home, which only a 6 brings out, so the distance says
      // nothing about the die. On the path the distance is the value: from 10 to 14 replays as a
      // 4.
      applied = replay.Apply(MoveEvent{e["seat"], e["pawn"], from < 0 ? 6 : to - from});
    }
    if (ev == "pass") applied = replay.Apply(TurnEndEvent{e["seat"], e["reason"] == "timeout"});
    if (ev == "finish") applied = replay.Apply(FinishEvent{e["seat"]});
    // A turn line is compared, not applied: the events before it must already have brought the
    // replay to that seat.
    if (ev == "turn") {
      EXPECT_EQ(replay.current(), e["seat"]) << e.dump();
    }
    EXPECT_TRUE(applied.accepted()) << e.dump() << ": " << RefusalName(applied.refusal);
  }
  EXPECT_LT(replay.PlayingCount(), 2);
  // The finishing order lacks the seat still playing, which the journal lists last. If seat 1
  // finishes first, {1} becomes {1, 0}.
  std::vector<int> order = replay.finishingOrder();
  for (int s = 0; s < replay.seatCount(); ++s)
    if (replay.Playing(s)) order.push_back(s);
  EXPECT_EQ(events.back()["order"], Json(order));
}

TEST_F(JournalTest, TheSameServerSeedGivesTheSameMatch) {
  const std::string dir = ::testing::TempDir() + "/journal_seed";
  const std::string first = PlayMatch(11, dir);
  // PlayMatch returns an empty text when a roll goes unanswered, and two empty texts would pass as
  // the same match.
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(PlayMatch(11, dir), first);
  EXPECT_NE(PlayMatch(12, dir), first);
}

TEST(MatchJournalFile, OneFileADayUtc) {
  referee::MatchJournal journal(::testing::TempDir() + "/journal_days");
  // 2026-12-25 23:59:59.999 and the next millisecond.
  const int64_t lastMs = 1798243199999;
  EXPECT_EQ(journal.FileFor(lastMs),
            ::testing::TempDir() + "/journal_days/matches-2026-12-25.jsonl");
  // 1798243200000 ms is exactly 20813 days of 86,400,000 ms since the epoch, so this single
  // millisecond crosses midnight UTC.
  EXPECT_EQ(journal.FileFor(lastMs + 1),
            ::testing::TempDir() + "/journal_days/matches-2026-12-26.jsonl");
}

}  // namespace
}  // namespace zelmora::services::testing
