// The referee's match per room, through the room logic: every refused
// event once (what the sender hears, and that nobody else hears anything
// and the match does not change), repeated announcements that are dropped,
// the server's turn clock, and the four moments a settlement hears of.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "../services/room_fixture.h"
#include "referee/match_referee.h"
#include "rules/computer_level.h"
#include "rules/match_events.h"

namespace zelmora::services::testing {
namespace {

using room_notice::Event;
using room_notice::RequestFailed;
using room_request::RaiseEvent;

// Records what a settlement would hear.
struct Outcomes : referee::MatchOutcomes {
  void MatchStarted(const referee::MatchRecord& m) override { heard.push_back("start " + m.room); }
  // Places count from 0, so the winner is heard as "place 0". The id is read from the record by
  // seat, which ties the seat number to the player.
  void PlaceDecided(const referee::MatchRecord& m, int seat, int place) override {
    heard.push_back(fmt::format("place {} seat {} ({})", place, seat, m.seats[seat].id));
  }
  void MatchEnded(const referee::MatchRecord& m) override { heard.push_back("end " + m.room); }
  void MatchAbandoned(const referee::MatchRecord& m) override {
    heard.push_back("abandoned " + m.room);
  }
  // Kept in the order of the calls; tests compare the whole list, so a moment heard twice or out
  // of order fails as well.
  std::vector<std::string> heard;
};

// Every test begins with a running match in room "R", sends events through the room logic as a
// device would, and reads the result from the referee's own state rather than from a copy kept by
// the test.
class MatchRulesTest : public RoomsTest {
 protected:
  MatchRulesTest() { Begin(); }
  static referee::RefereeSettings HandSetBoards() {
    referee::RefereeSettings settings;
    // Lets a test send a roll such as "6;0" and so reach a chosen position. With the default
    // settings the same event is refused.
    settings.refuse_device_dice = false;
    return settings;
  }
  // A fresh logic and referee; a and b in the two-seat room "R", whose
  // match has started: a ("nick1") holds seat 0 and the first turn. The
  // devices' own dice set the board up unless `settings` say otherwise.
  void Begin(referee::RefereeSettings settings = HandSetBoards()) {
    // The old logic was given a plain pointer to the old referee, so it is replaced before that
    // referee is destroyed.
    Rebuild();
    referee = std::make_unique<referee::MatchReferee>(7, stats, settings);
    referee->SetOutcomes(&outcomes);
    logic->SetReferee(referee.get());
    sink.Clear();
    // Cleared before the room is made, so the "start R" of this set-up stays in the list.
    outcomes.heard.clear();
    a = Connect("A");
    b = Connect("B");
    RoomOptions options;
    options.max_players = 2;
    options.player_ttl_ms = 15000;
    options.custom_properties = {{"m", "MiniOnlineRandom500"}, {"fp", 0}};
    Create(a, "R", options);
    Join(b, "R");
    // This starts the match; State() may be used only from here on.
    Do(a, RaiseEvent{Code(EnumRoomEvent::ReadyToPlay), EncodeReadyToPlay(), false});
    // Drops what the set-up sent, so tests can expect exactly one event, or none.
    sink.Clear();
  }
  void Raise(ConnectionId who, uint8_t code, EventPayload payload) {
    Do(who, RaiseEvent{code, std::move(payload), true});
  }
  // Refers to the live match without checking that there is one: room "R" must exist and its match
  // must have started. Copy the result to keep an earlier state for comparison.
  const MatchState& State() const { return *referee->MatchOf("R")->state(); }

