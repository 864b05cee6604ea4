/*
 * Opens the player's profile popup on the headless device, presses its buttons and checks the
 * result in the labels, the game state, the stored preferences and the requests that the backend
 * double recorded. The fixture puts a known record and name in place first, so a test starts on
 * the information view with the same figures. Path helpers build on the open popup, from which a
 * test moves to the name, country or avatar view. The backend double answers through posted calls,
 * so frames must be stepped between a change and the checks that need its answer.
 */
#include <gtest/gtest.h>

#include "progress/avatar_db.h"
#include "progress/catalog/countries.h"
#include "screens_fixture.h"

namespace zelmora::testing {
namespace {

struct ProfileTest : ScreensTest {
  ProfileTest() {
    SetPlayer(PlayerData(12345, 10, 3, 1));
    game().nameMy = "Asha";
    Open();
  }
  void Open() {
    Tap(In("viewMainMenu", "MenuCanvas/TopBar/BtnProfile"));
    Advance(0.3);
  }
  // Looks the popup up again on each call, so paths stay right after a test closes and reopens it.
  std::string At(const std::string& rest) { return InPopup("PlayerProfile", "Panel/Face/" + rest); }
  std::string Info(const std::string& rest) { return At("ViewInfo/" + rest); }
  std::string NameEditor(const std::string& rest) { return At("ViewEditPlayername/" + rest); }
  // A failed ASSERT leaves this helper only; the test that called it goes on with its own checks.
  void ChangeName(const std::string& name) {
    ASSERT_TRUE(Tap(Info("BtnEditPlayername")));
    ASSERT_TRUE(device.Type(NameEditor("InputPlayername"), name));
    ASSERT_TRUE(Tap(NameEditor("BtnChangeNameDone")));
  }
};

TEST_F(ProfileTest, ShowsTheStatisticsOfTheRecord) {
  EXPECT_EQ(Text(Info("lblPlayername")), "Asha");
  EXPECT_EQ(Text(Info("lblCountry")), "India");
  EXPECT_EQ(Text(Info("lblGamesPlayedBox/lblGamesPlayed")), "10");
  // Won is 3 two-player wins plus 1 four-player win; lost is the 10 games played minus those 4.
  EXPECT_EQ(Text(Info("lblGamesWonBox/lblGamesWon")), "4");
  EXPECT_EQ(Text(Info("lblGamesLostBox/lblGamesLost")), "6");
  // The record's fill writes the balance as a plain number until the next
  // coin message brings the coin label format back.
  EXPECT_EQ(Text(Info("CoinBadge/lblCoin")), "12345");
  game().myPlayerData->AddCoins(5);
  EXPECT_EQ(Text(Info("CoinBadge/lblCoin")), "12 350");
}

TEST_F(ProfileTest, ANameOfOnlySpacesIsRefusedAndNothingIsSent) {
  ChangeName("   ");
  EXPECT_EQ(Text(NameEditor("lblError")), "Invalid Name");
  // An empty rest leaves a path that ends in a slash, which names the view itself.
  EXPECT_TRUE(Shown(NameEditor("")));
  EXPECT_TRUE(backend->displayNames.empty());
  EXPECT_TRUE(backend->updates.empty());
}

TEST_F(ProfileTest, ANewNameIsStoredAtTheBackendAndOnTheDevice) {
  ChangeName("Ravi");
  // Tap has stepped one frame by now and the update is still under way; the three frames below let
  // the posted answers arrive.
  EXPECT_TRUE(Shown(At("ViewUpdating")));
  EXPECT_EQ(Text(Info("lblPlayername")), "Ravi");
  Frames(3);
  // The title display name is the player id, as at login; the name goes
  // into the public player data.
  EXPECT_EQ(backend->displayNames, (std::vector<std::string>{"PLAYER-ONE"}));
  // Stops the test when nothing was sent, because updates[0] would then read past the end.
  ASSERT_EQ(backend->updates.size(), 1u);
  EXPECT_EQ(backend->updates[0].data.at("PlayerName"), "Ravi");
  EXPECT_EQ(backend->updates[0].permission, platform::UserDataPermission::Public);
  EXPECT_EQ(app().prefs().GetString(MyPlayerData::GuestPlayerNamePrefKey), "Ravi");
  EXPECT_EQ(game().nameMy, "Ravi");
  EXPECT_TRUE(Shown(Info("")));
  EXPECT_FALSE(Shown(At("ViewUpdating")));
  EXPECT_TRUE(Logged("Title Display name updated successfully"));
  EXPECT_TRUE(Logged("Data updated successfull"));
}

TEST_F(ProfileTest, ABackendFailureBringsTheEditorBackWithInvalidName) {
  // Each pass fails one of the two calls and lets the other succeed; both must end in the same
  // message.
  for (const bool displayNameFails : {true, false}) {
    backend->failDisplayName = displayNameFails;
    backend->failData = !displayNameFails;
    ChangeName("Ravi");
    Frames(3);
    EXPECT_EQ(Text(NameEditor("lblError")), "Invalid Name");
    EXPECT_TRUE(Shown(NameEditor("")));
    EXPECT_FALSE(Shown(At("ViewUpdating")));
    // The information already shows the new name; the device keeps the old.
    EXPECT_EQ(Text(Info("lblPlayername")), "Ravi");
    EXPECT_EQ(game().nameMy, "Asha");
    EXPECT_FALSE(app().prefs().HasKey(MyPlayerData::GuestPlayerNamePrefKey));
    // Goes back to the information view, where the next pass finds the edit button again.
    ASSERT_TRUE(Tap(NameEditor("BtnChangeNameCancel")));
  }
  // Both failures carry the same error, but the first line logs its code and the second its
  // message.
  EXPECT_TRUE(Logged("Title Display name updated error: ServiceUnavailable"));
  EXPECT_TRUE(Logged("Data updated error unreachable"));
}

TEST_F(ProfileTest, ThePickedCountryIsShownAndStoredWithoutWaiting) {
  ASSERT_TRUE(Tap(Info("BtnEditCountry")));
  auto* dropdown = Find<engine::Dropdown>(At("ViewEditCountry/DropdownCountry"));
  ASSERT_NE(dropdown, nullptr);
  EXPECT_EQ(dropdown->value(), CountriesDB::kIndiaIndex);
  const int france = CountriesDB::GetIndexOfCountry("France");
  ASSERT_TRUE(device.Choose(At("ViewEditCountry/DropdownCountry"), france));
  ASSERT_TRUE(Tap(At("ViewEditCountry/BtnChangeCountryDone")));
  EXPECT_EQ(Text(Info("lblCountry")), "France");
  EXPECT_EQ(game().countryMy, "France");
  EXPECT_TRUE(Shown(Info("")));
  ASSERT_EQ(backend->updates.size(), 1u);
  EXPECT_EQ(backend->updates[0].data.at("PlayerCountry"), "France");
}

TEST_F(ProfileTest, ASocialPictureHasNoMarkUntilAnAvatarIsPicked) {
  platform::UserData data = PlayerData(100);
  // "fb" stands where an avatar's number would be, so it matches none of the avatars on offer.
  data[MyPlayerData::AvatarIndexKey].value = "fb";
  SetPlayer(data);
  Find<engine::Popup>(InPopup("PlayerProfile", ""))->Close();
  Advance(0.4);
  Open();
  ASSERT_TRUE(Tap(Info("BtnEditPhoto")));
  EXPECT_FALSE(Shown(At("ViewChangeAvatars/Avatars/AvatarSelected")));

  // The fixture's catalog holds six avatars, so 5 is the last valid index.
  ASSERT_TRUE(Tap(At("ViewChangeAvatars/Avatars/Avatar5")));
  const engine::Picture picked = AvatarDB::Instance().GetAvatarAt(5);
  EXPECT_TRUE(Shown(At("ViewChangeAvatars/Avatars/Avatar5/AvatarSelected")));
  EXPECT_EQ(Find<engine::Image>(Info("Avatar"))->picture, picked);
  EXPECT_EQ(game().avatarMy, picked);
  // The main menu's photo follows at once.
  EXPECT_EQ(Find<engine::Image>(In("viewMainMenu", "MenuCanvas/TopBar/BtnProfile"))->picture,
            picked);
  EXPECT_EQ(game().myPlayerData->GetAvatarIndex(), "5");
  EXPECT_TRUE(Shown(At("ViewChangeAvatars")));
}

}  // namespace
}  // namespace zelmora::testing
