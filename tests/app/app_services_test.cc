// How the assembly picks and starts a device's services: the settings file
// reaches the device, a server address that does not parse falls back to
// in-process services, and the embedded server keeps a guest's account
// across two runs of the app on the same data folder.

#include <gtest/gtest.h>

#include "app_device.h"
#include "core/config/game_config.h"
#include "engine/app_context.h"
#include "online/online_manager.h"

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

}  // namespace
}  // namespace zelmora::testing
