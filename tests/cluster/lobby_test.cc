// Two nodes of one cluster in this process, on the fixtures' PostgreSQL and
// Redis, and devices with the game's network clients: the lobby of one node
// lists the other node's rooms and follows them, and a room chosen from that
// list is joined on its node (the client follows the redirect unseen).

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <netinet/in.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "../net/harness.h"
#include "../server/test_postgres.h"
#include "../server/test_redis.h"

namespace zelmora::cluster_testing {
namespace {

using net_testing::LoopbackConfig;
using net_testing::NetHarness;

// A port nobody listens on now (a node's address must be known before it
// starts, since the other nodes send clients there).
uint16_t FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

std::vector<server::ServerConfig> Nodes(const std::string& pg, const std::string& redis,
                                        int count) {
  const std::string prefix = server_testing::FreshPrefix();
  std::vector<server::ServerConfig> nodes;
  for (int i = 0; i < count; ++i) {
    server::ServerConfig config = LoopbackConfig();
    config.listen_port = FreePort();
    config.cluster = true;
    config.redis = redis;
    config.redis_prefix = prefix;
    config.node_id = "node" + std::to_string(i);
    config.store = server::StoreKind::Postgres;
    config.pg_conninfo = pg;
    nodes.push_back(std::move(config));
  }
  return nodes;
}

// The names in a device's latest room list, in its order.
std::vector<std::string> Names(const std::vector<platform::RoomInfo>& rooms) {
  std::vector<std::string> names;
  for (const platform::RoomInfo& room : rooms) names.push_back(room.name);
  return names;
}

const platform::RoomInfo* Listed(const std::vector<platform::RoomInfo>& rooms,
                                 const std::string& name) {
  auto it = std::find_if(rooms.begin(), rooms.end(), [&](auto& r) { return r.name == name; });
  return it == rooms.end() ? nullptr : &*it;
}

class ClusterLobby : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto pg = server_testing::TestPostgres();
    const auto redis = server_testing::TestRedis();
    if (!pg) GTEST_SKIP() << server_testing::kNoPostgres;
    if (!redis) GTEST_SKIP() << server_testing::kNoRedis;
    h_ = std::make_unique<NetHarness>(Nodes(*pg, redis->ToString(), 2));
    // Device ids of this run only: the database outlives it.
    run_ = std::to_string(std::random_device{}());
  }

  // A guest logged in and connected on `node`.
  size_t Guest(const std::string& name, size_t node) {
    const size_t d = h_->AddDeviceOn(node);
    EXPECT_TRUE(net_testing::ConnectGuest(*h_, d, name + "-" + run_)) << name;
    return d;
  }

  std::unique_ptr<NetHarness> h_;
  std::string run_;
};

