#pragma once
// What the server pays for each reward and purchase, and the clocks that
// say when a reward comes round: the figures come from the game's reward
// tables (the server fills them from the same files the client shows), the
// decisions are the server's alone.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zelmora::services {

struct WheelSectorRule {
  int64_t coins = 0;
  int weight = 0;
};

struct RewardRules {
  // The fortune wheel: sectors in the order the wheel shows them.
  std::vector<WheelSectorRule> wheel;
  int64_t wheel_spin_cost = 0;
  int64_t wheel_free_period_ms = 0;
  bool wheel_free_spins = false;
  bool wheel_paid_spins = false;
  // The daily calendar's coins, day 1 first.
  std::vector<int64_t> daily;
  // A level reached; a watched video doubles it.
  int64_t level_reward = 0;
  int64_t link_bonus = 0;
  int64_t video_coins = 0;
  int64_t emoji_cost = 0;
  // Coins of each coin pack, by product id.
  std::map<std::string, int64_t> coin_packs;
};

// The server-written keys that hold the rewards' clocks (milliseconds since
// the epoch) and the last spin, so that a doubled prize is the one drawn.
inline constexpr const char* kWheelLastFreeSpinKey = "WheelLastFreeSpinMs";
inline constexpr const char* kWheelLastSpinKey = "WheelLastSpin";
inline constexpr const char* kWheelLastPrizeKey = "WheelLastPrize";
inline constexpr const char* kDailyLastClaimKey = "DailyRewardLastClaimMs";
inline constexpr const char* kDailyLastDayKey = "DailyRewardLastClaimDay";
// The level reached, which the level reward pays for, and the highest level
// paid so far: a level at or below it pays nothing.
inline constexpr const char* kPlayerLevelKey = "PlayerXPLevel";
inline constexpr const char* kLevelRewardPaidKey = "LevelRewardPaid";

// The sector the wheel stops on for a draw `r` in [1, total weight): the
// first whose running weight sum reaches r (the first sector when none does).
int DrawWheelSector(const std::vector<WheelSectorRule>& sectors, int64_t r);
int64_t TotalWheelWeight(const std::vector<WheelSectorRule>& sectors);

// The daily calendar of `days` days at `now_ms`, after the last claim (none:
// never claimed) of day `last_day`:
//  - never claimed: day 1;
//  - less than 24 h since the last claim: nothing until 24 h after it;
//  - 24 h to 48 h: the day after it (after the last day, day 1 again);
//  - more than 48 h (a day missed): day 1.
// A last claim in the future (the clock went back) waits 24 h from now.
struct DailyState {
  int day = 0;          // claimable now; 0 when none
  int64_t next_ms = 0;  // when the next day becomes claimable (now when one is)
};
DailyState DailyRewardState(std::optional<int64_t> last_claim_ms, int last_day, int days,
                            int64_t now_ms);

}  // namespace zelmora::services
