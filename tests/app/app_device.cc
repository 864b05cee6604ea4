/*
 * Builds a headless app inside one folder and drives it as a player would. The constructor writes
 * the settings, creates the device, assembles the services and loads the scene. After that the app
 * moves on when Frames or RunUntil steps the device, and Tap adds one frame of its own.
 * LogInAsGuest and StartPassPlay chain taps and waits, and return false at the first one that
 * fails.
 */
#include "app_device.h"

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "engine/app_context.h"
#include "engine/preferences.h"
#include "match/pass_play_gui_controller.h"
#include "screens/ui_manager.h"

namespace zelmora::testing {

namespace fs = std::filesystem;

AppDevice::AppDevice(Options options) {
  dir_ = options.dir;
  if (dir_.empty()) {
    // mkdtemp overwrites the X's in place, so this must be a writable array.
    char pattern[] = "/tmp/zelmora-app-XXXXXX";
    dir_ = ::mkdtemp(pattern);
    // Only a folder made here is deleted; one passed in stays, so a later device can start on the
    // same preferences.
    removeDir_ = true;
  }
  fs::create_directories(dir_ / "config" / "zelmora");
  if (!options.configJson.empty())
    std::ofstream(dir_ / "config" / "zelmora" / "config.json") << options.configJson;
  headless_ = std::make_unique<engine::headless::HeadlessDevice>(
      "app", options.seed,
      std::make_unique<engine::FilePreferences>(dir_ / "config" / "zelmora" / "preferences.json"));
  HostOptions host;
  host.env = {{"XDG_CONFIG_HOME", (dir_ / "config").string()},
              {"XDG_DATA_HOME", (dir_ / "data").string()},
              {"USER", "tester"}};
  // Applied after the defaults, so an entry with the same name replaces one: USER here overrides
  // "tester".
  for (const auto& [name, value] : options.env) host.env[name] = value;
  host.services = options.services;
  host.server = options.server;
  host.dataDir = dir_ / "data" / "zelmora";
  host.seed = options.seed;
  engine::AppContext::Scope scope(app());
  services_ = AssembleApp(app(), host);
  if (options.testAds) ads_ = InstallTestAdNetworks(app());
  app().LoadScene();
  Frames(2);
}

AppDevice::~AppDevice() {
  // Both are released here because members are otherwise destroyed after this body, when the
  // folder is already gone.
  headless_.reset();
  services_.reset();
  std::error_code ec;
  if (removeDir_) fs::remove_all(dir_, ec);
}

void AppDevice::Frames(int n, double frame) {
  for (int i = 0; i < n; ++i) headless_->Step(frame);
}

bool AppDevice::RunUntil(const std::function<bool()>& done, double limit, double frame,
                         bool realTime) {
  // The limit counts game time: 30 s at 1/30 is about 900 steps, which with realTime sleep at
  // least 1.8 s in total.
  const double end = app().clock().unscaledTime() + limit;
  while (app().clock().unscaledTime() < end) {
    {
      engine::AppContext::Scope scope(app());
      if (done()) return true;
    }
    headless_->Step(frame);
    if (realTime) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // The last step may have met the condition, and a limit of 0 still gets one check.
  engine::AppContext::Scope scope(app());
  return done();
}

bool AppDevice::Tap(const std::string& path) {
  const bool pressed = headless_->Tap(path);
  Frames(1);
  return pressed;
}

bool AppDevice::Shown(const engine::Ref<engine::View>& view) {
  return view && view->isShown() && view->sceneObject().activeInHierarchy();
}

bool AppDevice::InLoginView() {
  engine::AppContext::Scope scope(app());
  return Shown(UIManager::Instance().viewLogin);
}

bool AppDevice::InMenu() {
  engine::AppContext::Scope scope(app());
  return Shown(UIManager::Instance().viewMainMenu);
}

bool AppDevice::InPassPlaySetup() {
  engine::AppContext::Scope scope(app());
  return Shown(UIManager::Instance().viewPassPlay);
}

bool AppDevice::InFinishWindow() {
  engine::AppContext::Scope scope(app());
  return Shown(UIManager::Instance().viewGameOver);
}

bool AppDevice::InMatchBoard() {
  engine::SceneObject* board = headless().Find("Views/viewGame");
  return board && board->FindDescendant("Dice0") && board->activeInHierarchy();
}

bool AppDevice::LogInAsGuest(double limit, bool realTime) {
  // `limit` covers only the wait for the menu. A stored login that goes straight to the menu may
  // never show this view, so wait on InMenu there.
  if (!RunUntil([&] { return InLoginView(); }, 2)) return false;
  if (!Tap(kGuestButton)) return false;
  return RunUntil([&] { return InMenu(); }, limit, kFrame, realTime);
}

bool AppDevice::StartPassPlay(int players, bool mini) {
  if (!Tap(kPassPlayCard)) return false;
  if (!RunUntil([&] { return InPassPlaySetup(); }, 2)) return false;
  Frames(10);  // the view's entrance
  const std::string panel = kSetupPanel;
  if (!Tap(panel + "/Players" + std::to_string(players))) return false;
  // The screen keeps the last mode: choose one either way.
  if (!Tap(panel + (mini ? "/BtnMini" : "/BtnClassic"))) return false;
  if (!Tap(panel + "/BtnStart")) return false;
  // Any such controller in the scene ends the wait, so the board of an earlier match must be gone
  // first.
  return RunUntil([&] { return app().scene().GetComponentInChildren<PassPlayGUIController>(); }, 2);
}

}  // namespace zelmora::testing
