// The Facebook login on the local social network: a new account, a
// returning player, a cancelled dialog and linking a guest account.

#include <gtest/gtest.h>

#include <cmath>

#include "core/config/settings.h"
#include "engine/message_bus.h"
#include "online_world.h"

namespace zelmora::testing {
namespace {

// Makes the device's app the current context for just the length of the call: the scope object is
// destroyed when the function returns. Calls made straight on a device's components, like the
// account linking below, go through here.
void InScope(OnlineDevice& device, const std::function<void()>& fn) {
  engine::AppContext::Scope scope(device.app());
  fn();
}

// Follows a first Facebook login through three places that must agree: the dialog phase with its
// frozen clock, the record kept by the backend, and the client's own copy in prefs and
// GameManager.
TEST(FacebookLogin, ANewAccountGetsTheFacebookStartAndName) {
  OnlineWorld world;
  OnlineDevice& phone = world.AddDevice("phone", 21, "Asha Verma");
  // A slow network keeps the dialog up for a few frames.
  world.host.SetTimings(phone.id, {100, 100, 0});
  world.Step();
  ASSERT_TRUE(phone.Tap("btnFacebook"));
  // Checked with no step after the tap, so the login choices must hide within the tap itself.
  EXPECT_FALSE(phone.IsShown("contentLogin"));
  ASSERT_TRUE(world.RunUntil([&] { return phone.app().clock().timeScale() == 0; }, 1));
  // The world's clock runs on for 0.1 s while the app's clock must not move at all, hence the
  // exact comparison of two doubles.
  const double covered = phone.app().clock().time();
  world.Advance(0.1);
  EXPECT_EQ(phone.app().clock().time(), covered);  // the game's time stands still
  ASSERT_TRUE(world.RunUntil([&] { return phone.InMenu(); }, 10));
  // The scale has to be back at 1 once the menu is up, or the game would stay frozen after the
  // dialog.
  EXPECT_EQ(phone.app().clock().timeScale(), 1);

  const auto token = phone.social->CurrentAccessToken();
  ASSERT_TRUE(token);
  const auto data = world.BackendData(phone.online()->BackendPlayerId);
  EXPECT_EQ(data.at("Coins"), "10000");
  EXPECT_EQ(data.at("AvatarIndex"), "fb");
  EXPECT_EQ(data.at("PlayerName"), "Asha Verma");
  EXPECT_EQ(data.at("LoggedType"), "Facebook");
  EXPECT_EQ(data.at("FacebookID"), token->user_id);
  // Finding the prefix at position 0 is a starts-with test; the rest of the URL is left open.
  EXPECT_EQ(data.at("PlayerAvatarUrl").rfind("local-social://picture/", 0), 0u);
  EXPECT_EQ(data.at("TitleFirstLogin"), "1");
  EXPECT_EQ(phone.app().prefs().GetString("LoggedType"), "Facebook");

  GameManager& gm = phone.gm();
  EXPECT_EQ(gm.nameMy, "Asha Verma");
  EXPECT_EQ(gm.facebookIDMy, token->user_id);
  ASSERT_TRUE(gm.facebookAvatar);
  EXPECT_EQ(gm.facebookAvatar->width, 200);
  // Comparing the whole list proves that the picture was requested once, and from the URL the game
  // manager holds.
  EXPECT_EQ(phone.pictures->requested, std::vector<std::string>{gm.avatarMyUrl});
  for (const char* permission : {"public_profile", "email", "user_friends"})
    EXPECT_TRUE(phone.Logged(permission)) << permission;
  for (const char* line : {"FBManager awake", "FBManager start", "FbManager init session",
                           "My name Asha Verma", "nie null", "My avatar local-social://"})
    EXPECT_TRUE(phone.Logged(line)) << line;
}

TEST(FacebookLogin, AReturningPlayerIsLoggedInWithoutTheDialog) {
  OnlineWorld world;
  OnlineDevice& phone = world.AddDevice("phone", 22, "Ravi Nair");
  world.Step();
  phone.Tap("btnFacebook");
  ASSERT_TRUE(world.RunUntil([&] { return phone.InMenu(); }, 10));
  const std::string id = phone.online()->BackendPlayerId;

  // Only what outlives a restart can log the player in now. The log checks below count on the log
  // starting afresh, since the first login went through the dialog.
  world.Restart(phone);
  world.Step();
  EXPECT_FALSE(phone.IsShown("contentLogin"));
  ASSERT_TRUE(world.RunUntil([&] { return phone.InMenu(); }, 10));
  // Reaching the menu is not the end of the login: the extra second lets the repeated token
  // request play out before its log lines are counted.
  world.Advance(1);
  EXPECT_EQ(phone.online()->BackendPlayerId, id);
  EXPECT_FALSE(phone.Logged("public_profile"));  // no dialog answered
  EXPECT_TRUE(phone.Logged("My name Ravi Nair"));
  EXPECT_EQ(phone.gm().nameMy, "Ravi Nair");
  // The existing account asks for the room token twice; the client refuses
  // the second connection attempt and the menu opens once.
  EXPECT_EQ(phone.LogCount("Room service connection already up or under way"), 1);
  EXPECT_EQ(phone.LogCount("MY DATA LOADED"), 2);
  EXPECT_TRUE(phone.rooms().IsConnectedAndReady());
  EXPECT_TRUE(phone.rooms().InLobby());
  // Logging in again must not pay the starting coins a second time.
  EXPECT_EQ(world.BackendData(id).at("Coins"), "10000");
}

TEST(FacebookLogin, ACancelledDialogOffersTheChoicesAgain) {
  OnlineWorld world;
  OnlineDevice& phone = world.AddDevice("phone", 23);
  // Set before the tap, because the dialog opened by the tap takes this answer.
  phone.social->SetDialogAnswer(services::InProcSocialLogin::DialogAnswer::Cancel);
  world.Step();
  ASSERT_TRUE(phone.Tap("btnFacebook"));
  ASSERT_TRUE(world.RunUntil([&] { return phone.Logged("User cancelled login"); }, 2));
  for (const char* button : {"btnGuest", "btnFacebook", "btnGoogle", "btnApple"})
    EXPECT_TRUE(phone.IsShown(button)) << button;
  // A cancelled login must leave no login type behind; the guest login that follows from the same
  // screen is what stores one.
  EXPECT_FALSE(phone.app().prefs().HasKey("LoggedType"));

  ASSERT_TRUE(phone.Tap("btnGuest"));
  ASSERT_TRUE(world.RunUntil([&] { return phone.InMenu(); }, 10));
  EXPECT_EQ(phone.app().prefs().GetString("LoggedType"), "Guest");
}

// The guest starts with 5000 coins and linking adds 5000, which brings the account to the 10000 a
// new Facebook account starts with, under an unchanged player id.
TEST(FacebookLogin, LinkingAGuestKeepsTheAccountAndAddsTheBonus) {
  OnlineWorld world;
  OnlineDevice& phone = world.AddDevice("phone", 24, "Meera Iyer");
  ASSERT_TRUE(LogInAsGuest(world, phone));
  const std::string id = phone.online()->BackendPlayerId;
  ASSERT_EQ(world.BackendData(id).at("Coins"), "5000");
  // Counting starts after the guest login, so messages sent during that login don't disturb the
  // exact counts below.
  int coinMessages = 0, profileMessages = 0;
  phone.app().bus().AddListener("OnCoinValueChanged", [&](const std::any&) { ++coinMessages; });
  phone.app().bus().AddListener("OnPlayerProfileUpdated",
                                [&](const std::any&) { ++profileMessages; });

  InScope(phone, [&] { phone.socialLogin()->FBLinkAccount(); });
  // Linking finishes some time after the call returns, so the wait reads the backend's record anew
  // at each check until the bonus is there.
  ASSERT_TRUE(world.RunUntil([&] { return world.BackendData(id).at("Coins") == "10000"; }, 10));
  const auto data = world.BackendData(id);
  EXPECT_EQ(phone.online()->BackendPlayerId, id);
  EXPECT_EQ(data.at("LoggedType"), "Facebook");
  EXPECT_EQ(data.at("AvatarIndex"), "fb");
  EXPECT_EQ(data.at("PlayerName"), "Meera Iyer");
  EXPECT_EQ(data.at("FacebookID"), phone.social->CurrentAccessToken()->user_id);
  EXPECT_EQ(phone.gm().myPlayerData->GetCoins(), 10000);
  // The server paid the bonus; the coin label shows its balance.
  EXPECT_EQ(coinMessages, 1);
  EXPECT_EQ(profileMessages, 1);
  // The identity now logs in to the same account.
  const auto again = world.host.backend().LoginWithSocial(
      {Settings{}.backendTitleId, phone.social->CurrentAccessToken()->token, true},
      std::llround(world.now() * 1000));
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again.value().player_id, id);
  EXPECT_FALSE(again.value().newly_created);
}

}  // namespace
}  // namespace zelmora::testing
