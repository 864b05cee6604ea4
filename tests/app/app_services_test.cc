// How the assembly picks and starts a device's services: the settings file
// reaches the device, a server address that does not parse falls back to
// in-process services, and the embedded server keeps a guest's account
// across two runs of the app on the same data folder.

#include <gtest/gtest.h>

#include "app_device.h"
#include "core/config/game_config.h"
#include "engine/app_context.h"
#include "engine/preferences.h"
#include "engine/views.h"
#include "online/online_manager.h"
#include "server/embedded_server.h"

namespace zelmora::testing {
namespace {

namespace fs = std::filesystem;

std::string PlayerId(AppDevice& device) {
  auto* online = device.app().scene().GetComponentInChildren<OnlineManager>();
  return online ? online->BackendPlayerId : std::string();
}

bool Logged(AppDevice& device, const std::string& text) {
  return device.app().log().capture().Contains(text);
}

TEST(AppServices, SettingsReachTheDeviceAndABadServerFallsBackInProcess) {
  AppDevice::Options options;
  options.services = ServiceChoice::Network;
  options.configJson = R"({"supportMail": "help@zelmora.example.org", "server": "nowhere"})";
  AppDevice device(options);
  {
    engine::AppContext::Scope scope(device.app());
    EXPECT_EQ(GameConfig::Instance().email_mailToRecipients()[0], "help@zelmora.example.org");
  }
  EXPECT_TRUE(Logged(device, "Game server address \"nowhere\" is not HOST:PORT"));
  EXPECT_TRUE(Logged(device, "Playing on in-process services instead"));
  EXPECT_EQ(device.services().Describe(), "in-process services");
  EXPECT_TRUE(device.LogInAsGuest());
}

TEST(AppServices, SwitchUserReloadsTheSceneOnTheSameServices) {
  AppDevice device;
  ASSERT_TRUE(device.LogInAsGuest());
  const std::string first = PlayerId(device);
  device.Frames(15);
  ASSERT_TRUE(device.Tap("Views/viewMainMenu/MenuCanvas/BottomDock/BtnSwitchUser"));
  ASSERT_TRUE(device.RunUntil([&] { return device.InLoginView() && !device.InMenu(); }, 3));
  // The stored device id went with the preferences: a new guest account.
  ASSERT_TRUE(device.LogInAsGuest());
  EXPECT_FALSE(PlayerId(device).empty());
  EXPECT_NE(PlayerId(device), first);
  EXPECT_TRUE(device.StartPassPlay(2, false));
}

TEST(AppServices, TheEmbeddedServerKeepsTheGuestAcrossRuns) {
  char pattern[] = "/tmp/zelmora-embedded-app-XXXXXX";
  const fs::path dir = ::mkdtemp(pattern);
  AppDevice::Options options;
  options.services = ServiceChoice::Network;
  options.dir = dir;
  std::string first;
  {
    AppDevice device(options);
    EXPECT_EQ(device.services().Describe().rfind("embedded game server ws://127.0.0.1:", 0), 0u)
        << device.services().Describe();
    EXPECT_TRUE(fs::exists(dir / "data" / "zelmora" / "server.db"));
    ASSERT_TRUE(device.LogInAsGuest(30, true));
    first = PlayerId(device);
    EXPECT_FALSE(first.empty());
  }
  {
    // A returning guest is logged in without a tap, to the same account.
    AppDevice device(options);
    ASSERT_TRUE(device.RunUntil([&] { return device.InMenu(); }, 30, AppDevice::kFrame, true));
    EXPECT_EQ(PlayerId(device), first);
  }
  fs::remove_all(dir);
}

TEST(AppServices, AReturningFacebookPlayerIsLoggedInAfterARestart) {
  char pattern[] = "/tmp/zelmora-social-app-XXXXXX";
  const fs::path dir = ::mkdtemp(pattern);
  const fs::path prefs = dir / "config" / "zelmora" / "preferences.json";
  // One game server for both runs: the social network remembers its users,
  // the client restarts.
  server::EmbeddedServerOptions embedded;
  embedded.in_memory = true;
  server::EmbeddedServer server(embedded, services::LogSink{});
  AppDevice::Options options;
  options.services = ServiceChoice::Network;
  options.server = server.Address();
  options.dir = dir;
  std::string first;
  {
    AppDevice device(options);
    EXPECT_EQ(device.services().Describe(), "game server " + server.Address());
    ASSERT_TRUE(device.RunUntil([&] { return device.InLoginView(); }, 5));
    ASSERT_TRUE(device.Tap("Views/viewLogin/contentLogin/btnFacebook"));
    ASSERT_TRUE(device.RunUntil([&] { return device.InMenu(); }, 30, AppDevice::kFrame, true));
    first = PlayerId(device);
    EXPECT_FALSE(first.empty());
  }
  // The kept login is readable by its owner only.
  EXPECT_EQ(fs::status(prefs).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  {
    // A new process: a fresh social client, the same preferences file.
    AppDevice device(options);
    ASSERT_TRUE(device.RunUntil([&] { return device.InMenu(); }, 30, AppDevice::kFrame, true));
    EXPECT_EQ(PlayerId(device), first);
    EXPECT_FALSE(Logged(device, "No Facebook access token"));
  }
  // A token the network no longer takes, and none at all: the login buttons
  // come back with a message, and the guest button still works.
  for (const bool keepBrokenToken : {true, false}) {
    SCOPED_TRACE(keepBrokenToken ? "refused token" : "no token");
    {
      engine::FilePreferences stored(prefs);
      ASSERT_EQ(stored.GetString("LoggedType"), keepBrokenToken ? "Facebook" : "");
      stored.SetString("LoggedType", "Facebook");
      if (keepBrokenToken)
        stored.SetString("SocialCredential", R"({"user_id":"u1","token":"expired"})");
      else
        stored.DeleteKey("SocialCredential");
    }
    AppDevice device(options);
    const std::string button = "Views/viewLogin/contentLogin/btnGuest";
    ASSERT_TRUE(device.RunUntil([&] { return device.headless().IsShown(button); }, 30,
                                AppDevice::kFrame, true));
    engine::Popup* popup = device.headless().FindPopup("PopupBtn1");
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->text(0), "Login");
    EXPECT_NE(popup->text(1).find("Please log in again"), std::string::npos) << popup->text(1);
    {
      engine::FilePreferences stored(prefs);
      EXPECT_FALSE(stored.HasKey("SocialCredential"));
      EXPECT_FALSE(stored.HasKey("LoggedType"));
    }
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace zelmora::testing
