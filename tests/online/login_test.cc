// Start-up and login on the in-process services: the guest path, later
// starts, accounts without initial data, a login that stops on a failure,
// and switching the user.

#include <gtest/gtest.h>

#include "core/config/settings.h"
#include "engine/headless/headless_device.h"
#include "online_world.h"
#include "platform/room_service.h"
#include "screens/no_internet_view_controller.h"

namespace zelmora::testing {
namespace {

// Index of the first captured line containing `fragment`, or -1.
int LineOf(OnlineDevice& device, const std::string& fragment) {
  // Positions from two calls can be compared to tell which text was logged first, which is how the
  // order of the login steps is checked.
  const auto lines = device.app().log().capture().Lines();
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].text.find(fragment) != std::string::npos) return static_cast<int>(i);
  return -1;
}

TEST(Login, FirstStartAsGuestGoesFromTheChoiceToTheMenu) {
  OnlineWorld world;
  OnlineDevice& phone = world.AddDevice("phone", 7);
  world.Step();
  for (const char* button : {"btnGuest", "btnFacebook", "btnGoogle", "btnApple"})
    EXPECT_TRUE(phone.IsShown(button)) << button;
  // Showing the choice must not create an identity yet. The device id is expected once a button
  // has been tapped.
  EXPECT_FALSE(phone.app().prefs().HasKey("unique_identifier"));
  EXPECT_FALSE(phone.InMenu());

  ASSERT_TRUE(phone.Tap("btnGuest"));
  // Checked before the world steps again: the tap itself hides the choice, so no second login can
  // be picked while the first runs.
  EXPECT_FALSE(phone.IsShown("contentLogin"));
  ASSERT_TRUE(world.RunUntil([&] { return phone.InMenu(); }, 10));

  const std::string deviceId = phone.app().prefs().GetString("unique_identifier");
  EXPECT_TRUE(IsGuid(deviceId)) << deviceId;
  EXPECT_EQ(phone.app().prefs().GetString("LoggedType"), "Guest");
  OnlineManager& online = *phone.online();
  const std::string id = online.BackendPlayerId;
  ASSERT_FALSE(id.empty());
  // The backend keeps its values as text, hence "5000" here and the number 5000 from GetCoins
  // further down.
  const auto data = world.BackendData(id);
  EXPECT_EQ(data.at("TitleFirstLogin"), "1");
  EXPECT_EQ(data.at("Coins"), "5000");
  EXPECT_EQ(data.at("PlayerXPLevel"), "1");
  EXPECT_EQ(data.at("LoggedType"), "Guest");
  const std::string name = data.at("PlayerName");
  ASSERT_EQ(name.size(), 11u);
  EXPECT_EQ(name.substr(0, 5), "Guest");
  EXPECT_EQ(name.find('9'), std::string::npos);
  // The display name on the account is the player id, while the readable guest name is stored
  // under PlayerName. The room nickname below is the id as well.
  EXPECT_EQ(world.host.store().FindAccount(id).value->display_name, id);

  // Part 1, part 2, the name, the display name, the record: in that order.
  const std::vector<int> order = {
      LineOf(phone, "Print Data: Chats"), LineOf(phone, "Print Data: PlayerCountry"),
      LineOf(phone, "Print Data: PlayerName | Value: " + name),
      LineOf(phone, "Title Display name updated successfully"), LineOf(phone, "MY DATA LOADED")};
  for (size_t i = 0; i < order.size(); ++i) {
    // A missing line has position -1, which would pass the order check as the earlier of two, so
    // presence is tested separately.
    EXPECT_GE(order[i], 0) << i;
    if (i) {
      EXPECT_LT(order[i - 1], order[i]) << i;
    }
  }

  EXPECT_EQ(online.authToken.empty(), false);
  EXPECT_TRUE(online.isInMaster);
  EXPECT_TRUE(online.isInLobby);
  EXPECT_TRUE(phone.rooms().InLobby());
  EXPECT_EQ(phone.rooms().Nickname(), id);
  EXPECT_EQ(phone.gm().nameMy, name);
  EXPECT_EQ(phone.gm().myPlayerData->GetCoins(), 5000);
  world.Advance(0.5);
  EXPECT_FALSE(phone.IsShown("viewLogin"));
}

