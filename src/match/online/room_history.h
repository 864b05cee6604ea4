#pragma once
// The match read from its room's history, for a device that lost its
// connection and joined its room again: the match as it stood at set-up,
// then the cached rolls, moves, turn ends and finishes applied to it in the
// order the room keeps them, with the computer seats played from the bot
// script as every device plays them. The result is the board and the turn
// the devices that stayed in the room have, whatever this device did while
// it was away.
//
// Events are applied as the live match applies them (relayed turn order);
// those the match state refuses for their sender or their move are skipped
// and listed. A human seat that holds the turn when another seat's roll or
// turn end comes, and whose player is no longer in the room, left at that
// point: its pawns go home and the turn moves on, as on the devices that saw
// him leave.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/room_types.h"
#include "rules/computer_turns.h"
#include "rules/match_state.h"

namespace zelmora {

struct HistoryEvent {
  uint8_t code = 0;
  platform::EventPayload payload;
  // The sender's nickname; empty when the room no longer knows him.
  std::string sender;
};

struct RoomHistory {
  // The match at set-up (seats out from the start are out).
  MatchState start;
  // Per seat: the player still holds his place (in the room, or away and
  // coming back); computer seats always do.
  std::vector<bool> present;
  BotScript botScript;
  std::vector<HistoryEvent> events;
};

struct HistoryResult {
  MatchState state;
  int botCounter = 0;
  // Events skipped, with why.
  std::vector<std::string> skipped;
};

HistoryResult ApplyRoomHistory(const RoomHistory& history);

}  // namespace zelmora
