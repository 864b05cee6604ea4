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

// Plays until the server rolled `rolls` times; `players[s]` plays seat s
// of `mirror`. The DiceRoll payloads, as the roller heard them; each is
// checked to reach every player alike.
inline std::vector<std::string> PlayLegalRolls(const std::vector<RawWebSocket*>& players,
                                               MatchState& mirror, int rolls) {
  std::vector<std::string> heard;
  while (static_cast<int>(heard.size()) < rolls) {
    const referee::LegalAction next = referee::NextLegalAction(mirror);
    if (next.kind == referee::LegalAction::Kind::None) break;
    RawWebSocket& me = *players[next.seat];
    auto others_hear = [&](bool sender_too) {
      std::optional<Json> mine;
      for (size_t p = 0; p < players.size(); ++p) {
        if (static_cast<int>(p) == next.seat && !sender_too) continue;
        std::optional<Json> event = players[p]->NextOf("event");
        EXPECT_TRUE(event) << "player " << p;
        if (!event) return mine;
        if (mine) {
          EXPECT_EQ((*event)["payload"], (*mine)["payload"]);
        }
        if (static_cast<int>(p) == next.seat || !mine) mine = event;
      }
      return mine;
    };
    switch (next.kind) {
      case referee::LegalAction::Kind::Roll: {
        me.Text(RaiseFrame(kRollRequestCode, next.seat));
        const std::optional<Json> roll = others_hear(true);
        if (!roll) return heard;
        const std::string text = (*roll)["payload"]["s"];
        const Decoded<DiceRollEvent> decoded = DecodeDiceRoll(text);
        EXPECT_TRUE(decoded && decoded->seat == next.seat) << text;
        if (!decoded) return heard;
        heard.push_back(text);
        mirror.Apply(RollEvent{next.seat, decoded->value});
        break;
      }
      case referee::LegalAction::Kind::Move:
        me.Text(RaiseFrame(Code(EnumGame::PawnMove),
                           EncodePawnMove({next.pawn, next.seat, next.value})));
        others_hear(false);
        mirror.Apply(MoveEvent{next.seat, next.pawn, next.value});
        break;
      case referee::LegalAction::Kind::EndTurn:
        me.Text(RaiseFrame(Code(EnumRoomEvent::NextPlayerTurn), next.seat));
        others_hear(false);
        mirror.Apply(TurnEndEvent{next.seat});
        break;
      case referee::LegalAction::Kind::None:
        break;
    }
  }
  return heard;
}

}  // namespace zelmora::net_testing