TEST(Login, SecondStartAsGuestGoesStraightToTheMenu) {
  OnlineWorld world;
  OnlineDevice& phone = world.AddDevice("phone", 8);
  ASSERT_TRUE(LogInAsGuest(world, phone));
  // Copied as a string before the restart, to be compared with what the restarted app reports.
  const std::string id = phone.online()->BackendPlayerId;

  world.Restart(phone);
  world.Step();
  EXPECT_TRUE(phone.IsShown("viewLogin"));
  // The login view is up without its buttons: the stored login type is used and nothing is asked.
  EXPECT_FALSE(phone.IsShown("contentLogin"));
  ASSERT_TRUE(world.RunUntil([&] { return phone.InMenu(); }, 5));
  EXPECT_EQ(phone.online()->BackendPlayerId, id);
  EXPECT_FALSE(phone.Logged("First login for this title"));
  EXPECT_FALSE(phone.Logged("Print Data: TitleFirstLogin"));
}

TEST(Login, AnExistingAccountWithoutInitialDataGetsItInTheSameRun) {
  OnlineWorld world;
  const std::string deviceId = "0f0e0d0c-0b0a-4909-8807-060504030201";
  // Creates the account directly on the backend, so it exists without initial data. Title, device
  // id and secret must match what the phone uses below, or its login would not reach this account.
  const auto created = world.host.backend().LoginWithCustomId(
      {Settings{}.backendTitleId, deviceId, true, "phone's own guest secret"}, 0);
  ASSERT_TRUE(created.ok());
  OnlineDevice& phone = world.AddDevice("phone", 9);
  // The three prefs imitate an earlier guest login and must be set before the first step, when
  // start-up looks for them.
  phone.app().prefs().SetString("unique_identifier", deviceId);
  phone.app().prefs().SetString("guest_secret", "phone's own guest secret");
  phone.app().prefs().SetString("LoggedType", "Guest");

  world.Step();
  EXPECT_FALSE(phone.IsShown("contentLogin"));
  ASSERT_TRUE(world.RunUntil([&] { return phone.InMenu(); }, 5));
  EXPECT_EQ(phone.online()->BackendPlayerId, created.value().player_id);
  EXPECT_TRUE(phone.Logged("First login for this title. Set initial data"));
  const auto data = world.BackendData(created.value().player_id);
  EXPECT_EQ(data.at("TitleFirstLogin"), "1");
  EXPECT_EQ(data.at("PlayerCountry"), "India");
  EXPECT_EQ(phone.gm().myPlayerData->GetCoins(), 5000);
}

