#pragma once
// One headless device assembled exactly as the desktop client assembles it
// (AssembleApp), in temporary folders of its own: configuration, data and
// stored preferences. Tests press the real buttons by path and step the
// device's clock; with the network services they also wait in real time
// for the server's answers.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "ads/test_ad_networks.h"
#include "app/app_assembly.h"
#include "engine/headless/headless_device.h"
#include "engine/views.h"

namespace zelmora::testing {

// Paths of the controls the tests press.
inline constexpr const char* kGuestButton = "Views/viewLogin/contentLogin/btnGuest";
inline constexpr const char* kPassPlayCard = "Views/viewMainMenu/MenuCanvas/Modes/BtnPassAndPlay";
inline constexpr const char* kSetupPanel = "Views/PassPlay/Panel";
inline constexpr const char* kFinishHome = "Views/GameOver/Panel/BtnHome";
inline constexpr const char* kFinishReplay = "Views/GameOver/Panel/BtnReplay";
inline constexpr const char* kDailyRewardsClose =
    "Views/DailyRewards/viewDailyRewards/Panel/CloseWindow";

class AppDevice {
 public:
  static constexpr double kFrame = 1.0 / 30;

  struct Options {
    ServiceChoice services = ServiceChoice::InProcess;
    uint64_t seed = 7;
    // Folder for config/, data/ and the preferences; empty: a fresh one,
    // removed with the device.
    std::filesystem::path dir;
    // Written to config/zelmora/config.json when not empty.
    std::string configJson;
    Environment env;  // added to the device's environment
    std::string server;
    // The test ad networks in place of the house ones: a video is ready
    // only when the test says so (ads()).
    bool testAds = false;
  };

  AppDevice() : AppDevice(Options{}) {}
  explicit AppDevice(Options options);
  ~AppDevice();

  engine::AppContext& app() { return headless_->app(); }
  engine::headless::HeadlessDevice& headless() { return *headless_; }
  AppServices& services() { return *services_; }
  const std::filesystem::path& dir() const { return dir_; }
  // The ad networks installed with Options::testAds (empty otherwise).
  TestAdNetworks& ads() { return ads_; }

  void Frames(int n, double frame = kFrame);
  // Steps until `done` (checked in the device's scope) or `limit` seconds of
  // game time; `realTime` also sleeps a little each frame, so answers from
  // other threads can arrive.
  bool RunUntil(const std::function<bool()>& done, double limit, double frame = kFrame,
                bool realTime = false);
  bool Tap(const std::string& path);
  // The view is shown (and its object active).
  bool Shown(const engine::Ref<engine::View>& view);
  bool InLoginView();
  bool InMenu();
  bool InPassPlaySetup();
  bool InFinishWindow();
  // The match board is shown, its seats' dice built.
  bool InMatchBoard();

  // Taps the guest button and waits for the main menu.
  bool LogInAsGuest(double limit = 10, bool realTime = false);
  // From the main menu: the pass-and-play set-up, `players` seats, the mode,
  // Start; true once the board is there.
  bool StartPassPlay(int players, bool mini);

 private:
  bool removeDir_ = false;
  std::filesystem::path dir_;
  // Declared before the device, so they outlive it.
  std::unique_ptr<AppServices> services_;
  std::unique_ptr<engine::headless::HeadlessDevice> headless_;
  TestAdNetworks ads_;
};

}  // namespace zelmora::testing
