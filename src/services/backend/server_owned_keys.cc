#include "services/backend/server_owned_keys.h"

#include <array>

#include "services/backend/reward_rules.h"

namespace zelmora::services {
namespace {

constexpr std::array<std::string_view, 7> kServerOwned = {
    kWheelLastFreeSpinKey,
    kWheelLastSpinKey,
    kWheelLastPrizeKey,
    kDailyLastClaimKey,
    kDailyLastDayKey,
    kLevelRewardPaidKey,
    // The clock the client kept before the server did.
    "FortuneWheelLastFreeTime",
};

}  // namespace

bool IsServerOwnedKey(std::string_view key) {
  for (std::string_view owned : kServerOwned)
    if (key == owned) return true;
  return false;
}

}  // namespace zelmora::services
