// The referee behind the room logic: roll requests answered by the server
// to every player, the same dice from the same seed, the computer seats'
// dice drawn by the server, and refused requests that reach nobody.

#include <gtest/gtest.h>

#include "../services/room_fixture.h"
#include "referee/legal_play.h"
#include "referee/match_referee.h"
#include "rules/bot_script.h"
#include "rules/match_events.h"
#include "rules/seat_order.h"

namespace zelmora::services::testing {
namespace {

using room_notice::Event;
using room_notice::RequestFailed;

class RefereeTest : public RoomsTest {
 protected:
  RefereeTest() { Referee(1234); }
  // A fresh logic refereed with `seed`; a and b in room "R".
  void Referee(uint64_t seed) {
    referee = std::make_unique<referee::MatchReferee>(seed, stats);
    Rebuild();
    logic->SetReferee(referee.get());
    sink.Clear();
    a = Connect("A");
    b = Connect("B");
    RoomOptions options;
    options.max_players = 2;
    options.custom_properties = {{"m", "MiniOnlineRandom500"}};
    Create(a, "R", options);
    Join(b, "R");
    sink.Clear();
  }
  // The value the server answered a roll request of `seat` with.
  int Roll(ConnectionId who, int seat) {
    const size_t before = sink.Of<Event>(who).size();
    Do(who, room_request::RaiseEvent{kRollRequestCode, seat, false});
    const auto heard = sink.Of<Event>(who);
    if (heard.size() != before + 1) return 0;
    const auto roll = DecodeDiceRoll(heard.back().payload);
    return roll ? roll->value : -1;
  }

  static std::string Nick(ConnectionId c) { return "nick" + std::to_string(c); }
  // Plays legal turns of the match in "R" as its two devices would send
  // them, until the server has rolled `rolls` times; the values rolled.
  std::vector<int> PlayLegalRolls(int rolls) {
    MatchState mirror(OnlineMatchSetup(BoardKind::Mini, {Nick(a), Nick(b)}, 0, TurnOrder::Strict));
    std::vector<int> values;
    rolled_seats.clear();
    while (static_cast<int>(values.size()) < rolls) {
      const referee::LegalAction next = referee::NextLegalAction(mirror);
      const ConnectionId who = mirror.seat(next.seat).id == Nick(a) ? a : b;
      switch (next.kind) {
        case referee::LegalAction::Kind::Roll: {
          const int value = Roll(who, next.seat);
          if (value < 1) return values;
          values.push_back(value);
          rolled_seats.push_back(next.seat);
          mirror.Apply(RollEvent{next.seat, value});
          break;
        }
        case referee::LegalAction::Kind::Move:
          Do(who,
             room_request::RaiseEvent{Code(EnumGame::PawnMove),
                                      EncodePawnMove({next.pawn, next.seat, next.value}), true});
          mirror.Apply(MoveEvent{next.seat, next.pawn, next.value});
          break;
        case referee::LegalAction::Kind::EndTurn:
          Do(who, room_request::RaiseEvent{Code(EnumRoomEvent::NextPlayerTurn),
                                           EncodeNextPlayerTurn(next.seat), true});
          mirror.Apply(TurnEndEvent{next.seat});
          break;
        case referee::LegalAction::Kind::None:
          return values;
      }
    }
    EXPECT_EQ(LastError(a), "none");
    EXPECT_EQ(LastError(b), "none");
    return values;
  }

