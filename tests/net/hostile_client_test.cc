// A modified client over the real network, frames written by hand: every
// cheat it tries against a refereed match (rolls out of turn, its own dice,
// moves and turn ends the rules refuse, a false finish, seats and pawns that
// do not exist, the stake, finish marks and the referee's keys, closing and
// hiding the room) is refused to it, and the honest player hears nothing of
// it: his board, his place and the room stay as they were.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "legal_turns.h"
#include "rules/seat_order.h"
#include "running_server.h"

namespace zelmora::net_testing {
namespace {

struct Cheat {
  std::string frame;
  std::string code;     // the refusal's code
  std::string message;  // a part of its message
};

// The cheater sends `cheat`; true when it is refused as expected and the
// honest player hears nothing before the answer to his own ping.
void ExpectRefusedUnheard(RawWebSocket& cheater, RawWebSocket& honest, const Cheat& cheat,
                          int ping) {
  cheater.Text(cheat.frame);
  const std::optional<Json> failed = cheater.NextOf("request_failed");
  ASSERT_TRUE(failed) << cheat.frame;
  EXPECT_EQ((*failed)["code"], cheat.code) << cheat.frame;
  EXPECT_NE((*failed)["message"].get<std::string>().find(cheat.message), std::string::npos)
      << (*failed)["message"] << " for " << cheat.frame;
  honest.Text(R"({"op":"ping","t":)" + std::to_string(ping) + "}");
  const std::optional<Json> next = honest.Next();
  ASSERT_TRUE(next);
  EXPECT_EQ((*next)["ev"], "pong")
      << "the honest player heard " << next->dump() << " after " << cheat.frame;
}

TEST(HostileClient, NoCheatChangesAnotherDevicesBoardPlaceOrTheRoom) {
  Running s;
  auto honest = RawPlayer(s.port(), "honest-device");
  auto cheater = RawPlayer(s.port(), "cheating-device");
  honest->Text(R"({"op":"create","name":"H1","nickname":"a","options":{"max_players":2,)"
               R"("custom_properties":{"m":{"s":"MiniOnlineRandom500"},"pc":{"i":500},)"
               R"("fp":{"i":0}}}})");
  std::optional<Json> made = honest->NextOf("joined");
  ASSERT_TRUE(made);
  const int master = (*made)["actor"];
  cheater->Text(R"({"op":"join","name":"H1","nickname":"z"})");
  ASSERT_TRUE(cheater->NextOf("joined"));
  ASSERT_TRUE(honest->NextOf("player_entered"));
  // The honest device shows the board: "a" holds seat 0 and the first turn.
  honest->Text(RaiseFrame(Code(EnumRoomEvent::ReadyToPlay), EncodeReadyToPlay()));
  ASSERT_TRUE(cheater->NextOf("event"));
  MatchState mirror(OnlineMatchSetup(BoardKind::Mini, {"a", "z"}, 0, TurnOrder::Strict));

  auto raise = [](EnumGame code, const std::string& text) { return RaiseFrame(Code(code), text); };
  const std::string finishMark = "fin" + std::to_string(master);
  const std::vector<Cheat> outOfTurn = {
      {RaiseFrame(kRollRequestCode, 1), "RuleRefused", "roll by a seat not holding the turn"},
      {RaiseFrame(kRollRequestCode, 0), "RuleRefused", "a seat the sender does not play"},
      {RaiseFrame(kRollRequestCode, 7), "RuleRefused", "no such seat"},
      {raise(EnumGame::DiceRoll, "6;1"), "RuleRefused", "a value the device chose"},
      {raise(EnumGame::PawnMove, "0;1;6"), "RuleRefused", "move by a seat not holding the turn"},
      {raise(EnumGame::PawnMove, "9;1;6"), "RuleRefused", "pawn"},
      {raise(EnumGame::PawnMove, "0;3;6"), "RuleRefused", "no such seat"},
      {raise(EnumGame::PawnRemove, "0;0"), "RuleRefused", "a seat the sender does not play"},
      {RaiseFrame(Code(EnumRoomEvent::NextPlayerTurn), 0), "RuleRefused",
       "a seat the sender does not play"},
      {RaiseFrame(Code(EnumRoomEvent::FinishedGame), std::string("z")), "RuleRefused",
       "finish the board does not show"},
      {RaiseFrame(Code(EnumRoomEvent::FinishedGame), std::string("a")), "RuleRefused",
       "a seat the sender does not play"},
      {R"({"op":"set_properties","changes":{"pc":{"i":0}}})", "NotMasterClient", "master"},
      {R"({"op":"set_properties","changes":{")" + finishMark + R"(":{"i":1}}})", "NotPermitted",
       finishMark},
      {R"({"op":"set_properties","changes":{"ref.places":{"s":"z"}}})", "NotPermitted",
       "ref.places"},
      {R"({"op":"set_flags","open":false})", "NotMasterClient", "master"},
      {R"({"op":"set_flags","visible":false})", "NotMasterClient", "master"},
  };
  int ping = 1;
  for (const Cheat& cheat : outOfTurn) ExpectRefusedUnheard(*cheater, *honest, cheat, ping++);

  // The honest seat plays its turn by the rules; the cheater hears all of it.
  std::vector<RawWebSocket*> seats = {honest.get(), cheater.get()};
  while (mirror.current() == 0) ASSERT_TRUE(PlayLegalStep(seats, mirror));
  ASSERT_EQ(mirror.current(), 1);

  // The cheater's own turn: still no own dice, no early turn end, no move
  // with a value he did not roll.
  const std::vector<Cheat> inTurn = {
      {raise(EnumGame::DiceRoll, "6;1"), "RuleRefused", "a value the device chose"},
      {RaiseFrame(Code(EnumRoomEvent::NextPlayerTurn), 1), "RuleRefused",
       "turn end that is not due"},
      {raise(EnumGame::PawnMove, "0;1;6"), "RuleRefused", "move with a value that was not rolled"},
  };
  for (const Cheat& cheat : inTurn) ExpectRefusedUnheard(*cheater, *honest, cheat, ping++);
  size_t ruled = 0;
  for (const auto* cheats : {&outOfTurn, &inTurn})
    for (const Cheat& cheat : *cheats) ruled += cheat.code == "RuleRefused" ? 1 : 0;
  EXPECT_TRUE(
      MetricsShow(s.port(), "zelmora_events_refused_total " + std::to_string(ruled) + "\n"));

  // The match goes on: the cheater's legal roll reaches both.
  EXPECT_EQ(PlayLegalRolls(seats, mirror, 1).size(), 1u);
}

}  // namespace
}  // namespace zelmora::net_testing
