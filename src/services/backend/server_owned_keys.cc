#include "services/backend/server_owned_keys.h"

#include <array>

#include "services/backend/reward_rules.h"

namespace zelmora::services {
namespace {

constexpr std::array<std::string_view, 11> kServerOwned = {
    kWheelLastFreeSpinKey,
    kWheelLastSpinKey,
    kWheelLastPrizeKey,
    kDailyLastClaimKey,
    kDailyLastDayKey,
    kLevelRewardPaidKey,
    // The clock the client kept before the server did.
    "FortuneWheelLastFreeTime",
    // A match's figures, which the server settles from the referee (the
    // keys of rules/match_prizes.h, which this layer does not include).
    "GamesPlayed",
    "TotalEarnings",
    "TwoPlayerWins",
    "FourPlayerWins",
};

}  // namespace

bool IsServerOwnedKey(std::string_view key) {
  for (std::string_view owned : kServerOwned)
    if (key == owned) return true;
  return false;
}

}  // namespace zelmora::services
