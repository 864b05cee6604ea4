#pragma once
// The reward features' scene data, read from JSON files in the assets
// folder's "progress/" directory:
//   levels.json         the level tables ("XP"): {"XPGroupList": [{"GraphName", "XPValueList"}]}
//   fortune_wheel.json  the wheel's sectors, spin cost, free-spin period, enable flags
//   daily_rewards.json  the daily calendar: {"rewards": [{"unit", "reward", "sprite"}]}
//   coin_store.json     the coin packs: {"packs": [{"productId", "coins", "price"}]}
// A file that is missing or malformed is logged as an error naming the file
// and what is wrong, and that feature gets no data (no table, no sectors, no
// calendar, no packs); the features handle that without failing.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/daily_reward_timing.h"
#include "progress/rewards/xp_manager.h"

namespace zelmora {

struct WheelSectorSetting {
  std::string rewardValue = "100";  // the prize as written on the wheel, in coins
  int probability = 100;            // the sector's weight
};

struct FortuneWheelSettings {
  std::vector<WheelSectorSetting> sectors;
  int turnCost = 300;
  int timerMaxHours = 0, timerMaxMinutes = 0, timerMaxSeconds = 10;
  bool isPaidTurnEnabled = true;
  bool isFreeTurnEnabled = true;
};

struct CoinPack {
  std::string productId;
  int coins = 0;
  int price = 0;  // in rupees
};

struct RewardAssets {
  std::vector<XPGroup> levelTables;
  FortuneWheelSettings wheel;
  std::vector<platform::DailyReward> dailyRewards;
  std::vector<CoinPack> coinPacks;
};

// Each parser reads one file's text; `source` names it in error lines.
// Nothing (logged) when the text is not of the file's form: level values
// must be non-negative and non-decreasing numbers; sector prizes whole
// positive numbers with weights >= 0; spin cost and period parts >= 0;
// rewards and packs positive, product ids non-empty and distinct.
std::optional<std::vector<XPGroup>> ParseLevelTables(const std::string& text,
                                                     const std::string& source);
std::optional<FortuneWheelSettings> ParseWheelSettings(const std::string& text,
                                                       const std::string& source);
std::optional<std::vector<platform::DailyReward>> ParseDailyRewards(const std::string& text,
                                                                    const std::string& source);
std::optional<std::vector<CoinPack>> ParseCoinPacks(const std::string& text,
                                                    const std::string& source);

// Reads the four files under `assetsDir / "progress"`. Never fails.
RewardAssets LoadRewardAssets(const std::filesystem::path& assetsDir);

}  // namespace zelmora
