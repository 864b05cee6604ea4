/*
 * Turns the seats of a starting match into plain data for an observer: names and paths run in the
 * same seat order, and the protected squares go into one common list.
 */
#include "match/online/match_report.h"

#include <algorithm>
#include <string>

#include "board/ludo_path_object_controller.h"
#include "board/pawn_controller.h"

namespace zelmora {

MatchStartInfo DescribeMatchStart(std::string_view type, std::string_view mode,
                                  const std::vector<std::shared_ptr<PlayerObject>>& seats,
                                  int first) {
  MatchStartInfo info;
  info.type = std::string(type);
  info.mode = std::string(mode);
  info.first = first;
  for (const auto& seat : seats) {
    info.seats.push_back({seat->id, seat->name});
    std::vector<int>& path = info.paths.emplace_back();
    const auto* pawn = seat->pawns.empty() || !seat->pawns.front()
                           ? nullptr
                           : seat->pawns.front()->GetComponent<PawnController>();
    // The empty path stays in the list, so paths[i] still belongs to seats[i].
    if (!pawn) continue;
    for (const auto& square : pawn->path) {
      // A missing square is kept as -1, so later squares keep their index.
      path.push_back(square ? square->squareId : -1);
      if (square && square->isProtectedPlace) info.safe.push_back(square->squareId);
    }
  }
  // Paths that share a protected square each add it, and unique drops only neighbouring repeats:
  // 9, 5, 9 sorts to 5, 9, 9 and ends as 5, 9.
  std::sort(info.safe.begin(), info.safe.end());
  info.safe.erase(std::unique(info.safe.begin(), info.safe.end()), info.safe.end());
  return info;
}

}  // namespace zelmora
