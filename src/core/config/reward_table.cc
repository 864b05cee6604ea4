/*
 * Turns the three built-in JSON texts and the fixed GameConfig amounts into the reward rules.
 * Parsed, Number and Flag replace what is missing or of the wrong type with an empty object, 0 or
 * false, so GameRewardRules can read on without checking each value itself.
 */
#include "core/config/reward_table.h"

#include <nlohmann/json.hpp>

#include "core/config/game_config.h"
#include "core/config/reward_table_texts.h"

namespace zelmora {
namespace {

using Json = nlohmann::json;

Json Parsed(const char* text) {
  Json json = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  // Bad syntax gives a discarded value, which is not an object either, so it becomes {} too.
  return json.is_object() ? json : Json::object();
}

int64_t Number(const Json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_number_integer() ? it->get<int64_t>() : 0;
}

bool Flag(const Json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

services::RewardRules GameRewardRules() {
  services::RewardRules rules;
  const Json wheel = Parsed(kFortuneWheelJson);
  // Sectors keep their order from the text; one without a reward still takes its place, with 0.
  if (auto sectors = wheel.find("sectors"); sectors != wheel.end() && sectors->is_array())
    for (const Json& sector : *sectors)
      if (sector.is_object())
        rules.wheel.push_back(
            {Number(sector, "reward"), static_cast<int>(Number(sector, "probability"))});
  rules.wheel_spin_cost = Number(wheel, "turnCost");
  // Hours, minutes and seconds become milliseconds: 1 h 30 min 0 s gives (90 * 60 + 0) * 1000 =
  // 5400000.
  rules.wheel_free_period_ms =
      ((Number(wheel, "timerMaxHours") * 60 + Number(wheel, "timerMaxMinutes")) * 60 +
       Number(wheel, "timerMaxSeconds")) *
      1000;
  rules.wheel_free_spins = Flag(wheel, "isFreeTurnEnabled");
  rules.wheel_paid_spins = Flag(wheel, "isPaidTurnEnabled");
  const Json daily = Parsed(kDailyRewardsJson);
  if (auto days = daily.find("rewards"); days != daily.end() && days->is_array())
    for (const Json& day : *days)
      if (day.is_object()) rules.daily.push_back(Number(day, "reward"));
  const Json store = Parsed(kCoinStoreJson);
  // Packs are keyed by productId: one without a text id is left out, and a later duplicate
  // replaces the earlier amount.
  if (auto packs = store.find("packs"); packs != store.end() && packs->is_array())
    for (const Json& pack : *packs)
      if (pack.is_object() && pack.contains("productId") && pack["productId"].is_string())
        rules.coin_packs[pack["productId"].get<std::string>()] = Number(pack, "coins");
  rules.level_reward = GameConfig::rewardForLevelUp;
  rules.link_bonus = GameConfig::CoinsForLinkToFacebook;
  rules.video_coins = GameConfig::rewardForVideoAd;
  rules.emoji_cost = GameConfig::costPerEmoji;
  return rules;
}

}  // namespace zelmora
