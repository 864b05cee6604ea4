// Random rooms whose devices could build different seats: a human let in
// just before the master's close while the computer players are added, and
// a player who drops in the waiting room and searches again. The devices of
// each room must end with the same seats and play the match to its end.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "match/online/online_turn_controller.h"
#include "online_world.h"

namespace zelmora::testing {
namespace {

void StartRandom(OnlineDevice& device, int stake = 500) {
  GameManager& gm = device.gm();
  gm.type = MyGameType::OnlineRandom;
  gm.mode = MyGameMode::Mini;
  gm.requiredPlayers = 4;
  gm.payoutCoins = stake;
  engine::AppContext::Scope scope(device.app());
  device.socialLogin()->startRandomGame();
}

std::vector<std::string> Seats(OnlineDevice& device) {
  std::vector<std::string> ids = Match(device)->PlayersIDs;
  std::sort(ids.begin(), ids.end());
  return ids;
}

struct SeatRaces : ::testing::Test {
  OnlineWorld world;
  std::vector<OnlineDevice*> devices;

  OnlineDevice& Add(const std::string& name, uint64_t seed) {
    OnlineDevice& device = world.AddDevice(name, seed, "unused", AppWithMatch(seed + 100));
    devices.push_back(&device);
    return device;
  }
  void LogIn() {
    world.Step();
    for (OnlineDevice* device : devices) ASSERT_TRUE(device->Tap("btnGuest"));
    ASSERT_TRUE(world.RunUntil(
        [&] {
          return std::all_of(devices.begin(), devices.end(),
                             [](auto* d) { return d->InMenu() && d->rooms().InLobby(); });
        },
        15));
  }
  // Every device is in a match with four distinct seats, one of them its
  // own, the same seats as every other device of its room, and plays it to
  // its end.
  void ExpectEveryRoomAgreesAndFinishes() {
    ASSERT_TRUE(world.RunUntil(
        [&] {
          return std::all_of(devices.begin(), devices.end(),
                             [](auto* d) { return Match(*d) && Match(*d)->AllPlayersReady; });
        },
        120));
    std::map<std::string, std::vector<std::string>> seatsOfRoom;
    for (OnlineDevice* device : devices) {
      SCOPED_TRACE(device->name);
      const std::vector<std::string> seats = Seats(*device);
      ASSERT_EQ(seats.size(), 4u);
      EXPECT_EQ(std::adjacent_find(seats.begin(), seats.end()), seats.end()) << "a seat twice";
      EXPECT_NE(std::find(seats.begin(), seats.end(), device->online()->BackendPlayerId),
                seats.end());
      auto [room, added] = seatsOfRoom.emplace(device->rooms().CurrentRoom()->name, seats);
      EXPECT_EQ(seats, room->second);
    }
    EXPECT_TRUE(world.RunUntil(
        [&] {
          return std::all_of(devices.begin(), devices.end(),
                             [](auto* d) { return Match(*d)->FinishWindowActive; });
        },
        3 * 3600));
  }
};

TEST_F(SeatRaces, AHumanLetInJustBeforeTheCloseIsSeatedNotReplacedByAComputer) {
  OnlineDevice& a = Add("a", 81);
  OnlineDevice& c = Add("c", 82);
  LogIn();
  // The master hears of everything late: the joiner's arrival reaches him
  // after the computer players would have been added.
  world.host.SetTimings(a.id, {0, 5000, 0});
  StartRandom(a);
  ASSERT_TRUE(world.RunUntil([&] { return a.rooms().InRoom(); }, 20));
  // The computer-seat start fires 5 s after the room was joined; the joiner
  // gets in just before its close reaches the service.
  world.Advance(4.8);
  StartRandom(c);
  ASSERT_TRUE(world.RunUntil([&] { return c.rooms().InRoom(); }, 1));
  ASSERT_NO_FATAL_FAILURE(ExpectEveryRoomAgreesAndFinishes());
  const std::vector<std::string> seats = Seats(a);
  EXPECT_EQ(std::count_if(seats.begin(), seats.end(),
                          [](const std::string& id) { return id.starts_with("_BOT"); }),
            2);
}

TEST_F(SeatRaces, APlayerWhoDropsInTheWaitingRoomAndSearchesAgainLeavesEveryRoomAgreed) {
  OnlineDevice& a = Add("a", 91);
  OnlineDevice& b = Add("b", 92);
  OnlineDevice& c = Add("c", 93);
  OnlineDevice& d = Add("d", 94);
  LogIn();
  StartRandom(a);
  ASSERT_TRUE(world.RunUntil([&] { return a.rooms().InRoom(); }, 3));
  StartRandom(b);
  ASSERT_TRUE(world.RunUntil([&] { return b.rooms().InRoom(); }, 3));
  // b's place is kept by the room's time to live while he is away: a saw
  // him leave, c and d join a room that still lists him. Back online, b's
  // waiting room (with a still in its slots) searches again.
  world.host.DropConnection(b.id, 1500);
  world.Advance(0.5);
  StartRandom(c);
  ASSERT_TRUE(world.RunUntil([&] { return c.rooms().InRoom(); }, 3));
  ASSERT_TRUE(world.RunUntil([&] { return b.rooms().IsConnectedAndReady(); }, 10));
  ASSERT_FALSE(b.rooms().InRoom());
  StartRandom(b);
  ASSERT_TRUE(world.RunUntil([&] { return b.rooms().InRoom(); }, 10));
  StartRandom(d);
  ASSERT_NO_FATAL_FAILURE(ExpectEveryRoomAgreesAndFinishes());
}

TEST_F(SeatRaces, AMakerOfARoomLostWithTheConnectionSeatsThePlayersOfTheRoomHeJoinsNext) {
  OnlineDevice& a = Add("a", 101);
  OnlineDevice& c = Add("c", 102);
  LogIn();
  // a makes a room of one stake, c one of another.
  StartRandom(a, 500);
  ASSERT_TRUE(world.RunUntil([&] { return a.rooms().InRoom(); }, 3));
  StartRandom(c, 1000);
  ASSERT_TRUE(world.RunUntil([&] { return c.rooms().InRoom(); }, 3));
  // a's room goes with the connection (no "room left" comes); back online,
  // a joins c's room, where he is not its maker.
  world.host.DropConnection(a.id, 1500);
  ASSERT_TRUE(world.RunUntil([&] { return !a.rooms().IsConnectedAndReady(); }, 3));
  ASSERT_TRUE(world.RunUntil([&] { return a.rooms().IsConnectedAndReady(); }, 10));
  ASSERT_FALSE(a.rooms().InRoom());
  StartRandom(a, 1000);
  ASSERT_TRUE(world.RunUntil([&] { return a.rooms().InRoom(); }, 10));
  ASSERT_EQ(a.rooms().CurrentRoom()->name, c.rooms().CurrentRoom()->name);
  ASSERT_NO_FATAL_FAILURE(ExpectEveryRoomAgreesAndFinishes());
}

}  // namespace
}  // namespace zelmora::testing
