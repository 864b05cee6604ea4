#pragma once
// How strongly a computer seat of a local computer match plays. Normal is
// the move score every device uses for the room's computer seats; Easy
// takes the move that score likes least; Hard looks ahead: for each of its
// moves it takes the expectation, over the six values of every opponent's
// next die (and of the rolls after its sixes), of the position after that
// opponent's most harmful reply.
// Online computer seats always play Normal, so every device agrees on them.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "rules/board_position.h"
#include "rules/match_state.h"

namespace zelmora {

enum class ComputerLevel : uint8_t { Easy, Normal, Hard };

// "easy", "normal", "hard".
std::string_view ComputerLevelName(ComputerLevel level);
// The level of that name; nothing for any other text.
std::optional<ComputerLevel> ParseComputerLevel(std::string_view name);

// Picks the move of board seat `seat` for a roll of `steps` among its legal
// pawns `movable` (pawn numbers, seat order, not empty): the index into
// `movable`. `opponents` are the board seats still playing against it; a
// board seat not among them never moves in Hard's look-ahead.
int ChooseComputerMove(const BoardPosition& position, int seat, std::span<const int> movable,
                       int steps, std::span<const int> opponents, ComputerLevel level);

// ChooseComputerMove for match seat `seat` of `state` (its board seat and
// the board seats of the other seats still playing): the index into
// `pawns`, the seat's movable pawn numbers for a roll of `steps`.
int ChooseComputerMoveIn(const MatchState& state, int seat, std::span<const int> pawns, int steps,
                         ComputerLevel level);

// The computer match room's property that names its level.
inline constexpr const char* kComputerLevelKey = "cl";

// The level a room's text names ("easy", "normal", "hard"); Normal for none
// or any other text, so an unknown level plays as every device did before.
ComputerLevel ComputerLevelOrNormal(std::string_view name);

// Hard's view of a position for board seat `seat`: its pawns' progress (a
// pawn out of its base and a pawn home weigh extra) less its opponents'
// progress. Higher is better for `seat`.
int PositionValue(const BoardPosition& position, int seat, std::span<const int> opponents);

}  // namespace zelmora
