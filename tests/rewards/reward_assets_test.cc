/*
 * Checks the way of the reward data from JSON files to the managers. Loading parses each file into
 * plain structs, and installing hands these to the singletons of the current device. The loaded
 * values are also compared with the rules the server pays by, since a difference would show
 * players one prize and pay another. Bad or absent files must leave a feature empty with a reason
 * in the log, so the last tests read the captured log along with the results.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/config/reward_table.h"
#include "engine/headless/headless_device.h"
#include "progress/rewards/daily_reward_calendar.h"
#include "progress/rewards/iap_manager.h"
#include "progress/rewards/player_xp_manager.h"
#include "progress/rewards/reward_assets.h"
#include "progress/rewards/reward_setup.h"

namespace zelmora {
namespace {

TEST(RewardAssets, TheShippedFilesLoad) {
  engine::headless::HeadlessDevice device;
  // The managers and the log belong to the device in scope. The scope is declared after the device
  // and so ends before it.
  engine::AppContext::Scope scope(device.app());
  const RewardAssets assets = LoadRewardAssets(ZELMORA_ASSETS_DIR);
  EXPECT_FALSE(device.app().log().capture().Contains("error"));
  ASSERT_EQ(assets.wheel.sectors.size(), 8u);
  EXPECT_EQ(assets.wheel.sectors.front().rewardValue, "50");
  EXPECT_EQ(assets.wheel.sectors.back().rewardValue, "5000");
  EXPECT_EQ(assets.wheel.turnCost, 300);
  ASSERT_EQ(assets.dailyRewards.size(), 7u);
  EXPECT_EQ(assets.dailyRewards[2].reward, 300);
  ASSERT_FALSE(assets.coinPacks.empty());
  EXPECT_EQ(assets.coinPacks[0].coins, 5000);
  EXPECT_EQ(assets.coinPacks[0].price, 100);

  // Loading alone changes no manager; the checks below hold only after this call.
  InstallRewardAssets(assets);
  ASSERT_TRUE(PlayerXPManager::Instance().xpData);
  EXPECT_FLOAT_EQ(PlayerXPManager::Instance().xpData->GetXPValue("XP", 1), 10);
  EXPECT_EQ(DailyRewardCalendar::Instance().rewards.size(), 7u);
  EXPECT_EQ(IAPManager::Instance().products.size(), assets.coinPacks.size());
}

// The server pays by the table built into it: the very files the client shows.
TEST(RewardAssets, TheServerPaysByTheTableTheClientShows) {
  engine::headless::HeadlessDevice device;
  engine::AppContext::Scope scope(device.app());
  const RewardAssets assets = LoadRewardAssets(ZELMORA_ASSETS_DIR);
  const services::RewardRules rules = GameRewardRules();
  // The sizes have to match before the loop, which indexes both lists with the same k.
  ASSERT_EQ(rules.wheel.size(), assets.wheel.sectors.size());
  for (size_t k = 0; k < rules.wheel.size(); ++k) {
    // The client keeps the prize as text and the server as a number, so the two are compared as
    // text: 50 must read exactly "50".
    EXPECT_EQ(std::to_string(rules.wheel[k].coins), assets.wheel.sectors[k].rewardValue) << k;
    EXPECT_EQ(rules.wheel[k].weight, assets.wheel.sectors[k].probability) << k;
  }
  EXPECT_EQ(rules.wheel_spin_cost, assets.wheel.turnCost);
  // The client's hours, minutes and seconds are brought to the server's milliseconds; one hour
  // would be 3600000.
  EXPECT_EQ(rules.wheel_free_period_ms,
            ((assets.wheel.timerMaxHours * 60LL + assets.wheel.timerMaxMinutes) * 60 +
             assets.wheel.timerMaxSeconds) *
                1000);
  EXPECT_EQ(rules.wheel_free_spins, assets.wheel.isFreeTurnEnabled);
  EXPECT_EQ(rules.wheel_paid_spins, assets.wheel.isPaidTurnEnabled);
  ASSERT_EQ(rules.daily.size(), assets.dailyRewards.size());
  for (size_t d = 0; d < rules.daily.size(); ++d)
    EXPECT_EQ(rules.daily[d], assets.dailyRewards[d].reward) << d;
  // Equal sizes and a match for each product id together show that neither side has a pack the
  // other lacks. A missing id makes at() throw, which fails the test.
  ASSERT_EQ(rules.coin_packs.size(), assets.coinPacks.size());
  for (const CoinPack& pack : assets.coinPacks)
    EXPECT_EQ(rules.coin_packs.at(pack.productId), pack.coins) << pack.productId;
  // This amount is a default of the manager and comes from no asset file, so nothing needs to be
  // installed first.
  EXPECT_EQ(rules.level_reward, PlayerXPManager::Instance().rewardCoinsPerLevelUp);
}

TEST(RewardAssets, MalformedTextsAreRefusedWithAReason) {
  engine::headless::HeadlessDevice device;
  engine::AppContext::Scope scope(device.app());
  struct Case {
    const char* text;
    // A plain function pointer is enough because the lambdas below capture nothing. They reduce
    // the different result types of the parsers to one yes or no.
    bool (*parse)(const std::string&);
    const char* reason;
  };
  const auto levels = [](const std::string& t) { return ParseLevelTables(t, "f").has_value(); };
  const auto wheel = [](const std::string& t) { return ParseWheelSettings(t, "f").has_value(); };
  const auto daily = [](const std::string& t) { return ParseDailyRewards(t, "f").has_value(); };
  const auto packs = [](const std::string& t) { return ParseCoinPacks(t, "f").has_value(); };
  // Each text breaks one rule, and the reason is only a part of the logged message, so the wording
  // around it may change.
  const std::vector<Case> cases{
      {"{not json", levels, "not valid JSON"},
      {R"({"XPGroupList": [{"GraphName": "XP", "XPValueList": [10, 5]}]})", levels,
       "non-decreasing"},
      {R"({"XPGroupList": [{"GraphName": "XP", "XPValueList": ["ten"]}]})", levels, "not a number"},
      {R"({"XPGroupList": {}})", levels, "is not a list"},
      {R"({"sectors": []})", wheel, "no sectors"},
      {R"({"sectors": [{"reward": 0, "probability": 1}]})", wheel, "\"reward\" is out of range"},
      {R"({"sectors": [{"reward": 50, "probability": -1}]})", wheel, "\"probability\""},
      {R"({"sectors": [{"reward": 50, "probability": 1}], "isFreeTurnEnabled": 1})", wheel,
       "not true or false"},
      {R"({"rewards": [{"unit": "Coins"}]})", daily, "missing \"reward\""},
      {R"({"rewards": []})", daily, "no rewards"},
      {R"({"packs": [{"productId": "a", "coins": 5, "price": 1},
                     {"productId": "a", "coins": 6, "price": 2}]})",
       packs, "repeats"},
      {R"({"packs": [{"productId": "a", "coins": 5.5, "price": 1}]})", packs, "not a whole number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Without this, a reason logged by an earlier case could satisfy a later one.
    device.app().log().capture().Clear();
    EXPECT_FALSE(c.parse(c.text));
    EXPECT_TRUE(device.app().log().capture().Contains(c.reason));
  }
}

// Covers two kinds of failure at once: levels.json exists but holds a list at the top, and the
// other files are absent. One bad file must not stop the loading of the rest.
TEST(RewardAssets, MissingFilesLeaveTheFeaturesEmpty) {
  engine::headless::HeadlessDevice device;
  engine::AppContext::Scope scope(device.app());
  const auto dir = std::filesystem::temp_directory_path() / "zelmora_no_reward_assets";
  std::filesystem::create_directories(dir / "progress");
  // The temporary stream closes at the end of this statement, so the text is on disk before
  // LoadRewardAssets reads it.
  std::ofstream(dir / "progress" / "levels.json") << "[]";
  const RewardAssets assets = LoadRewardAssets(dir);
  EXPECT_TRUE(assets.levelTables.empty());
  EXPECT_TRUE(assets.wheel.sectors.empty());
  EXPECT_TRUE(assets.dailyRewards.empty());
  EXPECT_TRUE(assets.coinPacks.empty());
  EXPECT_TRUE(device.app().log().capture().Contains("levels.json"));
  EXPECT_TRUE(device.app().log().capture().Contains("Cannot read"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zelmora