  // The seat of each value PlayLegalRolls gave.
  std::vector<int> rolled_seats;
  referee::DiceStats stats;
  std::unique_ptr<referee::MatchReferee> referee;
  ConnectionId a = 0, b = 0;
};

TEST_F(RefereeTest, ARollRequestIsAnsweredToEveryPlayerWithTheServersValue) {
  const int value = Roll(a, 0);
  ASSERT_GE(value, 1);
  ASSERT_LE(value, 6);
  for (ConnectionId who : {a, b}) {
    const auto heard = sink.Of<Event>(who);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].sender_actor, 1);
    EXPECT_EQ(heard[0].payload, EncodeDiceRoll({value, 0}));
  }
  // The history holds the server's roll, not the request.
  EXPECT_EQ(logic->FindRoom("R")->cache().at(0).payload, EncodeDiceRoll({value, 0}));
  EXPECT_EQ(stats.Tally(RoomKind::Random, SeatKind::Human).rolls, 1);
  EXPECT_EQ(sink.Of<Event>(a).back().code, Code(EnumGame::DiceRoll));
  // A roll with a value the device chose is refused: only the server rolls.
  Do(b, room_request::RaiseEvent{Code(EnumGame::DiceRoll), "3;1", false});
  EXPECT_EQ(LastError(b),
            "dice roll: a value the device chose; the server rolls on a roll request");
  EXPECT_EQ(sink.Of<Event>(a).size(), 1u);
}

TEST_F(RefereeTest, TheSameSeedGivesTheSameDice) {
  auto sequence = [&](uint64_t seed) {
    Referee(seed);
    return PlayLegalRolls(40);
  };
  const std::vector<int> first = sequence(99);
  ASSERT_EQ(first.size(), 40u);
  // The online die's rule holds: no two sixes in a row for one seat.
  std::map<int, int> last;
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_FALSE(first[i] == 6 && last[rolled_seats[i]] == 6) << i;
    last[rolled_seats[i]] = first[i];
  }
  EXPECT_EQ(sequence(99), first);
  EXPECT_NE(sequence(100), first);
}

TEST_F(RefereeTest, TheComputerSeatsDiceAreTheServersAndTheDelaysTheCreators) {
  std::string text;
  for (int i = 0; i < kBotScriptLength; ++i) text += i ? ",1" : "1";
  text += ";";
  for (int i = 0; i < kBotScriptLength; ++i) text += i ? ",2.500" : "2.500";
  const ConnectionId c = Connect("C");
  RoomOptions options;
  options.custom_properties = {{"m", "MiniVsComputer0"}, {"bt", text}};
  Create(c, "BOTS", options);
  const ParsedBotScript drawn =
      ParseBotScript(logic->FindRoom("BOTS")->properties().at("bt").AsText());
  ASSERT_TRUE(drawn.script) << drawn.error;
  EXPECT_NE(drawn.script->diceValues, std::vector<int>(kBotScriptLength, 1));
  EXPECT_EQ(drawn.script->delays, std::vector<float>(kBotScriptLength, 2.5f));
  EXPECT_EQ(stats.Tally(RoomKind::Computer, SeatKind::Computer).rolls, kBotScriptLength);
  // A script the devices would refuse is left for them to refuse.
  const ConnectionId d = Connect("D");
  options.custom_properties = {{"m", "MiniVsComputer0"}, {"bt", "6,6,6;0.25"}};
  Create(d, "BROKEN", options);
  EXPECT_EQ(logic->FindRoom("BROKEN")->properties().at("bt"), RoomValue("6,6,6;0.25"));
}

TEST_F(RefereeTest, ARefusedRequestReachesNobodyAndASenderWhoKeepsOnLeaves) {
  Do(a, room_request::RaiseEvent{kRollRequestCode, 7, false});
  const auto failed = sink.Of<RequestFailed>(a);
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].error.code, RoomErrorCode::RuleRefused);
  EXPECT_NE(failed[0].error.message.find("roll request: no such seat"), std::string::npos)
      << failed[0].error.message;
  EXPECT_TRUE(sink.Of<Event>(b).empty());
  EXPECT_TRUE(logic->FindRoom("R")->cache().empty());
  for (int i = 1; i < config.limits.max_refused_events; ++i)
    Do(a, room_request::RaiseEvent{kRollRequestCode, -1, false});
  EXPECT_EQ(sink.Count<room_notice::LeftRoom>(a), 1u);
  const auto left = sink.Of<room_notice::PlayerLeft>(b);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_FALSE(left[0].player.is_inactive);
  EXPECT_EQ(logic->FindRoom("R")->PlayerCount(), 1);
}

}  // namespace
}  // namespace zelmora::services::testing
