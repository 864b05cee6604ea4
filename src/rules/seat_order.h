#pragma once
// The seats of an online match (random, private or against the computer),
// as every device and the game server number them, from what the room
// knows when the match starts: the ids of the human players in it and the
// computer seats the master client announced (AddBotWithData). Seats are
// those ids in byte order, so no device's join order or waiting-room slots
// matter; the first seat is the room's "fp" property. Each seat plays on a
// board seat a quarter turn after the one before (two seats sit
// diagonally); a device turns the whole board to show its own seat at the
// bottom, which keeps the same paths and crossings.

#include <string>
#include <string_view>
#include <vector>

#include "rules/match_state.h"

namespace zelmora {

inline constexpr int kMostOnlineSeats = 4;

// A computer seat's id: "_BOT" and its waiting-room slot.
bool IsComputerSeatId(std::string_view id);

// The match's seats: `ids` (empty ones dropped) in byte order; only the
// first four of `ids` as given count when there are more.
std::vector<std::string> OnlineSeatOrder(std::vector<std::string> ids);

// The board seat of seat `seat` of `seats` (0 … 3; −1 out of range).
int OnlineBoardSeat(int seat, int seats);

// The seat that rolls first: the room's `firstSeat` when it names a seat,
// else seat 0.
int OnlineFirstSeat(int firstSeat, int seats);

// The board a private room's mode text plays on: Classic only for
// "Classic" exactly, Mini for anything else.
BoardKind OnlineBoardOf(std::string_view modeText);
// The board a random or computer room's filter ("MiniOnlineRandom500")
// plays on: Mini when it starts with "Mini", else Classic.
BoardKind OnlineBoardOfFilter(std::string_view filter);

// The match at its start: seats in OnlineSeatOrder(ids), computer seats by
// their id, the ones in `outAtStart` out from the start.
MatchSetup OnlineMatchSetup(BoardKind board, const std::vector<std::string>& ids, int firstSeat,
                            TurnOrder order, const std::vector<std::string>& outAtStart = {});

}  // namespace zelmora
