/*
 * Tests the settings popup, the coin store, the no-internet view and the ping indicator as the
 * player meets them. A test presses a button or changes the state of the device or the room
 * service, steps frames, and then reads labels, stored settings, opened addresses or recorded
 * calls. Click sounds are compared with a count taken just before, because the menu button that
 * opens a popup clicks as well.
 */
#include <gtest/gtest.h>

#include "audio/audio_manager.h"
#include "core/config/game_config.h"
#include "screens/desktop_share_sheet.h"
#include "screens/no_internet_view_controller.h"
#include "screens_fixture.h"

namespace zelmora::testing {
namespace {

struct SettingsTest : ScreensTest {
  // The base constructor has already loaded the scene here, but the share sheet is in place before
  // a test opens the popup.
  SettingsTest() {
    app().Set<platform::IShareSheet>(std::make_shared<DesktopShareSheet>(app(), "/nonexistent"));
  }
  // Left to each test, because what is stored before the popup opens decides how its toggles
  // start.
  void Open() {
    Tap(In("viewMainMenu", "MenuCanvas/TopBar/BtnSettings"));
    Advance(0.3);
  }
  std::string At(const std::string& rest) { return InPopup("Settings", "Panel/Face/" + rest); }
  // "ToggleMusic" becomes the path "ToggleMusicRow/ToggleMusic". The popup must be open, since the
  // toggle found is dereferenced at once.
  engine::Toggle& Switch(const std::string& name) {
    return *Find<engine::Toggle>(At(name + "Row/" + name));
  }
};

TEST_F(SettingsTest, AfterLogOutBothTogglesShowOffAndEachChangeIsStoredAndApplied) {
  Tap(In("viewMainMenu", "MenuCanvas/BottomDock/BtnSwitchUser"));
  ASSERT_NE(Popup("PopupBtn3"), nullptr);
  // Presses the button directly, without the frame that Tap adds, so the wait below does all the
  // stepping.
  Popup("PopupBtn3")->buttons[0]->Press();
  Advance(0.5);
  Open();
  EXPECT_FALSE(Switch("ToggleMusic").isOn());
  EXPECT_FALSE(Switch("ToggleSound").isOn());
  // The audio manager still plays as it last was told.
  EXPECT_TRUE(AudioManager::Instance().isSFXEnabled());

  // Sounds on: stored, applied, and the click is heard.
  int clicks = device.audio().Count("clipButtonClick");
  ASSERT_TRUE(Tap(At("ToggleSoundRow/ToggleSound")));
  // The default of -1 tells a setting that was never stored from a stored 0.
  EXPECT_EQ(app().prefs().GetInt(std::string(GameConfig::SoundsKey), -1), 1);
  EXPECT_EQ(device.audio().Count("clipButtonClick"), clicks + 1);
  // Sounds off: the change itself is silent.
  clicks = device.audio().Count("clipButtonClick");
  ASSERT_TRUE(Tap(At("ToggleSoundRow/ToggleSound")));
  EXPECT_EQ(app().prefs().GetInt(std::string(GameConfig::SoundsKey), -1), 0);
  EXPECT_FALSE(AudioManager::Instance().isSFXEnabled());
  EXPECT_EQ(device.audio().Count("clipButtonClick"), clicks);

  ASSERT_TRUE(Tap(At("ToggleMusicRow/ToggleMusic")));
  EXPECT_EQ(app().prefs().GetInt(std::string(GameConfig::MusicKey), -1), 1);
  EXPECT_TRUE(AudioManager::Instance().isMusicEnabled());
}

TEST_F(SettingsTest, TogglesTakeTheStoredSettingsWithoutFiringTheirChange) {
  app().prefs().SetInt(std::string(GameConfig::MusicKey), 1);
  // The two settings differ, so a toggle that read the other one's key would fail below.
  app().prefs().SetInt(std::string(GameConfig::SoundsKey), 0);
  const int clicks = device.audio().Count("clipButtonClick");
  Open();
  EXPECT_TRUE(Switch("ToggleMusic").isOn());
  EXPECT_FALSE(Switch("ToggleSound").isOn());
  EXPECT_EQ(device.audio().Count("clipButtonClick"), clicks + 1);  // the menu button only
}

TEST_F(SettingsTest, TheLinksOpenTheirAddressesThroughTheSystem) {
  Open();
  const GameConfig& strings = GameConfig::Instance();
  ASSERT_TRUE(Tap(At("BtnPrivacyPolicy")));
  ASSERT_TRUE(Tap(At("BtnRateUs")));
  ASSERT_TRUE(Tap(At("BtnMoreGames")));
  EXPECT_EQ(device.system().opened,
            (std::vector<std::string>{strings.urlPrivacyPolicy(), strings.urlRateUs(),
                                      strings.urlMoreGames()}));

  ASSERT_TRUE(Tap(At("BtnSupportEmail")));
  // The list grows in the order of the presses, so the mail address is entry 3, after the three
  // links.
  ASSERT_EQ(device.system().opened.size(), 4u);
  // Spaces in the subject and body must be written as %20 to be valid in a mail address link.
  EXPECT_EQ(device.system().opened[3],
            "mailto:" + strings.email_mailToRecipients()[0] +
                "?subject=Need%20support%20for%20Zelmora&body=Your%20Message%20Here");
  Frames(1);
  EXPECT_TRUE(Logged("Finished sharing"));
  EXPECT_TRUE(Logged("Share Result = Shared"));
}

TEST_F(SettingsTest, SharingTheAppPutsItsTextOnTheClipboardWithANotice) {
  Open();
  ASSERT_TRUE(Tap(At("BtnShareApp")));
  EXPECT_EQ(device.system().clipboard, GameConfig::Instance().shareAppMessage());
  EXPECT_EQ(Text("PopupLayer/Toast/Text"), "Copied to the clipboard");
  Frames(1);
  EXPECT_TRUE(Logged("Share Result = Shared"));
  // Three seconds are enough for the notice to be removed, not just hidden: the lookup finds no
  // object.
  Advance(3);
  EXPECT_EQ(device.Find("PopupLayer/Toast"), nullptr);
}

using CoinStoreTest = ScreensTest;

TEST_F(CoinStoreTest, PackCellsShowCoinsAndPriceAndBuyTheirProduct) {
  Tap(In("viewMainMenu", "MenuCanvas/TopBar/CoinBadge/BtnAddCoins"));
  // Built once and reused, which holds as long as this same popup stays open.
  const std::string face = InPopup("CoinStore", "Panel/Face/");
  EXPECT_EQ(Text(face + "CoinBadge/lblCoin"), "5 000");
  // Pack cells show the plain number, while the badge above groups its digits in threes.
  EXPECT_EQ(Text(face + "Packs/Pack0/lblCoin"), "5000");
  EXPECT_EQ(Text(face + "Packs/Pack0/BtnBuy/lblPrice"), "100 Rs.");
  EXPECT_EQ(Text(face + "Packs/Pack1/lblCoin"), "15000");
  EXPECT_EQ(Text(face + "Packs/Pack1/BtnBuy/lblPrice"), "250 Rs.");

  const int clicks = device.audio().Count("clipButtonClick");
  ASSERT_TRUE(Tap(face + "Packs/Pack1/BtnBuy"));
  // The second pack asks for product 1. The recording link only notes the call and credits
  // nothing, so the test adds the coins itself below.
  EXPECT_EQ(links->Count("BuyProductConsume 1"), 1);
  EXPECT_EQ(device.audio().Count("clipButtonClick"), clicks + 1);

  // A credited purchase shows in the open store at once.
  game().myPlayerData->AddCoins(15000);
  // The 5000 coins of the fixture's record plus the 15000 just added.
  EXPECT_EQ(Text(face + "CoinBadge/lblCoin"), "20 000");
}

using NoInternetTest = ScreensTest;

TEST_F(NoInternetTest, RetryKeepsTheViewWithoutANetworkAndHidesItWithOne) {
  // The view is shown directly here, not by a lost connection, so the retry button is tested on
  // its own.
  game().connectionLost->ShowView();
  Advance(0.3);
  // Retry goes by this switch: the view stays while it is false and hides once it is true.
  device.system().reachable = false;
  ASSERT_TRUE(Tap("NoInternet/viewNoInternet/Card/Face/BtnRetry"));
  Advance(0.3);
  EXPECT_TRUE(Shown("NoInternet/viewNoInternet"));
  device.system().reachable = true;
  ASSERT_TRUE(Tap("NoInternet/viewNoInternet/Card/Face/BtnRetry"));
  Advance(0.3);
  EXPECT_FALSE(Shown("NoInternet/viewNoInternet"));
}

TEST_F(NoInternetTest, TheConnectionIndicatorShowsThePingWhileConnected) {
  const std::string ping = In("viewMainMenu", "MenuCanvas/TopBar/Ping/");
  rooms->ping = 42;
  Frames(1);
  EXPECT_EQ(Text(ping + "lblPing"), "42 ms");
  EXPECT_TRUE(Shown(ping + "Connected"));
  // The fake answers both IsConnected and IsConnectedAndReady from `ready`, so this one switch
  // drops the whole connection.
  rooms->ready = false;
  Frames(1);
  EXPECT_FALSE(Shown(ping + "Connected"));
}

}  // namespace
}  // namespace zelmora::testing
