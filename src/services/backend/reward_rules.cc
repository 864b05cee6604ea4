/*
 * Decides wheel draws and daily calendar steps by arithmetic on the arguments alone; nothing is
 * stored, so callers supply the draw and the clock.
 */
#include "services/backend/reward_rules.h"

namespace zelmora::services {
namespace {

constexpr int64_t kDayMs = 24LL * 60 * 60 * 1000;

}  // namespace

// Weights 10, 20, 30 give running sums 10, 30, 60: r = 10 stops on sector 0, r = 11 on sector 1.
int DrawWheelSector(const std::vector<WheelSectorRule>& sectors, int64_t r) {
  int64_t sum = 0;
  for (size_t k = 0; k < sectors.size(); ++k) {
    sum += sectors[k].weight;
    if (sum >= r) return static_cast<int>(k);
  }
  return 0;
}

int64_t TotalWheelWeight(const std::vector<WheelSectorRule>& sectors) {
  int64_t total = 0;
  for (const WheelSectorRule& sector : sectors) total += sector.weight;
  return total;
}

DailyState DailyRewardState(std::optional<int64_t> last_claim_ms, int last_day, int days,
                            int64_t now_ms) {
  if (days <= 0) return {0, now_ms};
  if (!last_claim_ms) return {1, now_ms};
  const int64_t since = now_ms - *last_claim_ms;
  if (since < 0) return {0, now_ms + kDayMs};
  if (since < kDayMs) return {0, *last_claim_ms + kDayMs};
  // Exactly 48 h still continues the streak; a last_day outside the calendar restarts it.
  if (since > 2 * kDayMs || last_day >= days || last_day < 1) return {1, now_ms};
  return {last_day + 1, now_ms};
}

}  // namespace zelmora::services
