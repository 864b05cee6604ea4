/*
 * Checks the state shared by a running game: the GameManager, the player seats with their
 * statistics, and the singleton base for scene components. Each test makes a headless device and
 * enters a scope on its app, because the Instance() calls find their object through the current
 * app. Work such as backend answers and object removal is completed by device.Step, so the tests
 * look both before and after a step.
 */
#include <gtest/gtest.h>

#include <deque>

#include "core/game_manager.h"
#include "core/persistent_singleton.h"
#include "engine/headless/headless_device.h"
#include "support/fake_backend.h"

namespace zelmora {
namespace {

using engine::AppContext;
using engine::headless::HeadlessDevice;

TEST(GameManager, FirstUseGivesTheInitialValues) {
  HeadlessDevice device;
  AppContext::Scope scope(device.app());
  GameManager& gm = GameManager::Instance();
  EXPECT_EQ(&gm, &GameManager::Instance());
  EXPECT_EQ(gm.requiredPlayers, 4);
  EXPECT_EQ(gm.playerTime, 20);
  EXPECT_EQ(gm.payoutCoins, 15000000);
  EXPECT_EQ(gm.readyPlayersCount, 1);
  EXPECT_EQ(gm.type, MyGameType::OnlineRandom);
  EXPECT_EQ(gm.mode, MyGameMode::Classic);
  EXPECT_EQ(gm.gameColor, MyGameColor::Blue);
  // Three entries, one for each opponent in a game of four, and unset rather than empty strings.
  EXPECT_EQ(gm.opponentsIDs, (std::vector<std::optional<std::string>>(3)));
  EXPECT_EQ(gm.opponentsNames, (std::vector<std::optional<std::string>>(3)));
  EXPECT_EQ(gm.opponentsAvatars, (std::vector<engine::Picture>(3)));
  EXPECT_EQ(gm.opponentsCoins, (std::vector<int>{0, 0, 0}));
  EXPECT_FALSE(gm.myPlayerData->data.has_value());
  EXPECT_TRUE(gm.playerObjects.empty());
}

TEST(GameManager, ResetClearsOnlyWhatItNames) {
  HeadlessDevice device;
  AppContext::Scope scope(device.app());
  GameManager& gm = GameManager::Instance();
  // Lists of other lengths show that a reset restores three unset entries instead of clearing the
  // ones present.
  gm.opponentsIDs = {"a", "b"};
  gm.opponentsNames = {"A"};
  gm.opponentsAvatars = {engine::MakePicture("p", 1, 1)};
  gm.opponentsCoins = {5, 6, 7};
  gm.type = MyGameType::Private;
  gm.mode = MyGameMode::Mini;
  gm.requiredPlayers = 2;
  gm.gameSceneStarted = true;
  gm.readyPlayersCount = 3;
  gm.currentPlayersCount = 2;
  gm.offlineMode = true;
  gm.resetAllData();
  EXPECT_EQ(gm.opponentsIDs, (std::vector<std::optional<std::string>>(3)));
  EXPECT_EQ(gm.opponentsNames, (std::vector<std::optional<std::string>>(3)));
  EXPECT_EQ(gm.opponentsAvatars, (std::vector<engine::Picture>(3)));
  EXPECT_FALSE(gm.gameSceneStarted);
  EXPECT_EQ(gm.readyPlayersCount, 1);
  EXPECT_EQ(gm.currentPlayersCount, 0);
  EXPECT_FALSE(gm.offlineMode);
  // The coins, type, mode and required player count outlive a reset, so code that needs other
  // values for the next game must set them.
  EXPECT_EQ(gm.opponentsCoins, (std::vector<int>{5, 6, 7}));
  EXPECT_EQ(gm.type, MyGameType::Private);
  EXPECT_EQ(gm.mode, MyGameMode::Mini);
  EXPECT_EQ(gm.requiredPlayers, 2);
}

TEST(GameManager, DevicesInOneProcessKeepTheirOwnState) {
  HeadlessDevice first("first"), second("second");
  {
    AppContext::Scope scope(first.app());
    GameManager::Instance().payoutCoins = 500;
  }
  AppContext::Scope scope(second.app());
  EXPECT_EQ(GameManager::Instance().payoutCoins, 15000000);
  // Asking the first app directly reaches its manager although the second app's scope is current.
  EXPECT_EQ(first.app().Get<GameManager>()->payoutCoins, 500);
}

// The key must be present and hold a number, which is so for the invented statistics but not for a
// seat still waiting for the backend.
int Stat(const PlayerObject& seat, const char* key) {
  return std::stoi(*seat.data->Value(key));
}

TEST(PlayerObject, SeatKindFollowsTheIdAndInventedStatisticsStayInRange) {
  HeadlessDevice device("seats", 11);
  AppContext::Scope scope(device.app());
  auto backend = std::make_shared<testing::FakeBackend>(device.app());
  backend->players["7F3A2C"]["Coins"] = {"4200", 0, platform::UserDataPermission::Public};
  device.app().Set<platform::Backend>(backend);
  // The statistics are random, so many seats are made to test their limits. Ids starting with _BOT
  // give a bot and those with _HUM a human, both with invented numbers.
  for (int i = 0; i < 200; ++i) {
    PlayerObject bot("Computer", "_BOT" + std::to_string(i % 3), nullptr, 1000);
    PlayerObject human("Player", "_HUM" + std::to_string(i % 4), nullptr, 0);
    EXPECT_TRUE(bot.isBot);
    EXPECT_FALSE(human.isBot);
    for (const PlayerObject* seat : {&bot, &human}) {
      const int coins = Stat(*seat, MyPlayerData::CoinsKey);
      // Amounts are a random number times 100, so coins run from 100 to 999900 and earnings from
      // 1000000 up to, but not including, 5000000.
      EXPECT_EQ(coins % 100, 0);
      EXPECT_GE(coins, 100);
      EXPECT_LE(coins, 9999 * 100);
      EXPECT_GE(Stat(*seat, MyPlayerData::GamesPlayedKey), 500);
      EXPECT_LT(Stat(*seat, MyPlayerData::GamesPlayedKey), 1000);
      EXPECT_GE(Stat(*seat, MyPlayerData::TwoPlayerWinsKey), 1);
      EXPECT_LT(Stat(*seat, MyPlayerData::FourPlayerWinsKey), 250);
      const int earnings = Stat(*seat, MyPlayerData::TotalEarningsKey);
      EXPECT_EQ(earnings % 100, 0);
      EXPECT_GE(earnings, 10000 * 100);
      EXPECT_LT(earnings, 50000 * 100);
    }
  }
  // Invented seats never ask the backend. The count of 0 also lets the next check prove that one
  // real id causes one read.
  EXPECT_EQ(backend->reads, 0);

  PlayerObject real("Asha", "7F3A2C", nullptr, 900);
  // The constructor sends the request, but the answer arrives in the next step, so users of a seat
  // must expect null data until then.
  EXPECT_EQ(backend->reads, 1);
  EXPECT_EQ(real.data, nullptr);  // until the backend answers
  EXPECT_TRUE(device.app().log().capture().Contains("Get player data request: 7F3A2C"));
  device.Step(1.0 / 30);
  ASSERT_NE(real.data, nullptr);
  EXPECT_FALSE(real.data->isMine);
  EXPECT_EQ(*real.data->Value("Coins"), "4200");

  PlayerObject missing("Ghost", "0000", nullptr, 0);
  device.Step(1.0 / 30);
  // A failed read leaves the data null for good and is seen in the log alone.
  EXPECT_EQ(missing.data, nullptr);
  EXPECT_TRUE(device.app().log().capture().Contains("Data updated error no such player"));
}

// A minimal singleton that counts its setups, to show that AwakeSingleton runs once for the
// instance that wins.
class SoundBox : public PersistentSingleton<SoundBox> {
 public:
  int setups = 0;

