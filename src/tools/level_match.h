#pragma once
// Computer-level matches on the pure rules alone: every seat a computer
// player of its own level, a fair die from the match's seed, no engine and
// no screens. zelmora-sim --levels measures the levels against each other
// with them.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rules/board.h"
#include "rules/computer_level.h"

namespace zelmora {

// Seats in finishing order (match seats, 0 … levels.size() − 1); empty when
// the match did not end within any match's length. `levels` has 2 … 4
// entries, seat i on board seat i; seat 0 plays first.
std::vector<int> PlayLevelMatch(std::span<const ComputerLevel> levels, BoardKind board,
                                uint64_t seed);

// The levels of a comma-separated list ("hard,normal,normal,normal");
// nothing when an entry is no level or the count is not 2 … 4.
std::optional<std::vector<ComputerLevel>> ParseComputerLevels(std::string_view list);

// Plays `games` matches (match i with seed + i) and formats how often each
// seat took each place, with each seat's first-place share.
std::string RunLevelMatches(std::span<const ComputerLevel> levels, BoardKind board, int games,
                            uint64_t seed);

}  // namespace zelmora
