/*
 * Drives the main menu as a player would: a test taps buttons by their scene path, then reads
 * labels, popups, preferences and the calls recorded by the fake ads, backend, rooms and links.
 * What the menu decides on showing, such as reward popups and the rating counter, is tested by
 * preparing the state first and calling ReopenMenu after it. Changes that must reach a menu
 * already shown are checked without reopening. Views and popups that are closed get some time to
 * go before the next step relies on their absence.
 */
#include <gtest/gtest.h>

#include "platform/daily_reward_timing.h"
#include "screens/main_menu_view_controller.h"
#include "screens/no_internet_view_controller.h"
#include "screens/ui_manager.h"
#include "screens_fixture.h"

namespace zelmora::testing {
namespace {

constexpr const char* kMenu = "viewMainMenu";

// Adds the canvas level that the menu's paths share, so Menu("TopBar/BtnSettings") asks In for
// "MenuCanvas/TopBar/BtnSettings" inside the menu view.
std::string Menu(const std::string& rest) {
  return ScreensTest::In(kMenu, "MenuCanvas/" + rest);
}

using MainMenuTest = ScreensTest;

TEST_F(MainMenuTest, TheAppSceneWiresEveryViewTheMenuReaches) {
  UIManager& ui = UIManager::Instance();
  // The list holds the addresses of the view handles, which are not null themselves, so it is
  // *view, the handle, that has to be tested. All entries need one common type, or the braced list
  // would not compile.
  for (const auto* view :
       {&ui.viewMainMenu, &ui.viewMatchMaking, &ui.viewPrivateRoom, &ui.viewPassPlay,
        &ui.viewPlayerSearch, &ui.viewGame, &ui.viewGameOver, &ui.viewSpinWheel})
    EXPECT_TRUE(*view);
  auto* menu = ui.viewMainMenu->sceneObject().GetComponent<MainMenuViewController>();
  // These compare identity, not content: the menu must point at the very view the registry
  // returns, and menu and game must share one player search object. A second instance of the same
  // kind would fail here.
  EXPECT_EQ(menu->viewDailyRewards.get(), app().views().GetView("viewDailyRewards"));
  EXPECT_EQ(menu->matchPlayer.get(), &ui.viewPlayerSearch->sceneObject());
  EXPECT_EQ(game().matchPlayerObject.get(), &ui.viewPlayerSearch->sceneObject());
  EXPECT_TRUE(game().connectionLost);
}

TEST_F(MainMenuTest, ShowsTheBalanceAndLevelAndFollowsCoinChangesWhileShown) {
  EXPECT_TRUE(Shown(In(kMenu, "")));
  // Thousands are grouped with a space, so 5000 coins read "5 000" and the 1234 added below give
  // 5000 + 1234 = "6 234".
  EXPECT_EQ(Text(Menu("TopBar/CoinBadge/lblCoin")), "5 000");
  EXPECT_EQ(Text(Menu("TopBar/LevelBadge/lblXPLevelNo")), "3");

  game().myPlayerData->AddCoins(1234);
  EXPECT_EQ(Text(Menu("TopBar/CoinBadge/lblCoin")), "6 234");

  // A hidden menu hears nothing; showing it again reads the balance anew.
  UIManager::Instance().viewMainMenu->Hide();
  // The menu gets time to finish hiding before the coins change. The next 100 coins then raise the
  // balance to 6334 while the label keeps 6234, and only Show brings the label up to date.
  Advance(0.4);
  game().myPlayerData->AddCoins(100);
  EXPECT_EQ(Text(Menu("TopBar/CoinBadge/lblCoin")), "6 234");
  UIManager::Instance().viewMainMenu->Show();
  EXPECT_EQ(Text(Menu("TopBar/CoinBadge/lblCoin")), "6 334");
}

TEST_F(MainMenuTest, APendingLevelRewardOpensItsPopupOnTopOfTheMenu) {
  // The popup has to be absent at first, otherwise finding it later would not prove that the
  // stored status opened it. The status is read when the menu shows, hence the reopening after it
  // is set.
  EXPECT_EQ(Popup("RewardXPLevelUp"), nullptr);
  app().prefs().SetInt(MyPlayerData::RewardStatusPrefKey, 1);
  ReopenMenu();
  ASSERT_NE(Popup("RewardXPLevelUp"), nullptr);
  EXPECT_EQ(PopupText("RewardXPLevelUp", 0), "+500 Coins");
  EXPECT_TRUE(Shown(In(kMenu, "")));
}

TEST_F(MainMenuTest, DailyRewardBadgeAndTheViewThatOpensWhenAVideoIsReadyToo) {
  // A fresh calendar has day 1 to claim; without a video only the badge shows.
  EXPECT_TRUE(Shown(Menu("Rewards/DailyRewardBadge")));
  EXPECT_FALSE(app().views().GetView("viewDailyRewards")->isShown());

  // The view opens by itself only if a video is ready and a day can be claimed at the moment the
  // menu shows, so the video is prepared before the reopening. The badge needs just the claimable
  // day.
  SetVideoReady(true);
  ReopenMenu();
  EXPECT_TRUE(app().views().GetView("viewDailyRewards")->isShown());
  EXPECT_TRUE(Shown(Menu("Rewards/DailyRewardBadge")));

  // The claim hides the badge at once; nothing is claimable when the menu
  // shows again.
  app().Get<platform::IDailyRewardTiming>()->ClaimPrize();
  // No reopening comes between the claim and this check, so the badge has to follow the claim
  // itself.
  EXPECT_FALSE(Shown(Menu("Rewards/DailyRewardBadge")));
  // The view is still open from before and must be hidden, or the last check would see that old
  // showing. The test does not withdraw the video, so it is the missing claim that keeps the view
  // closed.
  app().views().GetView("viewDailyRewards")->Hide();
  ReopenMenu();
  EXPECT_FALSE(Shown(Menu("Rewards/DailyRewardBadge")));
  EXPECT_FALSE(app().views().GetView("viewDailyRewards")->isShown());
}

TEST_F(MainMenuTest, FreeCoinsWithoutAVideoSayNoneAreAvailable) {
  ASSERT_TRUE(Tap(Menu("Rewards/BtnFreeCoins")));
  EXPECT_EQ(PopupText("PopupBtn1", 0), "No Free Coins");
  EXPECT_EQ(PopupText("PopupBtn1", 1), "Free coins not available. Try again later.");
  EXPECT_EQ(game().myPlayerData->GetCoins(), 5000);
  // The tap must end at the popup: no advertisement is requested and, by the check above, no coins
  // move.
  EXPECT_TRUE(ads.placement->shown.empty());
}

TEST_F(MainMenuTest, AWatchedVideoAddsTwoHundredCoinsAndAnUnfinishedOneNothing) {
  SetVideoReady(true);
  // The answer holds the coins paid and the new balance, 5000 + 200 = 5200. It has to be in place
  // before the video finishes, since the claim is sent during the frames that follow.
  backend->claimAnswer = platform::RewardResult{200, 5200};
  ASSERT_TRUE(Tap(Menu("Rewards/BtnFreeCoins")));
  ads.placement->Finish("rewardedVideo", platform::PlacementResult::Finished);
  Frames(3);  // the video's token, then the server's payment
  // An ASSERT, because claims[0] below would read past the end of an empty list.
  ASSERT_EQ(backend->claims.size(), 1u);
  EXPECT_EQ(backend->claims[0].kind, platform::RewardKind::RewardedVideo);
  EXPECT_EQ(backend->claims[0].video_token, "a-proof");
  EXPECT_EQ(PopupText("PopupBtn1", 0), "Free Coins");
  EXPECT_EQ(PopupText("PopupBtn1", 1), "You have received 200 coins and added to your wallet.");
  EXPECT_EQ(game().myPlayerData->GetCoins(), 5200);
  EXPECT_EQ(Text(Menu("TopBar/CoinBadge/lblCoin")), "5 200");
  EXPECT_EQ(device.audio().Count("clipCoinBonus"), 1);

  // Both outcomes use a popup named PopupBtn1 and the texts are looked up by that name, so the
  // first one has to be gone before the second video ends.
  engine::Popup* first = Popup("PopupBtn1");
  first->Close();
  Advance(0.4);
  SetVideoReady(true);
  ASSERT_TRUE(Tap(Menu("Rewards/BtnFreeCoins")));
  ads.placement->Finish("rewardedVideo", platform::PlacementResult::Skipped);
  Frames(1);
  EXPECT_EQ(PopupText("PopupBtn1", 0), "No Free Coins");
  EXPECT_EQ(PopupText("PopupBtn1", 1), "Watch video ads till end to get the reward.");
  EXPECT_EQ(game().myPlayerData->GetCoins(), 5200);
  // Still the one claim from the finished video: a skipped one is settled on the device and does
  // not reach the backend.
  EXPECT_EQ(backend->claims.size(), 1u);
}

TEST_F(MainMenuTest, TheRatingCounterStepsPastEveryEighthMatchUntilTheGameIsRated) {
  struct Case {
    int played;
    int rated;  // -1: not stored
    int expected;
  };
  // Played 8 without a rating becomes 9, while 9 is no multiple of eight and stays. At 16 a stored
  // 0 still counts as unrated and gives 17, but a stored 1 keeps 16. The last row stores no count
  // at all, and its -1 expects that showing the menu does not create the key.
  const Case cases[] = {{8, -1, 9}, {9, -1, 9}, {16, 0, 17}, {16, 1, 16}, {-1, -1, -1}};
  for (const Case& c : cases) {
    auto& prefs = app().prefs();
    // The cases share one preference store, so both keys are removed first. Otherwise the last
    // row, which stores neither, would inherit the 16 and the rating of the row before.
    prefs.DeleteKey(MyPlayerData::GamesPlayedPrefKey);
    prefs.DeleteKey(MainMenuViewController::kGameRatedPrefKey);
    if (c.played >= 0) prefs.SetInt(MyPlayerData::GamesPlayedPrefKey, c.played);
    if (c.rated >= 0) prefs.SetInt(MainMenuViewController::kGameRatedPrefKey, c.rated);
    ReopenMenu();
    if (c.expected < 0)
      EXPECT_FALSE(prefs.HasKey(MyPlayerData::GamesPlayedPrefKey));
    else
      EXPECT_EQ(prefs.GetInt(MyPlayerData::GamesPlayedPrefKey), c.expected)
          << "played " << c.played << ", rated " << c.rated;
  }
}

TEST_F(MainMenuTest, TheFourWaysToPlaySetTheGameTypeAndOpenTheirScreens) {
  ASSERT_TRUE(Tap(Menu("Modes/BtnVsComputer")));
  EXPECT_EQ(game().type, MyGameType::VsComputer);
  EXPECT_EQ(game().mode, MyGameMode::Mini);
  EXPECT_TRUE(Shown(In("viewMatchMaking", "")));
  // The opened screen lies over the menu, so it is hidden and given time to go before the next
  // mode button is tapped. The same is done after each of the first three ways.
  UIManager::Instance().viewMatchMaking->Hide();
  Advance(0.4);

  ASSERT_TRUE(Tap(Menu("Modes/BtnPlayOnline")));
  EXPECT_EQ(game().type, MyGameType::OnlineRandom);
  EXPECT_TRUE(Shown(In("viewMatchMaking", "")));
  UIManager::Instance().viewMatchMaking->Hide();
  Advance(0.4);

  ASSERT_TRUE(Tap(Menu("Modes/BtnPrivateRoom")));
  EXPECT_EQ(game().type, MyGameType::Private);
  EXPECT_TRUE(Shown(In("viewPrivateRoom", "")));
  UIManager::Instance().viewPrivateRoom->Hide();
  Advance(0.4);

  ASSERT_TRUE(Tap(Menu("Modes/BtnPassAndPlay")));
  EXPECT_TRUE(UIManager::Instance().viewPassPlay->isShown());
  // The menu stays under the screens it opens.
  EXPECT_TRUE(UIManager::Instance().viewMainMenu->isShown());
}

TEST_F(MainMenuTest, SideButtonsClickAndOpenTheirPopupsAndViews) {
  // Sounds are compared with this starting count, so clicks made earlier do not matter and the
  // three taps below must add exactly 3.
  const int clicks = device.audio().Count("clipButtonClick");
  ASSERT_TRUE(Tap(Menu("TopBar/BtnSettings")));
  EXPECT_NE(Popup("Settings"), nullptr);
  ASSERT_TRUE(Tap(Menu("TopBar/CoinBadge/BtnAddCoins")));
  EXPECT_NE(Popup("CoinStore"), nullptr);
  ASSERT_TRUE(Tap(Menu("TopBar/BtnProfile")));
  EXPECT_NE(Popup("PlayerProfile"), nullptr);
  EXPECT_EQ(device.audio().Count("clipButtonClick"), clicks + 3);

  for (engine::Popup* popup : device.OpenPopups()) popup->Close();
  Advance(0.4);
  ASSERT_TRUE(Tap(Menu("Rewards/BtnSpinWheel")));
  EXPECT_TRUE(UIManager::Instance().viewSpinWheel->isShown());
}

TEST_F(MainMenuTest, LogOutLeavesNoStoredPreferenceAndStartsTheSceneAgain) {
  auto& prefs = app().prefs();
  // The store is filled first, with settings, a match count and a guest name, so that finding it
  // empty after the confirmation means something.
  prefs.SetInt("EnableMusic", 1);
  prefs.SetInt("EnableSounds", 1);
  prefs.SetInt("GamesPlayed", 5);
  prefs.SetString(MyPlayerData::GuestPlayerNamePrefKey, "Asha");
  // The connection notice is shown on purpose before logging out. Finding it hidden at the end
  // shows that the scene was rebuilt and not just reused.
  game().connectionLost->ShowView();
  Frames(1);

  // It asks first: a guest hears what is lost and may link instead.
  ASSERT_TRUE(device.Tap(Menu("BottomDock/BtnSwitchUser")));
  engine::Popup* ask = Popup("PopupBtn3");
  ASSERT_NE(ask, nullptr);
  EXPECT_NE(ask->text(1).find("cannot be reached again"), std::string::npos);
  EXPECT_NE(ask->text(1).find("Link it to Facebook"), std::string::npos);
  EXPECT_FALSE(prefs.values().empty());
  // The first button confirms. The preferences are checked just before and just after the press,
  // so asking alone must delete nothing and the press must delete everything at once.
  ask->buttons[0]->Press();
  EXPECT_TRUE(prefs.values().empty());
  EXPECT_EQ(links->Count("DestroyOnlineManagers"), 1);
  EXPECT_EQ(rooms->disconnects, 1);
  EXPECT_EQ(game().avatarMy, nullptr);
  EXPECT_TRUE(Logged("Loading scene LoginSplash"));

  // The scene is built anew; the old settings do not come back with it.
  Advance(0.5);
  EXPECT_TRUE(Shown(In(kMenu, "")));
  EXPECT_FALSE(Shown("NoInternet/viewNoInternet"));
  for (const char* key :
       {"EnableMusic", "EnableSounds", "GamesPlayed", MyPlayerData::GuestPlayerNamePrefKey})
    EXPECT_FALSE(prefs.HasKey(key)) << key;
}

TEST_F(MainMenuTest, BackInTheForegroundReconnectsOrJoinsTheLobby) {
  // The fake's flags choose the case: not ready leads to a connect, ready but outside the lobby
  // leads to a lobby join, and being in a room leads to neither. The counts add up over the test,
  // so an unchanged count means that nothing was sent.
  rooms->ready = false;
  device.SetFocus(false);
  device.SetFocus(true);
  // Exactly one connect for losing and regaining the focus, so the loss itself must not start one.
  EXPECT_EQ(rooms->connects, 1);

  rooms->ready = true;
  rooms->inLobby = false;
  device.SetPaused(true);
  device.SetPaused(false);
  EXPECT_EQ(rooms->connects, 1);
  EXPECT_EQ(rooms->lobbyJoins, 1);

  rooms->inRoom = true;
  device.SetFocus(true);
  EXPECT_EQ(rooms->lobbyJoins, 1);
}

}  // namespace
}  // namespace zelmora::testing
