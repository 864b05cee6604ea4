// Four devices log in, meet in one random room by expected properties, trade
// cached and uncached events, and agree on who is in the room.

#include <gtest/gtest.h>

#include "world.h"

namespace zelmora::services::testing {
namespace {

using platform::RoomOptions;
using platform::RoomProperties;

// Joins the lobby when connected, and creates the random room when the
// random join finds nothing, as the game's matchmaking does.
class Matchmaker : public platform::RoomServiceListener {
 public:
  Matchmaker(platform::RoomService& rooms, RoomProperties filter)
      : rooms_(rooms), filter_(std::move(filter)) {}
  void OnConnectedToMaster() override { rooms_.JoinLobby(); }
  void OnJoinRandomFailed(const platform::RoomError&) override {
    RoomOptions options;
    options.max_players = 4;
    options.player_ttl_ms = 15'000;
    options.custom_properties = filter_;
    options.custom_properties["fp"] = 2;
    options.lobby_property_keys = {"m", "v"};
    rooms_.CreateRoom("", options);
  }
  void Search() { rooms_.JoinRandomRoom(filter_); }

 private:
  platform::RoomService& rooms_;
  RoomProperties filter_;
};

std::vector<std::string> UserIds(const platform::RoomSnapshot& room) {
  std::vector<std::string> ids;
  for (const auto& p : room.players) ids.push_back(p.user_id);
  return ids;
}

TEST(World, FourDevicesMeetTradeEventsAndAgreeOnThePlayers) {
  ServiceHostConfig config = WorldConfig();
  World world(5, config);
  for (size_t i = 0; i < 5; ++i)
    world.host.SetTimings(world[i].id, {10 + 5 * static_cast<int64_t>(i), 15, 20});
  const RoomProperties filter = {{"m", "ClassicOnlineRandom500"}};
  std::vector<std::unique_ptr<Matchmaker>> matchmakers;
  for (size_t i = 0; i < 5; ++i) {
    // Device 4 looks for another stake and must not land in the room.
    const RoomProperties mine = i == 4 ? RoomProperties{{"m", "MiniOnlineRandom100"}} : filter;
    matchmakers.push_back(std::make_unique<Matchmaker>(*world[i].rooms, mine));
    world[i].rooms->AddListener(matchmakers.back().get());
    world.LogIn(world[i], "device-guid-" + std::to_string(i));
  }
  world.Advance(300);
  for (size_t i = 0; i < 5; ++i) {
    ASSERT_TRUE(world[i].rooms->InLobby()) << i;
    EXPECT_EQ(world[i].rooms->Nickname(), world[i].backend->PlayerId());
  }

  // The first searcher creates the room, the next ones find it in turn.
  for (size_t i = 0; i < 5; ++i) {
    matchmakers[i]->Search();
    world.Advance(200);
  }
  ASSERT_TRUE(world[0].heard.Heard("random-failed:NoMatchFound"));
  ASSERT_TRUE(world[0].heard.Heard("created"));
  const platform::RoomSnapshot& room = *world[0].rooms->CurrentRoom();
  ASSERT_EQ(room.PlayerCount(), 4);
  EXPECT_TRUE(world[4].heard.Heard("created"));
  EXPECT_NE(world[4].rooms->CurrentRoom()->name, room.name);
  for (size_t i = 1; i < 4; ++i) {
    ASSERT_TRUE(world[i].rooms->InRoom()) << i;
    EXPECT_EQ(world[i].rooms->CurrentRoom()->name, room.name);
    EXPECT_EQ(world[i].rooms->CurrentRoom()->properties.at("fp"), platform::RoomValue(2));
  }
  EXPECT_TRUE(world[0].rooms->IsMasterClient());

  // Device 3 raises a cached event before device 0 closes the room, then
  // everyone trades events: cached ones (rolls) and uncached ones (ready).
  world[0].rooms->SetRoomOpen(false);
  world[0].rooms->SetRoomVisible(false);
  for (size_t i = 0; i < 4; ++i) {
    world[i].rooms->RaiseEvent(179, 0, {});
    world[i].rooms->RaiseEvent(50, std::to_string(i + 1) + ";" + std::to_string(i), {true});
  }
  world.Advance(300);
  for (size_t i = 0; i < 4; ++i) {
    const auto& got = world[i].heard.events;
    ASSERT_EQ(got.size(), 6u) << i;
    for (const ReceivedEvent& e : got) {
      EXPECT_NE(e.sender, world[i].rooms->LocalActorNumber());
      EXPECT_TRUE(e.code == 179 ? e.payload.IsInt() : e.payload.IsText()) << int(e.code);
    }
  }
  EXPECT_TRUE(world[4].heard.events.empty());

  // Every device sees the same players in the same order.
  for (size_t i = 1; i < 4; ++i) {
    EXPECT_EQ(UserIds(*world[i].rooms->CurrentRoom()), UserIds(room)) << i;
    EXPECT_EQ(world[i].rooms->CurrentRoom()->master_actor, room.master_actor) << i;
  }

  // The master leaves; all agree on the next one and on the shorter list.
  const std::string leaver = world[0].backend->PlayerId();
  world[0].rooms->LeaveRoom();
  world.Advance(200);
  EXPECT_TRUE(world[0].heard.Heard("left-room"));
  const platform::RoomSnapshot& after = *world[1].rooms->CurrentRoom();
  EXPECT_EQ(after.PlayerCount(), 3);
  EXPECT_TRUE(world[1].rooms->IsMasterClient());
  for (size_t i = 2; i < 4; ++i) {
    EXPECT_TRUE(world[i].heard.Heard("left:" + leaver)) << i;
    EXPECT_TRUE(world[i].heard.Heard("master:" + world[1].backend->PlayerId())) << i;
    EXPECT_EQ(UserIds(*world[i].rooms->CurrentRoom()), UserIds(after)) << i;
  }
}

TEST(World, ALateJoinerReplaysTheCacheAndTheLobbyTracksTheRoom) {
  World world(3);
  for (size_t i = 0; i < 3; ++i) world.LogIn(world[i], "dev-" + std::to_string(i));
  world.Advance(100);
  for (size_t i = 0; i < 3; ++i) world[i].rooms->JoinLobby();
  world.Advance(50);

  RoomOptions options;
  options.max_players = 3;
  options.custom_properties = {{"m", "ClassicOnlineRandom500"}, {"bt", "1,2;0.25"}};
  options.lobby_property_keys = {"m"};
  world[0].rooms->CreateRoom("00417285", options);
  world.Advance(50);
  ASSERT_EQ(world[2].heard.room_list.size(), 1u);
  EXPECT_EQ(world[2].heard.room_list[0].name, "00417285");
  EXPECT_EQ(world[2].heard.room_list[0].properties.at("m"),
            platform::RoomValue("ClassicOnlineRandom500"));

  world[1].rooms->JoinRoom("00417285");
  world.Advance(50);
  EXPECT_EQ(world[2].heard.room_list.at(0).player_count, 2);
  for (int v = 1; v <= 3; ++v) world[0].rooms->RaiseEvent(50, std::to_string(v) + ";0", {true});
  world[1].rooms->RaiseEvent(172, 0, {true});
  world[1].rooms->RaiseEvent(176, "3;x", {false});
  world.Advance(50);

  world[2].rooms->JoinRoom("00417285");
  world.Advance(50);
  std::vector<std::string> replay;
  for (const ReceivedEvent& e : world[2].heard.events)
    replay.push_back(std::to_string(e.code) + ":" +
                     (e.payload.IsInt() ? std::to_string(e.payload.AsInt()) : e.payload.AsText()));
  EXPECT_EQ(replay, (std::vector<std::string>{"50:1;0", "50:2;0", "50:3;0", "172:0"}));

  // A full room stays listed with its count until it closes.
  world[1].rooms->LeaveRoom();
  world.Advance(50);
  world[1].rooms->JoinLobby();
  world.Advance(50);
  world[0].rooms->SetRoomOpen(false);
  world.Advance(50);
  EXPECT_TRUE(world[1].heard.room_list.empty());
}

}  // namespace
}  // namespace zelmora::services::testing
