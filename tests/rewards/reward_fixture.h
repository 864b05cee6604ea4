#pragma once
// A headless device with what the reward features need: sound stand-ins,
// the popup manager, ad-network doubles, a backend that records pushes and
// answers reward claims by the server's rules (RewardServer), a player record
// holding 1000 coins at level 1 (the server's balance too), and a UTC clock
// at a set time.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "ads/ads_manager.h"
#include "ads/test_ad_networks.h"
#include "audio/audio_manager.h"
#include "audio/default_clips.h"
#include "core/game_manager.h"
#include "engine/headless/headless_device.h"
#include "platform/backend.h"
#include "progress/rewards/utc_clock.h"
#include "screens/ui_manager.h"
#include "support/fake_backend.h"
#include "support/reward_server.h"

namespace zelmora::testing {

// 2030-05-17 at `h`:`m`:`s` UTC.
inline TickTime At(int h, int m, int s) {
  using namespace std::chrono;
  return std::chrono::time_point_cast<TickDuration>(sys_days{2030y / May / 17} + hours(h) +
                                                    minutes(m) + seconds(s));
}

struct RewardFixture : ::testing::Test {
  static constexpr double kFrame = 1.0 / 30;

  explicit RewardFixture(std::unique_ptr<engine::Preferences> prefs = nullptr)
      : device("device", 1, std::move(prefs)), scope(device.app()) {
    ads = InstallTestAdNetworks(device.app());
    backend = std::make_shared<FakeBackend>(device.app());
    device.app().Set<platform::Backend>(backend);
    SetDefaultClips(AudioManager::Instance());
    UIManager::Instance();
    AdsManager::Instance();
    UtcClock::Of(device.app()).Set(At(10, 0, 0));
    SetRecord({{"Coins", "1000"}, {"PlayerXPLevel", "1"}});
    device.Step(kFrame);
  }

  // The record holds `values`; a new server account holds its coins.
  void SetRecord(const std::map<std::string, std::string>& values) {
    platform::UserData data;
    for (const auto& [key, value] : values) data[key].value = value;
    GameManager::Instance().myPlayerData = std::make_shared<MyPlayerData>(data, false);
    if (auto it = values.find("Coins"); it != values.end()) Serve(rules, std::stoll(it->second));
  }
  // A new server account paying by `table`, holding `coins`.
  void Serve(const services::RewardRules& table, int64_t coins) {
    rules = table;
    server.reset();
    server = std::make_unique<RewardServer>(device.app(), *backend, coins, rules);
  }
  MyPlayerData& record() { return *GameManager::Instance().myPlayerData; }
  int coins() { return record().GetCoins(); }
  void Run(double seconds) {
    const double end = device.app().clock().time() + seconds;
    while (device.app().clock().time() + 1e-9 < end) device.Step(kFrame);
  }
  engine::Popup* Popup(const std::string& name) { return device.FindPopup(name); }
  bool Logged(const std::string& text) { return device.app().log().capture().Contains(text); }
  // Makes the placement network's rewarded video ready, ending as `result`.
  void VideoReady(platform::PlacementResult result) {
    ads.placement->ready.insert("rewardedVideo");
    ads.placement->autoResult = result;
  }

  engine::headless::HeadlessDevice device;
  engine::AppContext::Scope scope;
  TestAdNetworks ads;
  std::shared_ptr<FakeBackend> backend;
  services::RewardRules rules = GameRewardRules();
  std::unique_ptr<RewardServer> server;
};

}  // namespace zelmora::testing