 protected:
  void AwakeSingleton() override { ++setups; }
};

TEST(PersistentSingleton, FirstInstanceWinsAndDuplicatesRemoveThemselves) {
  HeadlessDevice device;
  AppContext::Scope scope(device.app());
  auto& first_object = device.app().scene().CreateChild("AudioManager");
  SoundBox& first = first_object.AddComponent<SoundBox>();
  auto& second_object = device.app().scene().CreateChild("AudioManager (1)");
  second_object.AddComponent<SoundBox>();
  // The duplicate is reported as soon as it is added, but its object leaves the scene with the
  // next step.
  EXPECT_TRUE(device.app().log().capture().Contains("Singleton Destroy: AudioManager (1)"));
  EXPECT_EQ(&SoundBox::Instance(), &first);
  device.Step(1.0 / 30);
  EXPECT_EQ(device.app().scene().Find("AudioManager (1)"), nullptr);
  EXPECT_EQ(first.setups, 1);

  // Once the instance's object is gone, the next call makes a fresh one that
  // survives scene loads.
  first_object.Destroy();
  // After this step the reference `first` is dead and must not be used.
  device.Step(1.0 / 30);
  SoundBox& made = SoundBox::Instance();
  EXPECT_EQ(made.sceneObject().name(), "SoundBox");
  // Hanging below the persistent root instead of the scene is what lets it outlive LoadScene.
  EXPECT_EQ(made.sceneObject().parent(), &device.app().persistentRoot());
  device.app().LoadScene();
  device.Step(1.0 / 30);
  EXPECT_EQ(&SoundBox::Instance(), &made);
}

TEST(PersistentSingleton, FindsAnInstanceAlreadyInTheScene) {
  HeadlessDevice device;
  AppContext::Scope scope(device.app());
  auto& holder = device.app().scene().CreateChild("Holder");
  holder.SetActive(false);  // not awake yet, so not recorded
  SoundBox& placed = holder.AddComponent<SoundBox>();
  // Instance() has to search the scene, inactive objects included. If it missed this one, it would
  // make a second instance and the addresses would differ.
  EXPECT_EQ(&SoundBox::Instance(), &placed);
}

}  // namespace
}  // namespace zelmora
