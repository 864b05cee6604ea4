// The bot script's generator and reader, and the made-up texts of the
// online code.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/config/settings.h"
#include "core/game_manager.h"
#include "engine/headless/headless_device.h"
#include "online/online_manager.h"
#include "online/online_texts.h"
#include "rules/bot_script.h"

namespace zelmora {
namespace {

// Cuts script texts into raw fields by hand and checks them, then gives the same text to
// ParseBotScript and compares the two readings. One accepted text is also damaged in different
// ways to see the reader refuse it, and a headless device shows what a refusal does to the lists
// in GameManager. Draws come from engine::Random with fixed seeds, so a failing run repeats with
// the same numbers. The last tests turn to guest names, room codes, device ids, room filters and
// shortened player names.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  // Empty fields are kept, because the search resumes one past the separator: "1,,2" gives "1", ""
  // and "2". A stray comma therefore shows up in the counts and sizes checked later.
  for (size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1)
    parts.push_back(text.substr(start, end - start));
  // The rest after the last separator is added even when empty, so the result has at least one
  // element. SplitScript can read parts[0] without a check for this reason.
  parts.push_back(text.substr(start));
  return parts;
}

struct Script {
  std::vector<std::string> values;
  std::vector<std::string> delays;
};

Script SplitScript(const std::string& text) {
  const auto parts = Split(text, ';');
  // ASSERT_EQ needs a function returning void, so this check lets the code run on, and the next
  // line must cope with a missing second part itself.
  EXPECT_EQ(parts.size(), 2u) << text;
  return {Split(parts[0], ','), Split(parts.size() > 1 ? parts[1] : "", ',')};
}

class BotScriptSeeds : public ::testing::TestWithParam<uint64_t> {};

TEST_P(BotScriptSeeds, RandomRoomScriptHasTheFormAndTheDiceRules) {
  engine::Random random(GetParam());
  BotScriptGenerator generator;
  const std::string text = generator.Generate(true, 20, random);
  const Script script = SplitScript(text);
  ASSERT_EQ(script.values.size(), 100u);
  ASSERT_EQ(script.delays.size(), 100u);
  // Zero is no die value, so the first field can't count as the second of two sixes.
  int previous = 0, nonSixRun = 0, longestRun = 0;
  for (const std::string& field : script.values) {
    ASSERT_EQ(field.size(), 1u) << field;  // also: no empty field from a stray separator
    const int value = field[0] - '0';
    ASSERT_GE(value, 1);
    ASSERT_LE(value, 6);
    EXPECT_FALSE(previous == 6 && value == 6) << text;
    // Counts values since the last six: 3, 5, 6, 2 gives 1, 2, 0, 1, so longestRun ends at 2.
    nonSixRun = value == 6 ? 0 : nonSixRun + 1;
    longestRun = std::max(longestRun, nonSixRun);
    previous = value;
  }
  // With at most six other values in a row, seven consecutive values must contain a six.
  EXPECT_LE(longestRun, 6) << text;
  for (const std::string& field : script.delays) {
    const float delay = std::stof(field);
    EXPECT_GE(delay, 2.0f) << field;
    EXPECT_LE(delay, 2.5f) << field;
  }
  const ParsedBotScript parsed = ParseBotScript(text);
  ASSERT_TRUE(parsed.script) << parsed.error;
  // Comparing the first value and the last delay covers both ends of the text, where a dropped or
  // shifted field would show.
  EXPECT_EQ(parsed.script->diceValues.front(), std::stoi(script.values.front()));
  EXPECT_FLOAT_EQ(parsed.script->delays.back(), std::stof(script.delays.back()));
}

TEST_P(BotScriptSeeds, ComputerRoomScriptWaitsAQuarterSecondEachTime) {
  engine::Random random(GetParam());
  const Script script = SplitScript(BotScriptGenerator().Generate(false, 20, random));
  ASSERT_EQ(script.delays.size(), 100u);
  // Compared as text, so the written form counts too: "0.250" would fail although it is the same
  // number.
  for (const std::string& delay : script.delays) EXPECT_EQ(delay, "0.25");
}

// Two parameterised tests with six seeds make twelve runs.
INSTANTIATE_TEST_SUITE_P(Seeds, BotScriptSeeds, ::testing::Values(1, 2, 3, 42, 1234, 99991));

TEST(BotScriptGenerator, ASixAfterASixBecomesTwoToFive) {
  // Over many draws the forced six and the drawn six meet often; the second
  // never stays a six, and the allowance after a reset starts at 2..6.
  engine::Random random(5);
  BotScriptGenerator generator;
  // The returned text is dropped. The call is made for the state it leaves in the generator, from
  // which the loop below goes on drawing.
  generator.Generate(true, 20, random);
  int previous = generator.previousStep1;
  for (int i = 0; i < 20000; ++i) {
    const int value = generator.NextRandomStep(random);
    ASSERT_FALSE(previous == 6 && value == 6);
    // Read after the draw, so the counter must already be back between 2 and 5 whenever
    // NextRandomStep returns.
    ASSERT_GE(generator.forceSixRollStep, 2);
    ASSERT_LE(generator.forceSixRollStep, 5);
    previous = value;
  }
}

TEST(BotScriptReader, RefusesTextsThatAreNotAScript) {
  const std::string values100 = [] {
    std::string s;
    // Gives 1,2,3,4,5,6,1 and so on, ending in 4. Sixes stand alone, and one-digit fields let the
    // cases below cut by character position.
    for (int i = 0; i < 100; ++i) s += (i ? "," : "") + std::to_string(i % 6 + 1);
    return s;
  }();
  const std::string delays100 = [] {
    std::string s;
    for (int i = 0; i < 100; ++i) s += i ? ",0.25" : "0.25";
    return s;
  }();
  // The undamaged text must pass first. Otherwise a fault shared by all the cases could be what
  // gets them refused.
  ASSERT_TRUE(ParseBotScript(values100 + ";" + delays100).script);
  // The cuts rely on field widths: substr(2) removes "1," and leaves 99 values, substr(1) swaps
  // the first digit, and substr(4) removes the first "0.25" while the count of delays stays 100.
  const std::vector<std::pair<const char*, std::string>> bad = {
      {"empty", ""},
      {"no delays", values100},
      {"three parts", values100 + ";" + delays100 + ";1"},
      {"99 values", values100.substr(2) + ";" + delays100},
      {"trailing comma", values100 + ",;" + delays100},
      {"seven", "7" + values100.substr(1) + ";" + delays100},
      {"zero", "0" + values100.substr(1) + ";" + delays100},
      {"letters", "x" + values100.substr(1) + ";" + delays100},
      {"negative delay", values100 + ";-1" + delays100.substr(4)},
      {"nan delay", values100 + ";nan" + delays100.substr(4)},
      {"spaced delay", values100 + "; 0.25" + delays100.substr(4)},
  };
  for (const auto& [name, text] : bad) {
    const ParsedBotScript parsed = ParseBotScript(text);
    EXPECT_FALSE(parsed.script) << name;
    EXPECT_FALSE(parsed.error.empty()) << name;
  }
}

TEST(BotScriptLoading, ARefusedScriptIsLoggedAndLeavesNoLists) {
  engine::headless::HeadlessDevice device("phone", 3);
  engine::AppContext::Scope scope(device.app());
  auto& online = device.app().scene().CreateChild("OnlineManager").AddComponent<OnlineManager>();
  GameManager& gm = GameManager::Instance();
  // Loading a good script first fills both lists, so finding them empty after the refusal shows
  // that old values were cleared.
  online.extractBotMoves(online.generateBotMoves(true));
  EXPECT_EQ(gm.botDiceValues.size(), 100u);
  EXPECT_EQ(gm.botDelays.size(), 100u);
  EXPECT_TRUE(device.app().log().capture().Contains("Bot Moves Generated "));

  online.extractBotMoves("6,6,6;oops");
  EXPECT_TRUE(gm.botDiceValues.empty());
  EXPECT_TRUE(gm.botDelays.empty());
  EXPECT_TRUE(device.app().log().capture().Contains("Bot script of the room refused: "));
}

TEST(OnlineTexts, GuestNamesRoomCodesAndDeviceIds) {
  engine::Random random(11);
  bool leadingZero = false;
  for (int i = 0; i < 300; ++i) {
    const std::string name = MakeGuestName(random);
    // Five letters of "Guest" and six digits.
    ASSERT_EQ(name.size(), 11u);
    EXPECT_EQ(name.substr(0, 5), "Guest");
    EXPECT_EQ(name.substr(5).find_first_not_of("012345678"), std::string::npos) << name;
    const std::string code = MakePrivateRoomCode(random);
    ASSERT_EQ(code.size(), 8u);
    EXPECT_EQ(code.find_first_not_of("0123456789"), std::string::npos) << code;
    // One code starting with 0 among the 300 is enough. It shows that small numbers keep their
    // full eight characters.
    leadingZero |= code[0] == '0';
    EXPECT_TRUE(IsGuid(MakeDeviceId(random)));
  }
  EXPECT_TRUE(leadingZero);
  EXPECT_NE(MakeDeviceId(random), MakeDeviceId(random));
  // Mode, type and stake are joined without separators, and the number of players is no part of
  // the text.
  EXPECT_EQ(RandomRoomFilter(MyGameMode::Mini, MyGameType::OnlineRandom, 500),
            "MiniOnlineRandom500");
  EXPECT_EQ(RandomRoomFilter(MyGameMode::Classic, MyGameType::VsComputer, 2000),
            "ClassicVsComputer2000");
}

TEST(OnlineTexts, ComputerPlayersKeepTheFirstWordOfTheirName) {
  const std::vector<std::pair<std::string, std::string>> cases = {{"Aarav", "Aarav"},
                                                                  {"Aarav Kumar", "Aarav"},
                                                                  {"  Diya Shah ", "Diya"},
                                                                  {"\tAnaya\n", "Anaya"},
                                                                  {"", ""},
                                                                  {"   ", ""}};
  for (const auto& [name, shown] : cases) EXPECT_EQ(FirstWordOfName(name), shown) << name;
}

}  // namespace
}  // namespace zelmora
