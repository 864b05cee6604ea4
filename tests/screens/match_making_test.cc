/*
 * Checks the screen where stake, colour, player count and mode are set before a match. Tests open
 * it through a menu button, which also fixes the game type, tap its cards, and compare the labels
 * with the values written to the game. The stake index stays in the controller across openings
 * while the other choices are reset, so tests that need a given stake set the index before
 * opening. Starting is judged by the calls recorded in links, whose content and order depend on
 * the game type.
 */
#include <gtest/gtest.h>

#include "screens/match_making_view_controller.h"
#include "screens/ui_manager.h"
#include "screens_fixture.h"

namespace zelmora::testing {
namespace {

std::string SetupView(const std::string& rest) {
  return ScreensTest::In("viewMatchMaking", rest);
}
std::string Stake(const std::string& rest) {
  return SetupView("StakeCard/Face/" + rest);
}
std::string Choice(const std::string& rest) {
  return SetupView("PlayersCard/Face/" + rest);
}

struct MatchMakingTest : ScreensTest {
  MatchMakingViewController& controller() {
    return *UIManager::Instance()
                .viewMatchMaking->sceneObject()
                .GetComponent<MatchMakingViewController>();
  }
  // Opening through the menu lets the tapped button set the game type, which a direct Show would
  // skip. Any type other than VsComputer takes the online button.
  void Open(MyGameType type = MyGameType::OnlineRandom) {
    Tap(In("viewMainMenu", type == MyGameType::VsComputer ? "MenuCanvas/Modes/BtnVsComputer"
                                                          : "MenuCanvas/Modes/BtnPlayOnline"));
    Advance(0.3);
  }
  void Close() {
    UIManager::Instance().viewMatchMaking->Hide();
    Advance(0.3);
  }
  // ASSERT_TRUE leaves only this helper when a tap is refused, and the calling test runs on.
  // Starting at index 0, seven steps are the limit, since the button is disabled at the last
  // stake.
  void StepUp(int steps) {
    for (int i = 0; i < steps; ++i) ASSERT_TRUE(Tap(Stake("BtnIncreaseBet")));
  }
};

TEST_F(MatchMakingTest, EntryAndWinLinesFollowTheStakeAndThePlayerCount) {
  struct Case {
    int steps;
    int players;
    const char* entry;
    const char* win;
  };
  // The win is the stake times the players: one step up gives 2000, and with 4 players 2000 x 4 =
  // 8000, written "8.0k". In these rows the entry is shortened from 10000 upwards and without
  // decimals, while the win has one decimal.
  const Case cases[] = {{0, 2, "Entry: 500", "Win: 1.0k"},
                        {1, 4, "Entry: 2000", "Win: 8.0k"},
                        {2, 4, "Entry: 10k", "Win: 40.0k"},
                        {7, 2, "Entry: 5M", "Win: 10.0M"},
                        {7, 4, "Entry: 5M", "Win: 20.0M"}};
  for (const Case& c : cases) {
    // The index outlives closing, so without this reset the steps of one case would add to those
    // of the case before.
    controller().currentBidIndex = 0;
    Open();
    StepUp(c.steps);
    ASSERT_TRUE(Tap(Choice(c.players == 2 ? "BtnPlayers2" : "BtnPlayers4")));
    EXPECT_EQ(Text(Stake("lblBetValue")), c.entry) << c.steps;
    EXPECT_EQ(Text(Stake("lblWinValue")), c.win) << c.steps << " steps, " << c.players;
    EXPECT_EQ(game().requiredPlayers, c.players);
    Close();
  }
}

TEST_F(MatchMakingTest, TheStakeButtonsStopAtBothEndsOfTheTable) {
  Open();
  auto* reduce = Find<engine::Button>(Stake("BtnReduceBet"));
  auto* increase = Find<engine::Button>(Stake("BtnIncreaseBet"));
  EXPECT_FALSE(reduce->interactable);
  EXPECT_TRUE(increase->interactable);
  // Tap reports false for a button that is not interactable, and the payout must still be the
  // lowest stake.
  EXPECT_FALSE(Tap(Stake("BtnReduceBet")));
  EXPECT_EQ(game().payoutCoins, 500);

  const int clicks = device.audio().Count("clipButtonClick");
  // Seven steps lead from 500 to 5000000, so the table has eight stakes, indexes 0 to 7.
  StepUp(7);
  EXPECT_EQ(device.audio().Count("clipButtonClick"), clicks + 7);
  EXPECT_EQ(game().payoutCoins, 5000000);
  EXPECT_TRUE(reduce->interactable);
  EXPECT_FALSE(increase->interactable);
  // At the end the step itself only clicks.
  controller().IncreaseBid();
  EXPECT_EQ(game().payoutCoins, 5000000);
  // Seven taps plus the direct call above, which gets past the disabled button: it clicks once
  // more but leaves the stake at 5000000.
  EXPECT_EQ(device.audio().Count("clipButtonClick"), clicks + 8);
}

TEST_F(MatchMakingTest, MaxPicksTheHighestOfTheFirstSevenStakesTheCoinsCover) {
  // Index 3 is the 50k stake. 1999 coins fall one short of the second stake and 2000 just cover
  // it. 1500000 cover 1M but not the seventh stake, so Max picks 1M, whereas 2000000 cover all
  // seven and change nothing. The eighth stake, 5M, is not offered even with 40000000 coins.
  struct Case {
    int coins;
    const char* entry;
  };
  // From 50k; below the lowest stake, or with every one of the seven
  // covered, the stake stays.
  const Case cases[] = {{700, "Entry: 500"},     {1999, "Entry: 500"}, {2000, "Entry: 2000"},
                        {1500000, "Entry: 1M"},  {300, "Entry: 50k"},  {2000000, "Entry: 50k"},
                        {40000000, "Entry: 50k"}};
  const int clicks = device.audio().Count("clipButtonClick");
  for (const Case& c : cases) {
    controller().currentBidIndex = 3;
    SetPlayer(PlayerData(c.coins));
    Open();
    ASSERT_TRUE(Tap(Stake("BtnMaxBet")));
    EXPECT_EQ(Text(Stake("lblBetValue")), c.entry) << c.coins << " coins";
    Close();
  }
  // The count spans all seven rounds, so opening and closing the screen must not add a click
  // either.
  EXPECT_EQ(device.audio().Count("clipButtonClick"), clicks) << "Max makes no sound";
}

TEST_F(MatchMakingTest, OpeningAgainKeepsTheStakeAndResetsColourPlayersAndMode) {
  Open();
  // Two steps from 500 end at 10k, the one choice that must survive the closing below.
  StepUp(2);
  ASSERT_TRUE(Tap(SetupView("ColorCard/Face/BtnColor3")));
  ASSERT_TRUE(Tap(Choice("BtnPlayers4")));
  ASSERT_TRUE(Tap(Choice("BtnClassic")));
  EXPECT_EQ(game().gameColor, MyGameColor::Red);
  EXPECT_EQ(game().mode, MyGameMode::Classic);
  EXPECT_TRUE(Shown(SetupView("ColorCard/Face/BtnColor3/ColorSelected3")));
  EXPECT_FALSE(Shown(SetupView("ColorCard/Face/BtnColor0/ColorSelected0")));
  Close();

  Open();
  EXPECT_EQ(Text(Stake("lblBetValue")), "Entry: 10k");
  EXPECT_EQ(game().payoutCoins, 10000);
  EXPECT_EQ(game().gameColor, MyGameColor::Blue);
  EXPECT_EQ(game().requiredPlayers, 2);
  EXPECT_EQ(game().mode, MyGameMode::Mini);
  // The marks are checked as well as the values, because a reset that changed only the game's
  // fields would leave the old colour shown as chosen.
  EXPECT_TRUE(Shown(SetupView("ColorCard/Face/BtnColor0/ColorSelected0")));
  EXPECT_FALSE(Shown(SetupView("ColorCard/Face/BtnColor3/ColorSelected3")));
  EXPECT_TRUE(Shown(Choice("BtnMini/MiniSelected")));
  EXPECT_FALSE(Shown(Choice("BtnClassic/ClassicSelected")));
}

TEST_F(MatchMakingTest, AStakeAboveTheCoinsShowsTheNoCoinsPopupAndStartsNothing) {
  // 300 coins are below even the lowest stake of 500, so the start is refused without any
  // stepping.
  SetPlayer(PlayerData(300));
  Open();
  ASSERT_TRUE(Tap(SetupView("BottomDock/BtnPlay")));
  EXPECT_EQ(PopupText("PopupNoMoreCoins", 0), "Buy Coins");
  EXPECT_EQ(PopupText("PopupNoMoreCoins", 1), "Insufficient coins for the selected bet.");
  EXPECT_TRUE(links->calls.empty());
  EXPECT_TRUE(UIManager::Instance().viewMatchMaking->isShown());
}

TEST_F(MatchMakingTest, StartHandsOverByTheGameType) {
  Open(MyGameType::OnlineRandom);
  const int starts = device.audio().Count("clipGameStart");
  ASSERT_TRUE(Tap(SetupView("BottomDock/BtnPlay")));
  EXPECT_EQ(links->calls, (std::vector<std::string>{"StartRandomGame"}));
  EXPECT_EQ(device.audio().Count("clipGameStart"), starts + 1);
  Advance(0.3);
  EXPECT_FALSE(UIManager::Instance().viewMatchMaking->isShown());

  // The recorded calls are cleared so that the exact comparison below covers the second start
  // alone.
  links->calls.clear();
  Open(MyGameType::VsComputer);
  ASSERT_TRUE(Tap(SetupView("BottomDock/BtnPlay")));
  // The order counts: the room with the bot is created before MatchPlayer is called. The random
  // game above makes a single call instead.
  EXPECT_EQ(links->calls, (std::vector<std::string>{"CreateGameRoomWithBot", "MatchPlayer"}));
  EXPECT_TRUE(UIManager::Instance().viewPlayerSearch->isShown());
  EXPECT_FALSE(game().JoinedByID);
}

TEST_F(MatchMakingTest, TheBackKeyHidesTheViewWithoutStartingAnything) {
  Open();
  device.PressBack();
  Advance(0.4);
  EXPECT_FALSE(UIManager::Instance().viewMatchMaking->isShown());
  EXPECT_TRUE(links->calls.empty());
  // One press closes just the top view, and the menu beneath stays.
  EXPECT_TRUE(UIManager::Instance().viewMainMenu->isShown());
}

}  // namespace
}  // namespace zelmora::testing
