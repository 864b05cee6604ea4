// How the assembly picks and starts a device's services: the settings file
// reaches the device, a server address that does not parse falls back to
// in-process services, and the embedded server keeps a guest's account
// across two runs of the app on the same data folder.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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
  {
    engine::AppContext::Scope scope(device.app());
    engine::Popup* ask = device.headless().FindPopup("PopupBtn3");
    ASSERT_NE(ask, nullptr);
    ask->buttons[0]->Press();
  }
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

// A port nothing listens on (bound once, then let go).
uint16_t FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

TEST(AppServices, AnUnreachableServerShowsNoInternetAndIsRetriedUntilItAnswers) {
  const uint16_t port = FreePort();
  AppDevice::Options options;
  options.services = ServiceChoice::Network;
  options.server = "127.0.0.1:" + std::to_string(port);
  AppDevice device(options);
  const std::string view = "NoInternet/viewNoInternet";
  ASSERT_TRUE(device.RunUntil([&] { return device.InLoginView(); }, 5));
  ASSERT_TRUE(device.Tap(kGuestButton));
  ASSERT_TRUE(device.RunUntil([&] { return device.headless().IsShown(view); }, 10,
                              AppDevice::kFrame, true));
  // Retried by itself, each wait twice the one before.
  ASSERT_TRUE(device.RunUntil([&] { return Logged(device, "Login retried in 4 s"); }, 20,
                              AppDevice::kFrame, true));
  EXPECT_TRUE(Logged(device, "Login retried in 1 s"));
  EXPECT_TRUE(Logged(device, "Login retried in 2 s"));
  EXPECT_TRUE(device.headless().IsShown(view));
  EXPECT_FALSE(device.InMenu());

  // The server comes up; Retry logs in at once, without waiting out the 4 s.
  server::EmbeddedServerOptions embedded;
  embedded.in_memory = true;
  embedded.port = port;
  server::EmbeddedServer server(embedded, services::LogSink{});
  ASSERT_TRUE(device.Tap(view + "/Card/Face/BtnRetry"));
  ASSERT_TRUE(device.RunUntil([&] { return device.InMenu(); }, 3, AppDevice::kFrame, true));
  device.Frames(10);
  EXPECT_FALSE(device.headless().IsShown(view));
}

}  // namespace
}  // namespace zelmora::testing
