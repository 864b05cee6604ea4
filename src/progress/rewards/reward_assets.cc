/*
 * Turns four JSON files into the reward features' settings, giving up on a file at its first
 * fault. LoadRewardAssets reads each file through LoadFile, which passes the text and bare file
 * name to that file's parser; the parser hands Parse a lambda that builds the result with the
 * small typed readers. Those readers throw Malformed, and Parse turns it into one logged line and
 * an empty optional. The files are independent: one that fails leaves its part of RewardAssets at
 * the defaults.
 */
#include "progress/rewards/reward_assets.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/log.h"

namespace zelmora {

namespace {

using Json = nlohmann::json;

constexpr long long kMaxWeight = 1'000'000;

// Thrown inside a parser to stop it with the reason; caught at its edge.
struct Malformed : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The returned reference points into the parsed document, so it is valid only while that document
// lives. A key holding null counts as present here and is then refused by the caller's type check.
const Json& Member(const Json& object, const char* key) {
  if (!object.is_object() || !object.contains(key))
    throw Malformed(std::string("missing \"") + key + "\"");
  return object.at(key);
}

const Json& ArrayMember(const Json& object, const char* key) {
  const Json& value = Member(object, key);
  if (!value.is_array()) throw Malformed(std::string("\"") + key + "\" is not a list");
  return value;
}

std::string Text(const Json& object, const char* key) {
  const Json& value = Member(object, key);
  if (!value.is_string()) throw Malformed(std::string("\"") + key + "\" is not a text");
  return value.get<std::string>();
}

int Integer(const Json& object, const char* key, int min, long long max = INT32_MAX) {
  const Json& value = Member(object, key);
  // JSON numbers written with a fraction or exponent are stored as floating point, so 3.0 is
  // refused just like 3.5.
  if (!value.is_number_integer())
    throw Malformed(std::string("\"") + key + "\" is not a whole number");
  // The value is held at 64 bits until the range check has passed, so 3000000000 is reported as
  // out of range instead of being wrapped by the cast. A caller's `max` must itself fit an int.
  const auto number = value.get<long long>();
  if (number < min || number > max) throw Malformed(std::string("\"") + key + "\" is out of range");
  return static_cast<int>(number);
}

int OptionalInteger(const Json& object, const char* key, int fallback, int min) {
  // Only an absent key yields the fallback, which is not checked against `min`. A key that is
  // present but null, or of the wrong type, is a fault of the whole file.
  return object.contains(key) ? Integer(object, key, min) : fallback;
}

bool OptionalBool(const Json& object, const char* key, bool fallback) {
  if (!object.contains(key)) return fallback;
  const Json& value = object.at(key);
  if (!value.is_boolean()) throw Malformed(std::string("\"") + key + "\" is not true or false");
  return value.get<bool>();
}

// Runs `read` on the parsed text; logs and yields nothing on any fault.
template <class T, class Read>
std::optional<T> Parse(const std::string& text, const std::string& source, Read read) {
  // The last argument turns off the library's exceptions for syntax errors; a discarded value
  // comes back instead and is tested next.
  const Json json = Json::parse(text, nullptr, false);
  if (json.is_discarded()) {
    engine::LogError(source + ": not valid JSON");
    return std::nullopt;
  }
  try {
    // Partly built results are locals of `read`, so a throw halfway through a list drops the
    // entries already read and the caller never sees half a file.
    return read(json);
  } catch (const Malformed& fault) {
    engine::LogError(source + ": " + fault.what());
  } catch (const Json::exception& fault) {
    engine::LogError(source + ": " + fault.what());
  }
  return std::nullopt;
}

std::optional<std::string> ReadFile(const std::filesystem::path& path) {
  // Binary mode hands the bytes to the JSON parser without any line-end translation.
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

template <class T, class Parser>
std::optional<T> LoadFile(const std::filesystem::path& path, Parser parse) {
  const auto text = ReadFile(path);
  if (!text) {
    engine::LogError("Cannot read " + path.string());
    return std::nullopt;
  }
  // Content errors carry only the file name, such as "levels.json", while the unreadable case
  // above logs the full path.
  return parse(*text, path.filename().string());
}

}  // namespace

std::optional<std::vector<XPGroup>> ParseLevelTables(const std::string& text,
                                                     const std::string& source) {
  return Parse<std::vector<XPGroup>>(text, source, [](const Json& json) {
    std::vector<XPGroup> tables;
    for (const Json& entry : ArrayMember(json, "XPGroupList")) {
      XPGroup group;
      group.GraphName = Text(entry, "GraphName");
      // Starting at 0 makes the one comparison below cover both rules: a negative first value is
      // below 0, and a later drop is below its predecessor. The list 10, 30, 30 passes; 10, 5
      // fails.
      float previous = 0;
      for (const Json& value : ArrayMember(entry, "XPValueList")) {
        if (!value.is_number())
          throw Malformed(group.GraphName + ": a level value is not a number");
        const float xp = value.get<float>();
        if (xp < previous)
          throw Malformed(group.GraphName +
                          ": level values must be non-negative and non-decreasing");
        group.XPValueList.push_back(xp);
        previous = xp;
      }
      // The fallbacks are the group's own defaults, read back through its getters. The setters
      // still apply their limits to what passes here: a levelMax of 0 is accepted and stored as 1,
      // and 20000 is stored as 9999.
      group.SetLevelMax(OptionalInteger(entry, "levelMax", group.levelMax(), 0));
      group.SetXpMin(OptionalInteger(entry, "xpMin", group.xpMin(), 0));
      group.SetXpMax(OptionalInteger(entry, "xpMax", group.xpMax(), 0));
      tables.push_back(std::move(group));
    }
    return tables;
  });
}

std::optional<FortuneWheelSettings> ParseWheelSettings(const std::string& text,
                                                       const std::string& source) {
  return Parse<FortuneWheelSettings>(text, source, [](const Json& json) {
    FortuneWheelSettings settings;
    for (const Json& entry : ArrayMember(json, "sectors")) {
      WheelSectorSetting sector;
      // The prize is checked as a number and then kept as text, because the sector holds it as
      // written on the wheel.
      sector.rewardValue = std::to_string(Integer(entry, "reward", 1));
      // Bounded so that the weights of any wheel add up within 32 bits.
      sector.probability = Integer(entry, "probability", 0, kMaxWeight);
      settings.sectors.push_back(sector);
    }
    if (settings.sectors.empty()) throw Malformed("no sectors");
    settings.turnCost = OptionalInteger(json, "turnCost", settings.turnCost, 0);
    // Each part of the period falls back separately. A file that gives only timerMaxHours as 24
    // gets 24 hours, 0 minutes and 10 seconds, so a period of exact hours must also set
    // timerMaxSeconds to 0.
    settings.timerMaxHours = OptionalInteger(json, "timerMaxHours", 0, 0);
    settings.timerMaxMinutes = OptionalInteger(json, "timerMaxMinutes", 0, 0);
    settings.timerMaxSeconds = OptionalInteger(json, "timerMaxSeconds", 10, 0);
    settings.isPaidTurnEnabled = OptionalBool(json, "isPaidTurnEnabled", true);
    settings.isFreeTurnEnabled = OptionalBool(json, "isFreeTurnEnabled", true);
    return settings;
  });
}

std::optional<std::vector<platform::DailyReward>> ParseDailyRewards(const std::string& text,
                                                                    const std::string& source) {
  return Parse<std::vector<platform::DailyReward>>(text, source, [](const Json& json) {
    std::vector<platform::DailyReward> rewards;
    for (const Json& entry : ArrayMember(json, "rewards")) {
      platform::DailyReward reward;
      reward.unit = Text(entry, "unit");
      reward.reward = Integer(entry, "reward", 1);
      // The sprite may be left out, which gives an empty name, but if present it must be text.
      reward.sprite = entry.contains("sprite") ? Text(entry, "sprite") : "";
      rewards.push_back(std::move(reward));
    }
    if (rewards.empty()) throw Malformed("no rewards");
    return rewards;
  });
}

std::optional<std::vector<CoinPack>> ParseCoinPacks(const std::string& text,
                                                    const std::string& source) {
  return Parse<std::vector<CoinPack>>(text, source, [](const Json& json) {
    std::vector<CoinPack> packs;
    std::set<std::string> ids;
    for (const Json& entry : ArrayMember(json, "packs")) {
      // Braced initialisers are evaluated left to right, so of several bad fields the first in
      // this order is the one logged.
      CoinPack pack{Text(entry, "productId"), Integer(entry, "coins", 1),
                    Integer(entry, "price", 1)};
      if (pack.productId.empty()) throw Malformed("a product id is empty");
      // insert reports false when the id is already held. The set keeps its own copy, so moving
      // the pack afterwards does not disturb later comparisons.
      if (!ids.insert(pack.productId).second)
        throw Malformed("product id " + pack.productId + " repeats");
      packs.push_back(std::move(pack));
    }
    // An empty list is accepted here, as it is for level tables; the wheel and the daily calendar
    // refuse one.
    return packs;
  });
}

RewardAssets LoadRewardAssets(const std::filesystem::path& assetsDir) {
  const std::filesystem::path dir = assetsDir / "progress";
  RewardAssets assets;
  if (auto tables = LoadFile<std::vector<XPGroup>>(dir / "levels.json", ParseLevelTables))
    assets.levelTables = std::move(*tables);
  if (auto wheel = LoadFile<FortuneWheelSettings>(dir / "fortune_wheel.json", ParseWheelSettings))
    assets.wheel = std::move(*wheel);
  if (auto rewards = LoadFile<std::vector<platform::DailyReward>>(dir / "daily_rewards.json",
                                                                  ParseDailyRewards))
    assets.dailyRewards = std::move(*rewards);
  if (auto packs = LoadFile<std::vector<CoinPack>>(dir / "coin_store.json", ParseCoinPacks))
    assets.coinPacks = std::move(*packs);
  return assets;
}

}  // namespace zelmora
