#pragma once
// Legal turns of a refereed match played by clients that write the frames
// themselves: each seat's player sends what the rules allow next (a roll
// request, a move of its first movable pawn, a turn end), every player
// reads what the room sends, and a mirror of the match follows.

#include <fmt/format.h>

#include <string>
#include <vector>

#include "raw_client.h"
#include "referee/legal_play.h"
#include "rules/match_events.h"
#include "rules/match_state.h"

namespace zelmora::net_testing {

// A raise_event frame with a text or integer payload.
inline std::string RaiseFrame(int code, const platform::EventPayload& payload) {
  const std::string value = payload.IsText() ? fmt::format(R"({{"s":"{}"}})", payload.AsText())
                                             : fmt::format(R"({{"i":{}}})", payload.AsInt());
  return fmt::format(R"({{"op":"raise_event","code":{},"payload":{},"cache":true}})", code, value);
}

// Plays one legal action of the seat holding the turn (`players[s]` plays
// seat s of `mirror`): the DiceRoll payload the roller heard for a roll,
// an empty text for a move or turn end, nothing when there is nothing to
// play or the room did not answer. Every player must hear it alike.
inline std::optional<std::string> PlayLegalStep(const std::vector<RawWebSocket*>& players,
                                                MatchState& mirror) {
  const referee::LegalAction next = referee::NextLegalAction(mirror);
  if (next.kind == referee::LegalAction::Kind::None) return std::nullopt;
  const bool roll = next.kind == referee::LegalAction::Kind::Roll;
  if (roll)
    players[next.seat]->Text(RaiseFrame(kRollRequestCode, next.seat));
  else if (next.kind == referee::LegalAction::Kind::Move)
    players[next.seat]->Text(
        RaiseFrame(Code(EnumGame::PawnMove), EncodePawnMove({next.pawn, next.seat, next.value})));
  else
    players[next.seat]->Text(RaiseFrame(Code(EnumRoomEvent::NextPlayerTurn), next.seat));
  // The server's roll reaches the roller too; other events only the others.
  std::optional<Json> heard;
  for (size_t p = 0; p < players.size(); ++p) {
    if (static_cast<int>(p) == next.seat && !roll) continue;
    std::optional<Json> event = players[p]->NextOf("event");
    EXPECT_TRUE(event) << "player " << p;
    if (!event) return std::nullopt;
    if (heard) {
      EXPECT_EQ((*event)["payload"], (*heard)["payload"]);
    } else {
      heard = event;
    }
  }
  if (!roll) {
    if (next.kind == referee::LegalAction::Kind::Move)
      mirror.Apply(MoveEvent{next.seat, next.pawn, next.value});
    else
      mirror.Apply(TurnEndEvent{next.seat});
    return std::string();
  }
  const std::string text = (*heard)["payload"]["s"];
  const Decoded<DiceRollEvent> decoded = DecodeDiceRoll(text);
  EXPECT_TRUE(decoded && decoded->seat == next.seat) << text;
  if (!decoded) return std::nullopt;
  mirror.Apply(RollEvent{next.seat, decoded->value});
  return text;
}

// Plays until the server rolled `rolls` times; the DiceRoll payloads.
inline std::vector<std::string> PlayLegalRolls(const std::vector<RawWebSocket*>& players,
                                               MatchState& mirror, int rolls) {
  std::vector<std::string> heard;
  while (static_cast<int>(heard.size()) < rolls) {
    const std::optional<std::string> step = PlayLegalStep(players, mirror);
    if (!step) break;
    if (!step->empty()) heard.push_back(*step);
  }
  return heard;
}

}  // namespace zelmora::net_testing
