#pragma once
// What a match observer hears when a match starts, gathered from its seats:
// ids and names, and each seat's path as board-wide square ids (read from
// the first pawn of the seat) with the safe squares among them.

#include <memory>
#include <string_view>
#include <vector>

#include "board/match_observer.h"
#include "core/player_object.h"

namespace zelmora {

MatchStartInfo DescribeMatchStart(std::string_view type, std::string_view mode,
                                  const std::vector<std::shared_ptr<PlayerObject>>& seats,
                                  int first);

}  // namespace zelmora
