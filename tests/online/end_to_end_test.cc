// From empty devices to a finished online match and back to the menu: one
// player logs in with Facebook, one as a guest, both ask for a random
// four-player game, computer players take the two empty seats, the seats
// are played by a person driver on each device, and both go home.

#include <gtest/gtest.h>

#include <algorithm>

#include "match/online/online_turn_controller.h"
#include "online_world.h"
#include "tools/online/online_match_harness.h"
#include "tools/online/online_seat_driver.h"

namespace zelmora::testing {
namespace {

TEST(EndToEnd, FromEmptyDevicesThroughAFinishedMatchBackToTheMenu) {
  OnlineWorld world;
  OnlineDevice& a = world.AddDevice("a", 61, "Asha Verma", AppWithMatch(161));
  OnlineDevice& b = world.AddDevice("b", 62, "unused", AppWithMatch(162));
  world.Step();
  ASSERT_TRUE(a.Tap("btnFacebook"));
  ASSERT_TRUE(b.Tap("btnGuest"));
  ASSERT_TRUE(world.RunUntil([&] { return a.InMenu() && b.InMenu(); }, 15));
  const int startA = a.gm().myPlayerData->GetCoins();
  const int startB = b.gm().myPlayerData->GetCoins();
  EXPECT_EQ(startA, 10000);
  EXPECT_EQ(startB, 5000);

  ASSERT_TRUE(AskForRandomMiniMatch(world, {&a, &b}));
  ASSERT_TRUE(world.RunUntil([&] { return Match(a) && Match(b); }, 20));
  EXPECT_FALSE(a.InMenu());
  for (OnlineDevice* device : {&a, &b}) {
    const auto& ids = device->gm().opponentsIDs;
    EXPECT_EQ(std::count_if(ids.begin(), ids.end(),
                            [](const auto& id) { return id && id->rfind("_BOT", 0) == 0; }),
              2)
        << device->name;
  }

  ASSERT_TRUE(world.RunUntil(
      [&] { return Match(a)->FinishWindowActive && Match(b)->FinishWindowActive; }, 3 * 3600));
  const OnlineTurnController& gameA = *Match(a);
  const OnlineTurnController& gameB = *Match(b);
  ASSERT_EQ(gameA.playerObjects.size(), 4u);
  // Both devices sat the same seats.
  std::vector<std::string> seatsA, seatsB;
  for (const auto& seat : gameA.playerObjects) seatsA.push_back(seat->id);
  for (const auto& seat : gameB.playerObjects) seatsB.push_back(seat->id);
  EXPECT_EQ(seatsA, seatsB);
  EXPECT_FALSE(gameA.playersFinished.empty());
  // Every device ranks the seats alike.
  std::vector<std::string> orderA, orderB;
  for (const auto& seat : gameA.playersFinished) orderA.push_back(seat->id);
  for (const auto& seat : gameB.playersFinished) orderB.push_back(seat->id);
  EXPECT_EQ(orderA, orderB);

  // The stake is gone and the place's prize is paid.
  const int coinsA = CoinsAfterMatch(gameA, startA, 500);
  const int coinsB = CoinsAfterMatch(gameB, startB, 500);
  EXPECT_EQ(a.gm().myPlayerData->GetCoins(), coinsA);
  EXPECT_EQ(b.gm().myPlayerData->GetCoins(), coinsB);

  ASSERT_TRUE(a.Tap("BtnHome"));
  ASSERT_TRUE(b.Tap("BtnHome"));
  ASSERT_TRUE(world.RunUntil(
      [&] { return a.InMenu() && b.InMenu() && a.rooms().InLobby() && b.rooms().InLobby(); }, 5));
  world.Advance(1);
  for (OnlineDevice* device : {&a, &b}) {
    EXPECT_FALSE(device->rooms().InRoom()) << device->name;
    EXPECT_FALSE(device->gm().gameSceneStarted) << device->name;
    EXPECT_TRUE(device->online()->isInLobby) << device->name;
  }
  EXPECT_EQ(world.BackendData(a.online()->BackendPlayerId).at("Coins"), std::to_string(coinsA));
  EXPECT_EQ(world.BackendData(b.online()->BackendPlayerId).at("Coins"), std::to_string(coinsB));
}

}  // namespace
}  // namespace zelmora::testing
