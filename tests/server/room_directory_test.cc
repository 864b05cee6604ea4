// The room directory's contract, over memory and over Redis, and what the
// nodes of a cluster share through Redis: records, the lobby, places,
// presence, matchmaking, heartbeats and sweeping a dead node. The Redis
// cases (named Redis...) need a server: the ctest label "cluster" starts one.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "server/redis_room_directory.h"
#include "test_redis.h"

namespace zelmora::server_testing {
namespace {

using server::DirectoryRecord;
using server::RedisClient;
using server::RedisRoomDirectory;
using server::SeatReservation;
using services::MemoryRoomDirectory;
using services::Room;
using services::RoomDirectory;
using services::RoomOptions;

enum class DirectoryKind { Memory, Redis };

std::unique_ptr<RedisClient> RawClient(const server::RedisAddress& address) {
  std::string error;
  auto client = RedisClient::Connect(address, 2000, &error);
  EXPECT_TRUE(client) << error;
  return client;
}

RoomOptions ListedOptions(int max_players = 4, int stake = 100) {
  RoomOptions options;
  options.max_players = max_players;
  options.custom_properties = {{"m", "random"}, {"pc", stake}};
  options.lobby_property_keys = {"m", "pc"};
  return options;
}

// Seats a user the way the room logic does: the room, the place, the news.
void Seat(RoomDirectory& directory, Room& room, const std::string& user) {
  room.AddPlayer(room.PlayerCount() + 1, "nick-" + user, user);
  directory.HoldPlace(user);
  directory.RoomChanged(room);
}

class DirectoryTest : public ::testing::TestWithParam<DirectoryKind> {
 protected:
  void SetUp() override {
    if (GetParam() == DirectoryKind::Memory) {
      directory_ = std::make_unique<MemoryRoomDirectory>();
      return;
    }
    const auto redis = TestRedis();
    if (!redis) GTEST_SKIP() << kNoRedis;
    directory_ = std::make_unique<RedisRoomDirectory>(NodeSettings(*redis, FreshPrefix(), "a"));
  }

  std::vector<std::string> ByAge() {
    std::vector<std::string> names;
    directory_->ForEachByAge([&](Room& room) {
      names.push_back(room.name());
      return true;
    });
    return names;
  }

