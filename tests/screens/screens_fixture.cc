/*
 * Builds the device the menu tests run on and gives them their shared steps: moving time,
 * replacing the player's record and turning names into paths. The constructor sets the services,
 * fills the catalogs with small made-up entries and stores a record, and only then loads the scene
 * and steps until the menu has had time to appear. From there, time moves in whole steps of
 * kFrame.
 */
#include "screens_fixture.h"

#include "app/app_scene.h"
#include "core/my_player_data.h"
#include "engine/message_bus.h"
#include "screens/ui_manager.h"

namespace zelmora::testing {

// Numbers are stored as text like the rest. Earnings, name, country, level and avatar are fixed; a
// test that needs others writes them into the returned map.
platform::UserData PlayerData(int coins, int played, int twoWins, int fourWins) {
  platform::UserData data;
  const auto put = [&](const char* key, const std::string& value) { data[key].value = value; };
  put(MyPlayerData::CoinsKey, std::to_string(coins));
  put(MyPlayerData::GamesPlayedKey, std::to_string(played));
  put(MyPlayerData::TwoPlayerWinsKey, std::to_string(twoWins));
  put(MyPlayerData::FourPlayerWinsKey, std::to_string(fourWins));
  put(MyPlayerData::TotalEarningsKey, "0");
  put(MyPlayerData::PlayerNameKey, "Asha");
  put(MyPlayerData::PlayerCountryKey, "India");
  put(MyPlayerData::PlayerXPLevelKey, "3");
  put(MyPlayerData::AvatarIndexKey, "2");
  return data;
}

ScreensTest::ScreensTest() {
  engine::AppContext& device_app = app();
  device_app.Set<ScreenLinks>(links);
  device_app.Set<platform::RoomService>(rooms);
  device_app.Set<platform::Backend>(backend);
  device_app.Set<platform::IAnalytics>(std::make_shared<engine::headless::RecordingAnalytics>());

  for (int i = 0; i < 6; ++i)
    catalog.avatars.push_back(engine::MakePicture("avatar" + std::to_string(i), 64, 64));
  for (int i = 0; i < 20; ++i) {
    Emoji emoji;
    emoji.name = "emoji" + std::to_string(i);
    for (int f = 0; f < 4; ++f)
      emoji.sprites.push_back(engine::MakePicture(emoji.name + "_" + std::to_string(f), 32, 32));
    catalog.emojis.push_back(emoji);
  }
  // Day 1 gives 100 coins and day 7 gives 700.
  for (int day = 1; day <= 7; ++day) rewards.dailyRewards.push_back({"Coins", 100 * day, "coin"});
  rewards.coinPacks = {{"coins_5000", 5000, 100}, {"coins_15000", 15000, 250}};
  XPGroup levels;
  levels.GraphName = "XP";
  levels.XPValueList = {0, 4, 10, 20, 40, 80};
  rewards.levelTables.push_back(levels);
  catalog.csvIndianMale = "name,gender,race\nAarav,m,indian\n";
  catalog.csvIndianFemale = "name,gender,race\nDiya,f,indian\n";
  InstallCatalogAssets(catalog);
  SetPlayer(PlayerData(5000));

  // The ads manager starts before the menu first asks it for a video.
  AdsManager::Instance();
  Frames(1);
  // The builder holds `this` and passes pointers to the fixture's catalog and rewards, so the
  // fixture must outlive the scene's use of them.
  device_app.SetSceneBuilder([this](engine::SceneObject& scene) {
    AppSceneOptions options;
    options.catalog = &catalog;
    options.rewards = &rewards;
    options.startAtMenu = true;
    BuildAppScene(scene, options);
  });
  device_app.LoadScene();
  Frames(2);
  Advance(0.5);
}

void ScreensTest::Frames(int n) {
  for (int i = 0; i < n; ++i) device.Step(kFrame);
}

void ScreensTest::Advance(double seconds) {
  // The 1e-9 keeps rounding in the summed frame times from costing an extra step: 0.3 s takes nine
  // frames of 1/30 s. Zero seconds step nothing.
  const double end = app().clock().unscaledTime() + seconds - 1e-9;
  while (app().clock().unscaledTime() < end) device.Step(kFrame);
}

// Makes a new record object each time, so don't keep a pointer to the old one. The message goes
// out after the swap, so listeners read the new balance.
void ScreensTest::SetPlayer(const platform::UserData& data) {
  game().myPlayerData = std::make_shared<MyPlayerData>(data, true);
  app().bus().Send("OnCoinValueChanged");
}

void ScreensTest::SetVideoReady(bool ready) {
  if (ready)
    ads.placement->ready.insert("rewardedVideo");
  else
    ads.placement->ready.erase("rewardedVideo");
}

void ScreensTest::ReopenMenu() {
  UIManager::Instance().viewMainMenu->Hide();
  Advance(0.4);
  UIManager::Instance().viewMainMenu->Show();
  Advance(0.4);
}

std::string ScreensTest::In(const std::string& view, const std::string& rest) {
  return "Views/" + view + "/" + rest;
}

// Steps one frame even when the press failed, so work posted by a button gets a frame before the
// caller checks.
bool ScreensTest::Tap(const std::string& path) {
  const bool pressed = device.Tap(path);
  Frames(1);
  return pressed;
}

std::string ScreensTest::PopupText(const std::string& name, size_t label) {
  engine::Popup* popup = device.FindPopup(name);
  return popup ? popup->text(label) : std::string();
}

// Without such a popup, `rest` is dropped and a text such as "(no popup Settings)" comes back,
// which then shows in a failed check.
std::string ScreensTest::InPopup(const std::string& name, const std::string& rest) {
  engine::Popup* popup = device.FindPopup(name);
  return popup ? popup->sceneObject().path() + "/" + rest : std::string("(no popup " + name + ")");
}

}  // namespace zelmora::testing