TEST(Login, AFailedStepStopsTheLoginOrIsRetriedWithItsLogLine) {
  struct Case {
    services::BackendCall call;
    std::string logged;
    // Whether authToken is filled at the end. It is true for the token call too, because its retry
    // succeeds, and false for the display name, where the login stops before a token is fetched.
    bool tokenAsked;
    // Reaching the server failed: the no-internet view shows and the step
    // runs again a second later, so the login goes through.
    bool retried;
  };
  const std::vector<Case> cases = {
      {services::BackendCall::LoginWithCustomId, "the backend is unavailable", true, true},
      {services::BackendCall::UpdateDisplayName,
       "Title Display name updated error: ServiceUnavailable", false, false},
      {services::BackendCall::GetRoomServiceToken, "the backend is unavailable", true, true},
      {services::BackendCall::GetUserData, "Data updated error the backend is unavailable", true,
       false},
  };
  for (const Case& c : cases) {
    // A new world for each case keeps an injected failure and its log lines out of the next one.
    OnlineWorld world;
    OnlineDevice& phone = world.AddDevice("phone", 10);
    world.host.FailBackendCall(phone.id, c.call);
    world.Step();
    phone.Tap("btnGuest");
    if (c.retried) {
      // Half a second is inside the one-second wait before the retry, so the no-internet view must
      // still be up. The five seconds below leave time for the retry and the rest of the login.
      world.Advance(0.5);
      EXPECT_TRUE(phone.IsShown("viewNoInternet")) << c.logged;
      EXPECT_TRUE(phone.Logged("Login retried in 1 s")) << c.logged;
    }
    world.Advance(5);
    EXPECT_TRUE(phone.Logged(c.logged)) << c.logged;
    // A retried step ends in the menu with the data loaded; any other failure leaves the login
    // view standing without the menu.
    EXPECT_EQ(phone.InMenu(), c.retried) << c.logged;
    EXPECT_EQ(phone.IsShown("viewLogin"), !c.retried) << c.logged;
    EXPECT_EQ(phone.online()->authToken.empty(), !c.tokenAsked) << c.logged;
    EXPECT_EQ(phone.Logged("MY DATA LOADED"), c.retried) << c.logged;
    EXPECT_FALSE(phone.IsShown("viewNoInternet")) << c.logged;
  }
}

TEST(Login, SwitchingTheUserForgetsEverythingAndMakesANewGuest) {
  OnlineWorld world;
  OnlineDevice& phone = world.AddDevice("phone", 12);
  ASSERT_TRUE(LogInAsGuest(world, phone));
  const std::string first = phone.online()->BackendPlayerId;
  // Adds a setting unrelated to the login, so the later check for empty prefs covers more than the
  // login keys.
  phone.app().prefs().SetInt("EnableMusic", 1);

  // The main menu's log-out, step by step.
  phone.app().Post([&phone] {
    GameManager& gm = GameManager::Instance();
    gm.onlineManager->destroy();
    gm.socialLoginManager->destroy();
    if (gm.connectionLost) gm.connectionLost->HideView();
    gm.avatarMy = nullptr;
    phone.rooms().Disconnect();
    phone.app().prefs().DeleteAll();
    gm.resetAllData();
    // Loading the scene comes last, so it starts from wiped prefs and reset game data.
    phone.app().LoadScene();
  });
  world.Step();
  // Checked between the two steps: the first has run the posted log-out, and the second brings up
  // the login choice of the reloaded scene.
  EXPECT_TRUE(phone.app().prefs().values().empty());
  world.Step();
  for (const char* button : {"btnGuest", "btnFacebook", "btnGoogle", "btnApple"})
    EXPECT_TRUE(phone.IsShown(button)) << button;
  EXPECT_TRUE(phone.gm().logged);
  EXPECT_EQ(phone.gm().avatarMy, nullptr);

  ASSERT_TRUE(phone.Tap("btnGuest"));
  ASSERT_TRUE(world.RunUntil([&] { return phone.InMenu(); }, 10));
  // The stored device id went with the prefs, so the same phone logs in under a new one and
  // becomes a different player.
  EXPECT_NE(phone.online()->BackendPlayerId, first);
  EXPECT_TRUE(phone.rooms().InLobby());
}

TEST(Login, ALostRoomConnectionIsReconnectedWithTheSameCredentials) {
  OnlineWorld world;
  OnlineDevice& phone = world.AddDevice("phone", 13);
  ASSERT_TRUE(LogInAsGuest(world, phone));
  world.host.DropConnection(phone.id);
  // One step is enough for the loss to be noticed and logged. The return to the lobby may take up
  // to two seconds more.
  world.Step();
  EXPECT_TRUE(phone.Logged("Room service connection lost (ConnectionLost); reconnecting"));
  ASSERT_TRUE(world.RunUntil([&] { return phone.rooms().InLobby(); }, 2));
  EXPECT_TRUE(phone.online()->isInMaster);
  EXPECT_TRUE(phone.online()->isInLobby);
}

}  // namespace
}  // namespace zelmora::testing
