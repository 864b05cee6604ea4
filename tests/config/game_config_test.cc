/*
 * Checks the fixed tables and texts of the game configuration: short coin amounts, stakes, seat
 * colours and the strings built from Settings. The coin and colour tests use static functions,
 * while the last test builds a GameConfig from settings and reads its texts back.
 */
#include "core/config/game_config.h"
#include "core/config/coin_text.h"

#include <gtest/gtest.h>

#include <climits>

namespace zelmora {
namespace {

TEST(PrettyCurrency, ScalesToThousandsGroupsWithOneDecimal) {
  // The amount is divided by 1000 until it fits a suffix, so 999 stays "999.0" and 1000 becomes
  // "1.0k". INT_MIN is included because its positive counterpart does not fit in an int.
  const struct {
    int cash;
    std::string_view text;
  } cases[] = {
      {0, "0.0"},          {500, "500.0"},    {999, "999.0"},    {1000, "1.0k"},
      {2000, "2.0k"},      {10000, "10.0k"},  {1000000, "1.0M"}, {2500000, "2.5M"},
      {20000000, "20.0M"}, {INT_MAX, "2.1G"}, {-2500, "-2.5k"},  {INT_MIN, "-2.1G"},
  };
  for (const auto& c : cases) EXPECT_EQ(CompactCoinText(c.cash, ""), c.text);
}

TEST(PrettyCurrency, PrefixComesFirst) {
  EXPECT_EQ(CompactCoinText(2000, "Win "), "Win 2.0k");
  EXPECT_EQ(CompactCoinText(0, "$"), "$0.0");
}

TEST(GameConfig, StakeTableAndTextsAreAligned) {
  ASSERT_EQ(GameConfig::bidValues.size(), 8u);
  // The two lists are parallel: one index picks both the stake and its text, so an entry added to
  // one needs its partner in the other.
  ASSERT_EQ(GameConfig::bidValuesStrings.size(), GameConfig::bidValues.size());
  EXPECT_EQ(GameConfig::bidValues[2], 10000);
  EXPECT_EQ(GameConfig::bidValuesStrings[2], "10k");
  EXPECT_EQ(GameConfig::bidValues.back(), 5000000);
  EXPECT_EQ(GameConfig::bidValuesStrings.back(), "5M");
}

TEST(GameConfig, SeatColourOrderFollowsChosenMinusSeat) {
  using C = MyGameColor;
  // With Blue 0, Yellow 1, Green 2 and Red 3, the colour is chosen minus seat, modulo 4. For
  // Green, seats 0 to 3 give 2, 1, 0 and -1, which wraps to 3: Green, Yellow, Blue, Red.
  const struct {
    C chosen;
    std::array<C, 4> seats;
  } cases[] = {
      {C::Blue, {C::Blue, C::Red, C::Green, C::Yellow}},
      {C::Yellow, {C::Yellow, C::Blue, C::Red, C::Green}},
      {C::Green, {C::Green, C::Yellow, C::Blue, C::Red}},
      {C::Red, {C::Red, C::Green, C::Yellow, C::Blue}},
  };
  for (const auto& c : cases) {
    const auto& order = GameConfig::SeatColorOrder(c.chosen);
    for (int seat = 0; seat < 4; ++seat) {
      EXPECT_EQ(static_cast<C>(order[seat]), c.seats[seat]) << ToString(c.chosen) << seat;
      EXPECT_EQ(GameConfig::LayoutSeatColor(c.chosen, seat), c.seats[seat]);
    }
  }
  // Seat 5 wraps to seat 1, and 2 minus 1 is Yellow.
  EXPECT_EQ(GameConfig::LayoutSeatColor(C::Green, 5), C::Yellow);
}

TEST(GameConfig, SettingsFeedAddressesAndShareTexts) {
  zelmora::Settings settings;
  settings.storePageUrl = "https://store.test/zelmora";
  settings.supportMail = "help@zelmora.test";
  const GameConfig strings(settings);
  EXPECT_EQ(strings.urlRateUs(), "https://store.test/zelmora");
  EXPECT_EQ(strings.shareAppMessage(),
            "Download Zelmora from Play Store Now : https://store.test/zelmora");
  EXPECT_EQ(strings.ShareScreenShotText(),
            "I finished a game in Zelmora. It's my score :-) Join me and download Zelmora from "
            "google Play Store now : https://store.test/zelmora");
  EXPECT_EQ(strings.email_mailToRecipients()[0], "help@zelmora.test");
  // Neither this value nor the server was set above, so both come from the defaults of Settings.
  EXPECT_EQ(strings.BackendTitleID(), "A1B2C");
  EXPECT_TRUE(strings.serverAddress().empty());
}

}  // namespace
}  // namespace zelmora
