// The in-process transport: frame delivery, latency and jitter, dropped and
// paused devices, failing backend calls and client lifetimes.

#include <gtest/gtest.h>

#include <set>

#include "world.h"

namespace zelmora::services::testing {
namespace {

using platform::RoomOptions;

// Logs the device in and into a room named `room` (created by the first).
void MeetInRoom(World& world, const std::vector<size_t>& who, const std::string& room,
                int ttl_ms = 0) {
  // The devices log in before anyone touches a room, and the second of simulated time lets the
  // logins finish; the IsConnectedAndReady check below relies on it.
  for (size_t i : who) world.LogIn(world[i], "dev-" + std::to_string(i));
  world.Advance(1000);
  RoomOptions options;
  options.max_players = 4;
  options.player_ttl_ms = ttl_ms;
  // Order in `who` matters: the first device creates the room and the rest join it, so it has to
  // be inside before the next one asks. That is why 300 ms pass within the loop.
  for (size_t k = 0; k < who.size(); ++k) {
    WorldDevice& d = world[who[k]];
    ASSERT_TRUE(d.rooms->IsConnectedAndReady()) << k;
    // True here means the request was accepted; entry itself comes later, so InRoom is checked
    // after the clock has moved.
    ASSERT_TRUE(k == 0 ? d.rooms->CreateRoom(room, options) : d.rooms->JoinRoom(room));
    world.Advance(300);
    ASSERT_TRUE(d.rooms->InRoom()) << k;
  }
}

TEST(InProcTransport, ResultsArriveOnLaterFramesOnlyAfterTheLatency) {
  World world(1);
  WorldDevice& d = world[0];
  // 100 + 50 = 150 ms without jitter, so the answer is still missing at 140 ms and there at 150
  // ms.
  world.host.SetTimings(d.id, {100, 50, 0});
  bool answered = false;
  d.backend->LoginWithCustomId(
      {kWorldTitle, "dev", true, "dev/guest-secret-0123456789"},
      [&](const platform::LoginResult&) { answered = true; }, nullptr);
  EXPECT_FALSE(answered);  // never inside the call
  world.Advance(140);
  EXPECT_FALSE(answered);
  world.Advance(10);
  EXPECT_TRUE(answered);

  // Posted results wait for the device's frame even when the services ran.
  d.backend->GetRoomServiceToken(
      kWorldApp, [&](const std::string&) { answered = false; }, nullptr);
  // The clock and the host are moved by hand, since world.Advance would also run the device's
  // frame. The answer then waits in the link's queue: `answered` stays true until Step runs that
  // one task and the callback sets it to false.
  world.now += 200;
  d.link.now_ms = world.now;
  world.host.Tick(world.now);
  EXPECT_TRUE(answered);
  EXPECT_EQ(d.link.Step(), 1);
  EXPECT_FALSE(answered);
}

TEST(InProcTransport, JitterNeverReordersALinkAndReplaysWithTheSameSeed) {
  // Sends 200 messages 5 ms apart on a fresh simulator, the last at 995 ms, and records index and
  // arrival time. Running to 10,000 ms leaves ample time for the slowest. Jitter this much larger
  // than the gap would let later messages overtake earlier ones if the link did not hold the
  // order.
  auto run = [](uint64_t seed) {
    NetworkSimulator net(seed);
    const auto link = net.AddLink();
    net.SetDelay(link, 20, 100);
    std::vector<std::pair<int, int64_t>> arrivals;
    for (int i = 0; i < 200; ++i)
      net.Send(link, i * 5, [&arrivals, i](int64_t at) { arrivals.emplace_back(i, at); });
    net.RunUntil(10'000);
    return arrivals;
  };
  const auto arrivals = run(7);
  ASSERT_EQ(arrivals.size(), 200u);
  std::set<int64_t> delays;
  for (int i = 0; i < 200; ++i) {
    EXPECT_EQ(arrivals[i].first, i);
    if (i > 0) {
      // Equal times are allowed: a message held back behind a slow one may arrive in the same
      // millisecond.
      EXPECT_GE(arrivals[i].second, arrivals[i - 1].second);
    }
    // Arrival minus send time: message 10 leaves at 50 ms, so an arrival at 120 ms would count as
    // a delay of 70.
    delays.insert(arrivals[i].second - i * 5);
  }
  EXPECT_GT(delays.size(), 10u);  // the jitter is real
  EXPECT_EQ(run(7), arrivals);
  // A different seed must give another sequence, or the equality above would say nothing about the
  // seed.
  EXPECT_NE(run(8), arrivals);
}

TEST(InProcTransport, EventsOfOneSenderArriveInOrderUnderJitter) {
  World world(2);
  // The third number is the jitter. At 80 ms against events 10 ms apart, several events are under
  // way together and could overtake one another.
  for (auto& d : world.devices) world.host.SetTimings(d->id, {30, 30, 80});
  MeetInRoom(world, {0, 1}, "R");
  for (int i = 0; i < 50; ++i) {
    world[0].rooms->RaiseEvent(172, i, {});
    world.Advance(10);
  }
  // Longer than 30 + 30 + 80 = 140 ms, so the last events raised are in before the count is
  // checked.
  world.Advance(500);
  const auto& got = world[1].heard.events;
  ASSERT_EQ(got.size(), 50u);
  // Each payload is its own send index, so comparing it with the position catches swapped or
  // repeated events.
  for (int i = 0; i < 50; ++i) EXPECT_EQ(got[i].payload.AsInt(), i);
}

TEST(InProcTransport, ADroppedDeviceLeavesAsInactiveAndCanComeBack) {
  World world(2);
  // The 15 s time to live keeps the dropped player's seat: the other device hears `away` and the
  // count stays at 2. With the helper's default of 0 the seat would go at once.
  MeetInRoom(world, {0, 1}, "R", 15'000);
  world.host.DropConnection(world[1].id);
  world.Advance(20);
  EXPECT_TRUE(world[1].heard.Heard("disconnected:ConnectionLost"));
  EXPECT_FALSE(world[1].rooms->IsConnected());
  EXPECT_FALSE(world[1].rooms->InRoom());
  const std::string id1 = world[1].backend->PlayerId();
  EXPECT_TRUE(world[0].heard.Heard("away:" + id1));
  EXPECT_EQ(world[0].rooms->CurrentRoom()->PlayerCount(), 2);

  // The drop ended the connection too, so the device has to connect again before it can ask for
  // the room by name.
  ASSERT_TRUE(world[1].rooms->Connect());
  world.Advance(20);
  ASSERT_TRUE(world[1].rooms->JoinRoom("R"));
  world.Advance(20);
  EXPECT_TRUE(world[1].rooms->InRoom());
  EXPECT_TRUE(world[0].heard.Heard("entered:" + id1));
}

TEST(InProcTransport, APausedDeviceIsDroppedAfterItsKeepAlive) {
  ServiceHostConfig config = WorldConfig();
  // Set before the World is built, which takes the config in its constructor.
  config.rooms.keep_alive_grace_ms = 1000;
  World world(3, config);
  MeetInRoom(world, {0, 1, 2}, "R", 15'000);
  // The value is in seconds and the grace in milliseconds: 0.2 s + 1000 ms gives the 1.2 s below,
  // while the other device gets 300 s + 1000 ms.
  world[1].rooms->SetKeepAliveInBackground(0.2);
  world[2].rooms->SetKeepAliveInBackground(300);
  world.Advance(20);
  world.host.SetPaused(world[1].id, true);
  world.host.SetPaused(world[2].id, true);
  // Silent for keep-alive plus grace (1.2 s) counted from its last keep-alive.
  world.Advance(900);
  EXPECT_FALSE(world[0].heard.Heard("away:" + world[1].backend->PlayerId()));
  // 900 ms is still inside the 1.2 s; 900 + 500 = 1400 ms is past it even if the last keep-alive
  // came just before the pause.
  world.Advance(500);
  EXPECT_TRUE(world[0].heard.Heard("away:" + world[1].backend->PlayerId()));
  EXPECT_TRUE(world[1].heard.Heard("disconnected:KeepAliveTimeout"));
  // The long keep-alive survives a long pause.
  world.Advance(10'000);
  EXPECT_FALSE(world[0].heard.Heard("away:" + world[2].backend->PlayerId()));
  world.host.SetPaused(world[2].id, false);
  // An event that gets through shows that the connection itself outlived about 11.4 s of pause,
  // not merely that no notice of its loss was sent.
  world[2].rooms->RaiseEvent(1, 1, {});
  world.Advance(20);
  EXPECT_EQ(world[0].heard.events.size(), 1u);
}

TEST(InProcTransport, AFailedBackendCallReachesNothing) {
  World world(1);
  WorldDevice& d = world[0];
  world.LogIn(d, "dev");
  world.Advance(50);
  // One failure is armed and it hits the next UpdateUserData: the first push gets
  // ServiceUnavailable and the second goes through.
  world.host.FailBackendCall(d.id, BackendCall::UpdateUserData);
  std::vector<std::string> outcomes;
  auto push = [&](const std::string& coins) {
    d.backend->UpdateUserData(
        {"", {{"Coins", coins}}, platform::UserDataPermission::Public},
        [&](const platform::EmptyResult&) { outcomes.push_back("ok"); },
        [&](const platform::BackendError& e) { outcomes.push_back(ToString(e.code)); });
  };
  // Both go out with no time passing between them, so the outcomes also show that the answers come
  // back in call order.
  push("1");
  push("2");
  world.Advance(50);
  EXPECT_EQ(outcomes, (std::vector<std::string>{"ServiceUnavailable", "ok"}));
  platform::UserData data;
  d.backend->GetUserData(
      {}, [&](const platform::UserData& u) { data = u; }, nullptr);
  world.Advance(50);
  EXPECT_EQ(data.at("Coins").value, "2");
}

TEST(InProcTransport, CallsBeforeLoginFailWithNotLoggedIn) {
  World world(1);
  std::string code;
  world[0].backend->GetUserData({}, nullptr,
                                [&](const platform::BackendError& e) { code = ToString(e.code); });
  // Even a refusal waits for a later frame; the error callback does not run inside the call.
  EXPECT_TRUE(code.empty());
  world.Advance(10);
  EXPECT_EQ(code, "NotLoggedIn");
}

TEST(InProcTransport, RoundTripFollowsTheLatency) {
  World world(1);
  world.host.SetTimings(world[0].id, {30, 20, 0});
  world.LogIn(world[0], "dev");
  world.Advance(1000);
  // 30 + 20 = 50 ms is the least a round trip can take here; the upper bound leaves 10 ms for the
  // frame that picks up the reply.
  EXPECT_GE(world[0].rooms->RoundTripMs(), 50);
  EXPECT_LE(world[0].rooms->RoundTripMs(), 60);  // plus at most one frame
}

TEST(InProcTransport, AConnectionAttemptWhileConnectedIsRefused) {
  World world(1);
  world.LogIn(world[0], "dev");
  world.Advance(50);
  EXPECT_FALSE(world[0].rooms->Connect());
  world[0].rooms->Disconnect();
  // A requested disconnect is also reported on a later frame. Connect is accepted again once that
  // notice has been heard.
  EXPECT_FALSE(world[0].heard.Heard("disconnected:ClientRequest"));
  world.Advance(10);
  EXPECT_TRUE(world[0].heard.Heard("disconnected:ClientRequest"));
  EXPECT_TRUE(world[0].rooms->Connect());
}

TEST(InProcTransport, AnswersForADestroyedClientAreDropped) {
  World world(2);
  MeetInRoom(world, {0, 1}, "R");
  bool called = false;
  world[1].backend->GetUserData(
      {}, [&](const platform::UserData&) { called = true; }, nullptr);
  // The request is still under way when its client goes, as no time has passed since the call, so
  // the answer finds no client to hand it to.
  world[1].rooms.reset();
  world[1].backend.reset();
  world.Advance(50);
  EXPECT_FALSE(called);
  // Destroying a connected client disconnects it; with no time to live it is gone.
  EXPECT_EQ(world[0].rooms->CurrentRoom()->PlayerCount(), 1);
}

// Removes itself, or destroys the whole client, from inside a callback.
class Unruly : public platform::RoomServiceListener {
 public:
  // `owner` refers to the device's own pointer, so resetting it in the callback empties
  // world[1].rooms itself. Codes run from 0 to 255, so -1 turns an action off.
  Unruly(std::unique_ptr<InProcRoomClient>& owner, int remove_on, int destroy_on)
      : owner(owner), remove_on(remove_on), destroy_on(destroy_on) {}
  void OnEvent(uint8_t code, const platform::EventPayload&, int) override {
    ++calls;
    if (code == remove_on) owner->RemoveListener(this);
    // The client is destroyed while it is still calling its listeners. The listener survives
    // because the test owns it, but the delivering code must not touch the client once this
    // returns.
    if (code == destroy_on) owner.reset();
  }
  std::unique_ptr<InProcRoomClient>& owner;
  int remove_on, destroy_on;
  int calls = 0;
};

TEST(InProcTransport, ListenersMayRemoveThemselvesOrTheClientInACallback) {
  World world(2);
  MeetInRoom(world, {0, 1}, "R");
  Unruly first(world[1].rooms, 1, -1), second(world[1].rooms, -1, 2);
  world[1].rooms->RemoveListener(&world[1].heard);
  // The order of adding matters: `first` leaves during the round, and `second`, next in line, must
  // not be skipped.
  world[1].rooms->AddListener(&first);
  world[1].rooms->AddListener(&second);
  world[0].rooms->RaiseEvent(1, 0, {});
  world.Advance(20);
  EXPECT_EQ(first.calls, 1);
  EXPECT_EQ(second.calls, 1);  // still called in the round its neighbour left
  // Both events are raised before time moves. The first makes `second` destroy the client, so the
  // other has no one to reach: `second` goes from 1 call to 2, not 3.
  world[0].rooms->RaiseEvent(2, 0, {});
  world[0].rooms->RaiseEvent(2, 0, {});
  world.Advance(20);
  EXPECT_EQ(first.calls, 1);
  EXPECT_EQ(second.calls, 2);  // the second event found the client gone
  EXPECT_EQ(world[1].rooms, nullptr);
}

TEST(InProcTransport, SocialLoginCanBeCancelledAndFeedsTheBackend) {
  World world(1);
  WorldDevice& d = world[0];
  std::vector<bool> covered;
  bool ready = false;
  // The second callback reports when a dialog covers the game: the cancelled login below adds true
  // as it opens and false as it closes.
  d.social->Init([&] { ready = d.social->IsInitialized(); }, [&](bool c) { covered.push_back(c); });
  world.Advance(10);
  EXPECT_TRUE(ready);

  platform::SocialLoginResult result;
  auto done = [&](const platform::SocialLoginResult& r) { result = r; };
  d.social->SetDialogAnswer(InProcSocialLogin::DialogAnswer::Cancel);
  d.social->LogInWithReadPermissions({"public_profile"}, done);
  world.Advance(20);
  EXPECT_TRUE(result.cancelled);
  EXPECT_FALSE(result.logged_in);
  EXPECT_FALSE(d.social->CurrentAccessToken());
  EXPECT_EQ(covered, (std::vector<bool>{true, false}));

  d.social->SetDialogAnswer(InProcSocialLogin::DialogAnswer::Accept);
  d.social->LogInWithReadPermissions({"public_profile", "email", "user_friends"}, done);
  world.Advance(20);
  ASSERT_TRUE(result.logged_in);
  const auto token = d.social->CurrentAccessToken();
  ASSERT_TRUE(token);
  std::string name;
  // On failure the error text lands in `name`, so the comparison below fails showing the reason
  // instead of an empty string.
  d.social->GraphGet("me?fields=name", [&](const platform::GraphResult& g) {
    name = g.result.count("name") ? g.result.at("name") : g.error;
  });
  std::string player;
  // The token from the social login is the credential here, so a player id comes back only if the
  // backend takes it.
  d.backend->LoginWithSocial(
      {kWorldTitle, token->token, true},
      [&](const platform::LoginResult& r) { player = r.player_id; }, nullptr);
  world.Advance(20);
  EXPECT_EQ(name, "Player 0");
  EXPECT_EQ(player, d.backend->PlayerId());
  // Needed beside the comparison above, because two empty ids would be equal too.
  EXPECT_FALSE(player.empty());
}

}  // namespace
}  // namespace zelmora::services::testing