TEST_F(ClusterLobby, OtherNodesRoomsAreListedFollowedAndJoinedFromTheList) {
  const size_t host = Guest("host", 0);
  const size_t near = Guest("near", 1);
  const size_t chooser = Guest("chooser", 1);
  const size_t watcher = Guest("watcher", 1);
  for (size_t d : {chooser, watcher}) h_->Rooms(d).JoinLobby();
  ASSERT_TRUE(h_->RunUntil([&] {
    return h_->Heard(chooser).Heard("joined-lobby") && h_->Heard(watcher).Heard("joined-lobby");
  }));

  platform::RoomOptions options;
  options.max_players = 4;
  options.custom_properties = {{"m", "Classic500"}};
  options.lobby_property_keys = {"m"};
  // One room on each node; the watcher's own node lists its room first.
  ASSERT_TRUE(h_->Rooms(host).CreateRoom("FAR-" + run_, options));
  ASSERT_TRUE(h_->RunUntil([&] { return h_->Heard(host).Heard("joined"); }));
  ASSERT_TRUE(h_->Rooms(near).CreateRoom("NEAR-" + run_, options));
  ASSERT_TRUE(h_->RunUntil([&] { return h_->Heard(near).Heard("joined"); }));
  const auto& list = h_->Heard(watcher).room_list;
  ASSERT_TRUE(h_->RunUntil([&] { return list.size() == 2; }, 10'000)) << list.size();
  // A member's list grows in the order the changes came; one who joins now
  // gets the whole list in the lobby's order.
  const size_t late = Guest("late", 1);
  h_->Rooms(late).JoinLobby();
  ASSERT_TRUE(h_->RunUntil([&] { return h_->Heard(late).room_list.size() == 2; }, 10'000));
  EXPECT_EQ(Names(h_->Heard(late).room_list),
            (std::vector<std::string>{"NEAR-" + run_, "FAR-" + run_}));
  const platform::RoomInfo* far = Listed(list, "FAR-" + run_);
  EXPECT_EQ(far->player_count, 1);
  EXPECT_EQ(far->max_players, 4);
  EXPECT_EQ(far->properties, (platform::RoomProperties{{"m", "Classic500"}}));

  // Chosen from the list on node 1: seated on node 0, where the room lives.
  ASSERT_TRUE(h_->RunUntil([&] { return Listed(h_->Heard(chooser).room_list, "FAR-" + run_); }));
  ASSERT_TRUE(h_->Rooms(chooser).JoinRoom("FAR-" + run_));
  ASSERT_TRUE(h_->RunUntil([&] { return h_->Heard(chooser).Heard("joined"); }, 10'000))
      << h_->Heard(chooser).lines.back();
  EXPECT_FALSE(h_->Heard(chooser).Heard("join-failed:RoomNotFound"));
  ASSERT_EQ(h_->Rooms(chooser).CurrentRoom()->players.size(), 2u);
  const std::string chosen = h_->Rooms(chooser).CurrentRoom()->players.back().user_id;
  EXPECT_TRUE(h_->RunUntil([&] { return h_->Heard(host).Heard("entered:" + chosen); }));
  // The watcher's list follows: two players, then the room closed.
  EXPECT_TRUE(h_->RunUntil(
      [&] {
        const platform::RoomInfo* r = Listed(list, "FAR-" + run_);
        return r && r->player_count == 2;
      },
      10'000));
  ASSERT_TRUE(h_->Rooms(host).SetRoomOpen(false));
  EXPECT_TRUE(h_->RunUntil([&] { return !Listed(list, "FAR-" + run_); }, 10'000));
  EXPECT_TRUE(Listed(list, "NEAR-" + run_));
}

TEST_F(ClusterLobby, AnotherNodesPrivateRoomIsNeverListed) {
  const size_t host = Guest("secret-host", 0);
  const size_t watcher = Guest("secret-watcher", 1);
  h_->Rooms(watcher).JoinLobby();
  ASSERT_TRUE(h_->RunUntil([&] { return h_->Heard(watcher).Heard("joined-lobby"); }));
  platform::RoomOptions hidden;
  hidden.max_players = 2;
  hidden.is_visible = false;
  platform::RoomOptions open;
  open.max_players = 2;
  ASSERT_TRUE(h_->Rooms(host).CreateRoom("HIDDEN-" + run_, hidden));
  ASSERT_TRUE(h_->RunUntil([&] { return h_->Heard(host).Heard("joined"); }));
  ASSERT_TRUE(h_->Rooms(host).LeaveRoom());
  ASSERT_TRUE(h_->RunUntil([&] { return h_->Heard(host).Heard("left-room"); }));
  // The next room is listed: by then the hidden one would have been too.
  ASSERT_TRUE(h_->Rooms(host).CreateRoom("SHOWN-" + run_, open));
  const auto& list = h_->Heard(watcher).room_list;
  ASSERT_TRUE(h_->RunUntil([&] { return Listed(list, "SHOWN-" + run_); }, 10'000));
  EXPECT_FALSE(Listed(list, "HIDDEN-" + run_));
}

}  // namespace
}  // namespace zelmora::cluster_testing