  referee::DiceStats stats;
  Outcomes outcomes;
  // Declared after the statistics and outcomes it is given, so it is destroyed before them.
  std::unique_ptr<referee::MatchReferee> referee;
  ConnectionId a = 0, b = 0;
};

TEST_F(MatchRulesTest, EveryRefusedEventReachesNobodyAndChangesNothing) {
  const uint8_t roll = Code(EnumGame::DiceRoll), move = Code(EnumGame::PawnMove),
                end = Code(EnumRoomEvent::NextPlayerTurn),
                finish = Code(EnumRoomEvent::FinishedGame);
  struct Step {
    bool byA;
    uint8_t code;
    // Roll requests and turn ends carry the seat as a number; a die is "value;seat", a move
    // "pawn;seat;value" and a finish the player's id.
    EventPayload payload;
  };
  struct Case {
    std::vector<Step> before;  // accepted
    Step refused;
    // Only the start of the error must match, as some refusals go on with details.
    std::string message;
  };
  // The pairs show which rule answers first. When b asks to roll for seat 0, the refusal is about
  // playing that seat; for his own seat 1 it is about the turn. In the case with two rolls, the 6
  // brings pawn 0 out and gives another roll, a 1; pawn 1 is still at home, so "1;0;1" is a move
  // the rules do not allow.
  const Case cases[] = {
      {{}, {false, kRollRequestCode, 1}, "roll request: roll by a seat not holding the turn"},
      {{}, {false, kRollRequestCode, 0}, "roll request: a seat the sender does not play"},
      {{}, {true, kRollRequestCode, 9}, "roll request: no such seat (seat out of range: 9)"},
      {{{true, roll, "6;0"}},
       {true, kRollRequestCode, 0},
       "roll request: roll while the turn's roll waits for its move or its end"},
      {{},
       {true, roll, "9;0"},
       "dice roll: does not decode (dice value is not a number in range: \"9\")"},
      {{{true, roll, "6;0"}},
       {false, move, "0;1;6"},
       "pawn move: move by a seat not holding the turn"},
      {{{true, roll, "6;0"}},
       {true, move, "0;0;5"},
       "pawn move: move with a value that was not rolled"},
      {{{true, roll, "6;0"}},
       {true, move, "7;0;6"},
       "pawn move: does not decode (pawn is not a number in range: \"7\")"},
      {{}, {true, move, "0;3;6"}, "pawn move: no such seat"},
      {{{true, roll, "6;0"}, {true, move, "0;0;6"}, {true, roll, "1;0"}},
       {true, move, "1;0;1"},
       "pawn move: move the rules do not allow with that value"},
      {{}, {true, end, 1}, "turn end: turn end of a seat not holding the turn"},
      {{}, {true, end, 0}, "turn end: turn end that is not due"},
      {{}, {true, finish, "nick1"}, "finish: finish the board does not show"},
      {{}, {false, finish, "nick1"}, "finish: a seat the sender does not play"},
      {{},
       {true, Code(EnumGame::PawnRemove), "0;0"},
       "pawn return: pawn sent home without a capture"},
      {{}, {true, move, "x;0;1"}, "pawn move: does not decode ("},
  };
  for (const Case& c : cases) {
    // A new match for each case keeps one case's steps out of the next, and keeps refusals from
    // adding up until the sender is put out of the room.
    Begin();
    for (const Step& step : c.before) {
      Raise(step.byA ? a : b, step.code, step.payload);
      // If a preparing step were refused, the case would test another position than the one it
      // describes.
      ASSERT_EQ(LastError(step.byA ? a : b), "none") << c.message;
    }
    // A copy on purpose: a reference would follow the live match and compare it with itself.
    const MatchState before = State();
    const ConnectionId sender = c.refused.byA ? a : b, other = c.refused.byA ? b : a;
    // Counted after the preparing steps, since the other player hears those.
    const size_t heard = sink.Of<Event>(other).size();
    const size_t cached = logic->FindRoom("R")->cache().size();
    Raise(sender, c.refused.code, c.refused.payload);
    EXPECT_EQ(LastErrorCode(sender), RoomErrorCode::RuleRefused) << c.message;
    EXPECT_EQ(LastError(sender).rfind(c.message, 0), 0u) << LastError(sender) << " | " << c.message;
    EXPECT_EQ(sink.Of<Event>(other).size(), heard) << c.message;
    EXPECT_EQ(logic->FindRoom("R")->cache().size(), cached) << c.message;
    EXPECT_EQ(State(), before) << c.message;
  }
}

TEST_F(MatchRulesTest, AComputerSeatsMoveIsNeverReceived) {
  Rebuild();
  referee = std::make_unique<referee::MatchReferee>(7, stats, referee::RefereeSettings{});
  logic->SetReferee(referee.get());
  const ConnectionId c = Connect("C");
  RoomOptions options;
  options.max_players = 2;
  options.custom_properties = {{"m", "MiniVsComputer0"}, {"fp", 1}};
  Create(c, "BOTS", options);
  // The computer seat is added before ReadyToPlay, so that the match starts with both seats
  // filled.
  Do(c, RaiseEvent{Code(EnumRoomEvent::AddBotWithData),
                   EncodeAddBot({0, 1, "Computer 1", 100, "_BOT0"}), true});
  Do(c, RaiseEvent{Code(EnumRoomEvent::ReadyToPlay), EncodeReadyToPlay(), false});
  const MatchState& match = *referee->MatchOf("BOTS")->state();
  ASSERT_EQ(match.seatCount(), 2);
  EXPECT_EQ(match.seat(0).kind, SeatKind::Computer);
  Do(c, RaiseEvent{Code(EnumGame::PawnMove), EncodePawnMove({0, 0, 6}), true});
  // Seat 1 has the first turn and no 6 was rolled, so the move is wrong in other ways too; the
  // kind of seat is what the refusal names.
  EXPECT_EQ(LastError(c), "pawn move: a computer seat, which every device plays");
}

// An unknown level and a missing one both fall back to Normal. The last case gives an online room
// a valid "hard" and still expects Normal.
TEST_F(MatchRulesTest, OnlyAComputerMatchPlaysItsComputerSeatsAtTheRoomsLevel) {
  struct Case {
    const char* filter;
    const char* level;  // the room's "cl"; null: none
    ComputerLevel played;
  } cases[] = {
      {"MiniVsComputer0", "hard", ComputerLevel::Hard},
      {"MiniVsComputer0", "easy", ComputerLevel::Easy},
      {"MiniVsComputer0", "legendary", ComputerLevel::Normal},
      {"MiniVsComputer0", nullptr, ComputerLevel::Normal},
      // Every device of an online room plays its computer seats alike.
      {"MiniOnlineRandom500", "hard", ComputerLevel::Normal},
  };
  int room = 0;
  for (const Case& c : cases) {
    // The cases share one logic, so each needs a room name of its own: "L0", "L1" and so on.
    const std::string name = "L" + std::to_string(room++);
    const ConnectionId who = Connect("C" + name);
    RoomOptions options;
    options.max_players = 2;
    options.custom_properties = {{"m", c.filter}, {"fp", 1}};
    if (c.level) options.custom_properties[kComputerLevelKey] = std::string(c.level);
    Create(who, name, options);
    Do(who, RaiseEvent{Code(EnumRoomEvent::AddBotWithData),
                       EncodeAddBot({0, 1, "Computer 1", 100, "_BOT0"}), true});
    Do(who, RaiseEvent{Code(EnumRoomEvent::ReadyToPlay), EncodeReadyToPlay(), false});
    const referee::RoomMatch* match = referee->MatchOf(name);
    // MatchOf may give null, and a match not yet started has no level worth comparing.
    ASSERT_TRUE(match && match->started()) << name;
    EXPECT_EQ(match->computerLevel(), c.played) << c.filter << " " << (c.level ? c.level : "-");
  }
}

TEST_F(MatchRulesTest, ADevicesOwnDieIsRefusedWhenOnlyTheServerRolls) {
  Begin(referee::RefereeSettings{});
  Raise(a, Code(EnumGame::DiceRoll), "6;0");
  EXPECT_EQ(LastError(a),
            "dice roll: a value the device chose; the server rolls on a roll request");
  EXPECT_TRUE(sink.Of<Event>(b).empty());
  // The refused value did not use up the roll: the seat can still ask the server for one.
  EXPECT_EQ(State().phase(), TurnPhase::Roll);
}

TEST_F(MatchRulesTest, ASecondAnnouncementOfATurnEndIsDroppedWithoutBlame) {
  Raise(a, Code(EnumGame::DiceRoll), "3;0");  // no pawn out: the turn ends
  ASSERT_EQ(State().phase(), TurnPhase::End);
  Raise(a, Code(EnumRoomEvent::NextPlayerTurn), 0);
  EXPECT_EQ(State().current(), 1);
  const size_t heard = sink.Of<Event>(b).size();
  // The master's pass of the same turn, crossing the device's own.
  Raise(a, Code(EnumRoomEvent::NextPlayerTurn), 0);
  // Seat 1 now holds the turn, so an end for seat 0 looks like the refused "turn end of a seat not
  // holding the turn". As a repeat of the turn that has just ended, it is dropped without an error
  // instead.
  EXPECT_EQ(LastError(a), "none");
  EXPECT_EQ(sink.Of<Event>(b).size(), heard);
  EXPECT_EQ(State().current(), 1);
}

TEST_F(MatchRulesTest, TheServerPassesASilentSeatEvenWhenItIsTheMasters) {
  // a is the master client and holds the turn; his device says nothing.
  ASSERT_EQ(logic->FindRoom("R")->master_actor(), 1);
  const int64_t due = referee->NextDueMs();
  ASSERT_GT(due, now);
  // One millisecond early nothing may happen; at `due` itself the turn is passed, so the limit is
  // inclusive.
  now = due - 1;
  logic->Tick(now);
  EXPECT_TRUE(sink.Of<Event>(b).empty());
  now = due;
  // The logic must report the referee's deadline as its own, or a caller that sleeps until
  // NextTickDueMs would pass the turn late.
  ASSERT_LE(logic->NextTickDueMs(), now);
  logic->Tick(now);
  for (ConnectionId who : {a, b}) {
    const auto heard = sink.Of<Event>(who);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].code, Code(EnumRoomEvent::NextPlayerTurn));
    EXPECT_EQ(heard[0].payload, EncodeNextPlayerTurn(0));
    // The pass comes from the server's actor, not from a, although it ends a's turn and a is the
    // master.
    EXPECT_EQ(heard[0].sender_actor, kServerActor);
  }
  EXPECT_EQ(State().current(), 1);
  EXPECT_EQ(logic->FindRoom("R")->cache().back().sender_actor, kServerActor);
  // An expired turn may be passed by the master's device too: b's turn,
  // after the turn time.
  now += 20000;
  // Tick is not called after the clock moves, so it is a's event that passes the turn. Before the
  // time is up, the same event for a seat not on turn is refused.
  Raise(a, Code(EnumRoomEvent::NextPlayerTurn), 1);
  EXPECT_EQ(LastError(a), "none");
  EXPECT_EQ(State().current(), 0);
}

