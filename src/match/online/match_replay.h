#pragma once
// Replays a match from the room's event cache on the pure rules, for a
// device that lost its connection and joined its room again: every pawn
// from its base, then the cached rolls, moves, turn ends and finishes in the
// order the room keeps them, with the computer seats played from the bot
// script as every device plays them. The result is the board and the turn
// the devices that stayed in the room have, whatever this device did while
// it was away.
//
// Receivers apply the rules of the live match: a move the board does not
// allow, a turn end for a seat that does not hold the turn and an event
// whose sender is not that seat's player are skipped (and listed). A human
// seat that holds the turn when another seat's roll or turn end comes, and
// whose player is no longer in the room, left at that point: its pawns go
// home and the turn moves on, as on the devices that saw him leave.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/room_types.h"
#include "rules/board.h"
#include "rules/board_position.h"

namespace zelmora {

struct ReplayEvent {
  uint8_t code = 0;
  platform::EventPayload payload;
  // The sender's nickname; empty when the room no longer knows him.
  std::string sender;
};

struct ReplaySeat {
  std::string id;
  bool isBot = false;
  // The player still holds his place (in the room, or away and coming back).
  bool present = true;
  // Out from the start (not in the room at set-up).
  bool outAtStart = false;
};

struct ReplayInput {
  BoardKind board = BoardKind::Classic;
  // Seats in seat order (sorted by id); each plays on layout seat
  // `layoutSeats[seat]` of the board.
  std::vector<ReplaySeat> seats;
  std::vector<int> layoutSeats;
  int firstSeat = 0;
  std::vector<int> botDiceValues;
  // The number of think times in the bot script (their values do not matter).
  size_t botDelayCount = 0;
  std::vector<ReplayEvent> events;
};

struct ReplayResult {
  // By layout seat, as BoardPosition numbers them.
  BoardPosition position;
  int current = 0;
  // Seat indices, first place first.
  std::vector<int> finished;
  // Seats taken out (left the room), in seat order.
  std::vector<bool> out;
  int botCounter = 0;
  // The current seat rolled `pendingRoll` and has not moved it yet (0: no
  // roll under way); `sixesBefore` sixes in a row came before that roll.
  int pendingRoll = 0;
  int sixesBefore = 0;
  // Events skipped, with why.
  std::vector<std::string> skipped;

  explicit ReplayResult(const Board& board) : position(board) {}
};

// `board` must be the board of `input.board` and outlive the result.
ReplayResult ReplayMatch(const Board& board, const ReplayInput& input);

}  // namespace zelmora
