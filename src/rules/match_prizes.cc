/*
 * Looks up prizes and win counters by player count, computing products in 64 bits before capping
 * them.
 */
#include "rules/match_prizes.h"

#include <algorithm>
#include <limits>

namespace zelmora {
namespace {

// Four players at 1,000,000,000 would give 3,000,000,000, which becomes 2,147,483,647. Only the
// upper end is limited; PrizesFor has already turned negative stakes away.
int Capped(long long amount) {
  return static_cast<int>(std::min<long long>(amount, std::numeric_limits<int>::max()));
}

}  // namespace

Prizes PrizesFor(int players, int stake) {
  if (stake < 0) return {};
  switch (players) {
    case 2:
      return {Capped(2LL * stake), 0};
    case 3:
      return {Capped(2LL * stake), stake};
    case 4:
      return {Capped(3LL * stake), stake};
    default:
      return {};
  }
}

int PrizeOfPlace(const Prizes& prizes, int place) {
  return place == 1 ? prizes.first : place == 2 ? prizes.second : 0;
}

const char* WinCounterKey(int players) {
  return players == 2 ? kTwoPlayerWinsKey : players == 4 ? kFourPlayerWinsKey : nullptr;
}

}  // namespace zelmora