TEST_F(MatchRulesTest, PlacesComeFromTheServersMatchAndASettlementHearsEachMoment) {
  EXPECT_EQ(outcomes.heard, std::vector<std::string>{"start R"});
  // b leaves for good: a, the last seat playing, takes the first place.
  Do(b, room_request::Leave{false});
  // The place is heard before the end, so a settlement knows the winner by the time the match
  // closes.
  EXPECT_EQ(outcomes.heard,
            (std::vector<std::string>{"start R", "place 0 seat 0 (nick1)", "end R"}));
  // A finish a device claims afterwards changes no place.
  Raise(a, Code(EnumRoomEvent::FinishedGame), "nick1");
  EXPECT_EQ(outcomes.heard.size(), 3u);

  // A match whose room is lost under way (every connection gone, the room
  // reclaimed) is abandoned: nobody wins it.
  const ConnectionId c = Connect("C"), d = Connect("D");
  RoomOptions options;
  options.max_players = 2;
  options.player_ttl_ms = 60000;
  options.custom_properties = {{"m", "MiniOnlineRandom500"}};
  Create(c, "GONE", options);
  Join(d, "GONE");
  Do(c, RaiseEvent{Code(EnumRoomEvent::StartGame), {}, false});
  // Unlike Leave, a lost connection does not give up the seat at once; otherwise d would be the
  // last seat playing here and would win.
  logic->Close(c, DisconnectCause::ConnectionLost, now);
  logic->Close(d, DisconnectCause::ConnectionLost, now);
  // Just past the time an idle room is kept, so the next tick reclaims it.
  now += config.limits.idle_room_ttl_ms + 1;
  logic->Tick(now);
  EXPECT_EQ(logic->FindRoom("GONE"), nullptr);
  EXPECT_EQ(outcomes.heard.back(), "abandoned GONE");
  // The check of the last entry alone would miss an "end GONE" heard before the abandonment.
  EXPECT_EQ(std::count(outcomes.heard.begin(), outcomes.heard.end(), "end GONE"), 0);
}

}  // namespace
}  // namespace zelmora::services::testing