  std::unique_ptr<RoomDirectory> directory_;
};

TEST_P(DirectoryTest, RoomsAreFoundCountedAndWalkedOldestFirst) {
  for (const char* name : {"zeta", "alpha", "mid"}) directory_->Add(name, ListedOptions());
  EXPECT_EQ(directory_->Count(), 3u);
  EXPECT_EQ(ByAge(), (std::vector<std::string>{"zeta", "alpha", "mid"}));
  Room* alpha = directory_->Find("alpha");
  ASSERT_NE(alpha, nullptr);
  EXPECT_EQ(alpha->name(), "alpha");
  EXPECT_EQ(directory_->Find("nope"), nullptr);

  // A room's address holds while others come and go.
  directory_->Add("late", ListedOptions());
  directory_->Remove("zeta");
  EXPECT_EQ(directory_->Find("alpha"), alpha);
  EXPECT_EQ(ByAge(), (std::vector<std::string>{"alpha", "mid", "late"}));
  directory_->Remove("nope");  // nothing to remove: nothing happens
  EXPECT_EQ(directory_->Count(), 3u);
}

TEST_P(DirectoryTest, AVisitorMayRemoveItsRoomAndStopTheWalk) {
  for (const char* name : {"a", "b", "c", "d"}) directory_->Add(name, ListedOptions());
  std::vector<std::string> seen;
  directory_->ForEachByAge([&](Room& room) {
    const std::string name = room.name();
    seen.push_back(name);
    if (name == "b") directory_->Remove("b");  // `room` is gone now
    return name != "c";
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(ByAge(), (std::vector<std::string>{"a", "c", "d"}));
}

TEST_P(DirectoryTest, PlacesAreCountedPerUserAndNeverBelowNone) {
  directory_->HoldPlace("u1");
  directory_->HoldPlace("u1");
  directory_->HoldPlace("u2");
  EXPECT_EQ(directory_->PlacesHeld("u1"), 2);
  directory_->ReleasePlace("u1");
  EXPECT_EQ(directory_->PlacesHeld("u1"), 1);
  directory_->ReleasePlace("u2");
  directory_->ReleasePlace("u2");
  EXPECT_EQ(directory_->PlacesHeld("u2"), 0);
  directory_->HoldPlace("u2");
  EXPECT_EQ(directory_->PlacesHeld("u2"), 1);
  EXPECT_EQ(directory_->PlacesHeld("nobody"), 0);
}

INSTANTIATE_TEST_SUITE_P(Memory, DirectoryTest, ::testing::Values(DirectoryKind::Memory));
INSTANTIATE_TEST_SUITE_P(Redis, DirectoryTest, ::testing::Values(DirectoryKind::Redis));

// Two or three nodes on one Redis, under a prefix of their own.
class RedisCluster : public ::testing::Test {
 protected:
  void SetUp() override {
    redis_ = TestRedis();
    if (!redis_) GTEST_SKIP() << kNoRedis;
    prefix_ = FreshPrefix();
    a_ = Node("a");
    b_ = Node("b");
  }

  std::unique_ptr<RedisRoomDirectory> Node(const std::string& id) {
    return std::make_unique<RedisRoomDirectory>(NodeSettings(*redis_, prefix_, id));
  }

  // What an asynchronous call answers: `call` starts it with the callback.
  template <class T>
  static std::optional<T> Await(
      const std::function<void(std::function<void(std::optional<T>)>)>& call) {
    std::mutex m;
    std::optional<std::optional<T>> got;
    call([&](std::optional<T> r) {
      std::lock_guard lock(m);
      got = std::move(r);
    });
    EXPECT_TRUE(Eventually([&] {
      std::lock_guard lock(m);
      return got.has_value();
    }));
    std::lock_guard lock(m);
    return got ? *got : std::nullopt;
  }

  // The reservation `node` gets for `user`, waiting for the writer.
  std::optional<SeatReservation> Reserve(RedisRoomDirectory& node, const std::string& user,
                                         const services::RoomProperties& expected = {},
                                         int expected_max = 0) {
    return Await<SeatReservation>(
        [&](auto done) { node.ReserveRandomSeat(user, expected, expected_max, done); });
  }
  // The node `asker` hears holds `user`.
  std::optional<std::string> Where(RedisRoomDirectory& asker, const std::string& user) {
    return Await<std::string>([&](auto done) { asker.FindPresence(user, done); });
  }

  std::optional<server::RedisAddress> redis_;
  std::string prefix_;
  std::unique_ptr<RedisRoomDirectory> a_;
  std::unique_ptr<RedisRoomDirectory> b_;
};

TEST_F(RedisCluster, ARoomsRecordReachesTheOtherNodesAndFollowsItsChanges) {
  Room& room = a_->Add("R1", ListedOptions(4, 250));
  Seat(*a_, room, "ann");
  ASSERT_TRUE(Eventually([&] { return b_->ListedElsewhere().size() == 1; }));
  const DirectoryRecord seen = b_->ListedElsewhere().front();
  EXPECT_EQ(seen.node, "a");
  EXPECT_EQ(seen.LobbyEntry(),
            (platform::RoomInfo{"R1", 1, 4, true, {{"m", "random"}, {"pc", 250}}}));
  EXPECT_EQ(b_->PlacesHeld("ann"), 1);
  EXPECT_TRUE(a_->ListedElsewhere().empty()) << "a node lists its own rooms itself";

  // Closed: out of the lobby, still found by name.
  room.SetOpen(false);
  a_->RoomChanged(room);
  ASSERT_TRUE(Eventually([&] { return b_->ListedElsewhere().empty(); }));
  ASSERT_TRUE(b_->FindElsewhere("R1"));
  EXPECT_FALSE(b_->FindElsewhere("R1")->is_open);

  a_->Remove("R1");
  ASSERT_TRUE(Eventually([&] { return !b_->FindElsewhere("R1"); }));
  EXPECT_EQ(b_->PlacesHeld("ann"), 0);
}

// What the lobby of another node is told: each listed room's changes, on
// the logic's thread (here the listener's, through the delivery), never a
// private room's code.
TEST_F(RedisCluster, TheLobbyWatcherHearsListedRoomsOfOtherNodesNeverPrivateOnes) {
  std::mutex m;
  std::vector<std::string> heard;
  b_->SetDelivery([&m](const std::function<void()>& task) {
    std::lock_guard lock(m);
    task();
  });
  b_->WatchElsewhere([&heard](const std::vector<std::string>& names) {
    heard.insert(heard.end(), names.begin(), names.end());
  });
  const auto heard_of = [&](const std::string& name) {
    std::lock_guard lock(m);
    return std::count(heard.begin(), heard.end(), name) > 0;
  };
  const auto forget_heard = [&] {
    std::lock_guard lock(m);
    heard.clear();
  };
  RoomOptions secret;
  secret.custom_properties = {{"pc", 500}};
  a_->Add("CODE77", secret);
  Room& first = a_->Add("FIRST", ListedOptions(4, 100));
  a_->Add("SECOND", ListedOptions(2, 100));
  ASSERT_TRUE(Eventually([&] { return heard_of("FIRST") && heard_of("SECOND"); }));
  const auto all = b_->AllListedElsewhere();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].entry.name, "FIRST") << "in the cluster's order";
  EXPECT_LT(all[0].order, all[1].order);

  forget_heard();
  Seat(*a_, first, "ann");
  EXPECT_TRUE(Eventually([&] {
    const auto entry = b_->FindListedElsewhere("FIRST");
    return heard_of("FIRST") && entry && entry->entry.player_count == 1;
  }));
  forget_heard();
  first.SetOpen(false);
  a_->RoomChanged(first);
  EXPECT_TRUE(Eventually([&] { return heard_of("FIRST") && !b_->FindListedElsewhere("FIRST"); }))
      << "closed: out of the lobby";
  forget_heard();
  a_->Remove("SECOND");
  EXPECT_TRUE(Eventually([&] { return heard_of("SECOND") && !b_->FindListedElsewhere("SECOND"); }));
  ASSERT_TRUE(b_->FindElsewhere("CODE77"));
  EXPECT_FALSE(b_->FindListedElsewhere("CODE77"));
  // A closed room's later changes are not news, and a private room never is.
  forget_heard();
  a_->RoomChanged(first);
  a_->RoomChanged(*a_->Find("CODE77"));
  ASSERT_TRUE(a_->Flush(3000));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(heard_of("FIRST"));
  EXPECT_FALSE(heard_of("CODE77"));
}

TEST_F(RedisCluster, APrivateRoomIsFoundByItsCodeOnlyAndANewNodeLoadsWhatExists) {
  RoomOptions options;
  options.custom_properties = {{"pc", 500}};
  a_->Add("CODE42", options);
  a_->Add("LISTED", ListedOptions());
  ASSERT_TRUE(a_->Flush(3000));
  // c joins the cluster after the rooms were made: it reads them at start.
  auto c = Node("c");
  ASSERT_TRUE(Eventually([&] { return c->FindElsewhere("CODE42") && c->FindElsewhere("LISTED"); }));
  EXPECT_EQ(c->FindElsewhere("CODE42")->kind, services::RoomKind::Private);
  const auto listed = c->ListedElsewhere();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed.front().name, "LISTED");
  EXPECT_TRUE(Eventually([&] { return c->LiveNodes().size() == 3; }));
  EXPECT_EQ(c->LiveNodes().at("a"), a_->settings().node_address);
}

TEST_F(RedisCluster, MatchmakingTakesTheOldestFittingRoomOnAnyNode) {
  Room& old_room = a_->Add("OLD", ListedOptions(2, 100));
  Seat(*a_, old_room, "ann");
  ASSERT_TRUE(a_->Flush(3000));
  b_->Add("NEW", ListedOptions(4, 100));
  b_->Add("RICH", ListedOptions(4, 1000));
  ASSERT_TRUE(a_->Flush(3000) && b_->Flush(3000));
  // c asks: a node's own rooms were its room logic's to offer first.
  auto c_node = Node("c");

  struct Case {
    const char* what;
    const char* user;
    services::RoomProperties expected;
    int expected_max;
    const char* room;  // nullptr: none fits
  };
  const std::vector<Case> cases = {
      {"the oldest room first", "bob", {{"pc", 100}}, 0, "OLD"},
      {"a room where the user sits is passed over", "ann", {{"pc", 100}}, 0, "NEW"},
      {"the stake must match", "cid", {{"pc", 1000}}, 0, "RICH"},
      {"a text never equals a number", "dan", {{"pc", "100"}}, 0, nullptr},
      {"the maximum must match when asked", "eve", {{"pc", 100}}, 4, "NEW"},
      {"a key the lobby does not show never matches", "fay", {{"secret", 1}}, 0, nullptr},
      {"the reserved seat fills OLD: the next goes on", "gus", {{"pc", 100}}, 0, "NEW"},
  };
  for (const Case& c : cases) {
    const auto got = Reserve(*c_node, c.user, c.expected, c.expected_max);
    if (!c.room) {
      EXPECT_FALSE(got) << c.what << ": got " << got->room;
      continue;
    }
    ASSERT_TRUE(got) << c.what;
    EXPECT_EQ(got->room, c.room) << c.what;
    EXPECT_EQ(got->node, std::string(c.room) == "OLD" ? "a" : "b") << c.what;
  }
  // A node never reserves in its own rooms: its room logic looked there.
  ASSERT_TRUE(Eventually([&] { return a_->FindElsewhere("NEW").has_value(); }));
  const auto from_a = Reserve(*a_, "hal", {{"pc", 1000}});
  ASSERT_TRUE(from_a);
  EXPECT_EQ(from_a->room, "RICH");
  EXPECT_FALSE(Reserve(*b_, "ivy", {{"pc", 1000}})) << "RICH is b's own";
}

TEST_F(RedisCluster, RacingNodesNeverOverbookARoomNorBookAUserTwice) {
  Room& room = a_->Add("FOUR", ListedOptions(4));
  Seat(*a_, room, "host");
  ASSERT_TRUE(a_->Flush(3000));
  auto c = Node("c");
  // Twelve players from three nodes at once, each asking twice: three seats.
  std::mutex m;
  std::vector<std::string> booked;
  std::vector<std::thread> askers;
  RedisRoomDirectory* nodes[] = {a_.get(), b_.get(), c.get()};
  for (int i = 0; i < 12; ++i)
    askers.emplace_back([&, i] {
      for (int round = 0; round < 2; ++round) {
        std::optional<SeatReservation> got = Reserve(*nodes[i % 3], "p" + std::to_string(i));
        std::lock_guard lock(m);
        if (got) booked.push_back("p" + std::to_string(i));
      }
    });
  for (auto& t : askers) t.join();
  auto raw = RawClient(*redis_);
  const auto held = raw->Command({"ZRANGE", prefix_ + "resv:FOUR", "0", "-1"});
  ASSERT_TRUE(held);
  std::set<std::string> holders;
  for (const auto& e : held->elements) holders.insert(e.text);
  EXPECT_EQ(holders.size(), 3u);
  for (const std::string& user : holders)
    EXPECT_NE(std::find(booked.begin(), booked.end(), user), booked.end()) << user;
  // The owner seats one of them: his reservation turns into his seat.
  const std::string first = *holders.begin();
  Seat(*a_, room, first);
  ASSERT_TRUE(a_->Flush(3000));
  const auto after = raw->Command({"ZSCORE", prefix_ + "resv:FOUR", first});
  ASSERT_TRUE(after);
  EXPECT_TRUE(after->IsNil());
  EXPECT_FALSE(Reserve(*b_, "late"));
}

TEST_F(RedisCluster, PresenceSaysWhichNodeHoldsAPlayerUntilHeLeaves) {
  a_->HoldPlace("ann");
  ASSERT_TRUE(a_->Flush(3000));
  EXPECT_EQ(Where(*b_, "ann"), "a");
  auto raw = RawClient(*redis_);
  const auto ttl = raw->Command({"PTTL", prefix_ + "presence:ann"});
  ASSERT_TRUE(ttl);
  EXPECT_GT(ttl->integer, 0) << "presence lives only while refreshed";
  // Moved to b, then a lets go: b keeps him.
  b_->HoldPlace("ann");
  ASSERT_TRUE(b_->Flush(3000));
  a_->ReleasePlace("ann");
  ASSERT_TRUE(a_->Flush(3000));
  EXPECT_EQ(Where(*b_, "ann"), "b");
  b_->ReleasePlace("ann");
  ASSERT_TRUE(b_->Flush(3000));
  EXPECT_EQ(Where(*b_, "ann"), std::nullopt);
}

// Each heartbeat refreshes a slice of the node's players: every one of
// them still outlives many times his presence's time to live.
TEST_F(RedisCluster, EveryHeldPlayersPresenceOutlivesItsTimeToLive) {
  auto settings = NodeSettings(*redis_, prefix_, "busy");
  // Five beats a round: each player refreshed every second, a time to
  // live three times that (a busy machine delays beats).
  settings.heartbeat_ms = 200;
  settings.presence_ttl_ms = 3000;
  auto busy = std::make_unique<RedisRoomDirectory>(settings);
  for (int i = 0; i < 50; ++i) busy->HoldPlace("p" + std::to_string(i));
  ASSERT_TRUE(busy->Flush(3000));
  std::this_thread::sleep_for(std::chrono::milliseconds(6500));
  auto raw = RawClient(*redis_);
  int present = 0;
  for (int i = 0; i < 50; ++i)
    present += raw->Command({"EXISTS", prefix_ + "presence:p" + std::to_string(i)})->integer;
  EXPECT_EQ(present, 50);
}

TEST_F(RedisCluster, ADeadNodesRoomsLeaveTheDirectory) {
  // A node that wrote its records and stopped: its heartbeat key runs out.
  auto raw = RawClient(*redis_);
  ASSERT_TRUE(raw);
  const std::string p = prefix_;
  for (const auto& argv : std::vector<std::vector<std::string>>{
           {"HSET", p + "room:GHOST", "node", "dead", "created", "1", "open", "1", "visible", "1",
            "kind", "1", "max", "4", "p:pc", "i:100"},
           {"RPUSH", p + "seats:GHOST", "zed"},
           {"ZADD", p + "rooms", "1", "GHOST"},
           {"ZADD", p + "listed", "1", "GHOST"},
           {"SADD", p + "node:dead:rooms", "GHOST"},
           {"SADD", p + "nodes", "dead"},
           // Alive until the checks below have seen it: a fixed expiry raced a busy machine.
           {"SET", p + "node:dead", "127.0.0.1:9"},
           {"PUBLISH", p + "changes", "put\tdead\tGHOST"}})
    ASSERT_TRUE(raw->Command(argv));
  ASSERT_TRUE(Eventually([&] { return b_->ListedElsewhere().size() == 1; }));
  EXPECT_EQ(b_->PlacesHeld("zed"), 1);
  EXPECT_TRUE(Eventually([&] { return b_->LiveNodes().count("dead") == 1; }));
  // Its heartbeat stops.
  ASSERT_TRUE(raw->Command({"PEXPIRE", p + "node:dead", "300"}));

  ASSERT_TRUE(Eventually([&] { return !b_->FindElsewhere("GHOST"); }, 5000));
  EXPECT_TRUE(a_->ListedElsewhere().empty());
  EXPECT_EQ(b_->PlacesHeld("zed"), 0);
  EXPECT_EQ(raw->Command({"EXISTS", p + "room:GHOST"})->integer, 0);
  EXPECT_EQ(raw->Command({"SISMEMBER", p + "nodes", "dead"})->integer, 0);
  EXPECT_TRUE(Eventually([&] { return b_->LiveNodes().count("dead") == 0; }));
  EXPECT_EQ(b_->LiveNodes().count("a"), 1u) << "the living stay";
}

TEST_F(RedisCluster, RecordsLostInRedisAreWrittenAgain) {
  a_->Add("KEEP", ListedOptions());
  ASSERT_TRUE(Eventually([&] { return b_->FindElsewhere("KEEP").has_value(); }));
  // Everything of this cluster is gone from Redis, as after a restart.
  auto raw = RawClient(*redis_);
  const auto keys = raw->Command({"KEYS", prefix_ + "*"});
  ASSERT_TRUE(keys);
  for (const auto& key : keys->elements) raw->Command({"DEL", key.text});
  auto c = Node("c");
  EXPECT_TRUE(Eventually([&] { return c->FindElsewhere("KEEP").has_value(); }));
}

TEST_F(RedisCluster, AStalledRedisNeverStallsTheRoomLogic) {
  const auto pid = TestRedisPid();
  if (!pid) GTEST_SKIP() << "needs the fixture's private Redis, which it stalls";
  // Long command timeouts: a call that waited for Redis would hang here.
  auto settings = NodeSettings(*redis_, prefix_, "slow");
  settings.command_timeout_ms = 60'000;
  auto slow = std::make_unique<RedisRoomDirectory>(settings);
  ASSERT_TRUE(Eventually([&] { return slow->connected(); }));
  ASSERT_EQ(::kill(*pid, SIGSTOP), 0);
  // Whatever happens below, the server the other tests share runs again.
  struct Resume {
    int pid;
    ~Resume() { ::kill(pid, SIGCONT); }
  } resume{*pid};
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 200; ++i) {
    Room& room = slow->Add("S" + std::to_string(i), ListedOptions());
    Seat(*slow, room, "u" + std::to_string(i));
    if (i % 2) slow->Remove(room.name());
  }
  const auto spent = std::chrono::steady_clock::now() - start;
  const bool flushed_while_stalled = slow->Flush(200);
  ::kill(*pid, SIGCONT);
  EXPECT_LT(spent, std::chrono::seconds(5));
  EXPECT_FALSE(flushed_while_stalled);
  ASSERT_TRUE(slow->Flush(10'000));
  EXPECT_TRUE(Eventually([&] { return b_->ListedElsewhere().size() == 100; }));
}

}  // namespace
}  // namespace zelmora::server_testing
