// The same cases against the in-process transport and a real zelmora-server
// on loopback: both must behave alike for everything the game relies on.

#include <gtest/gtest.h>

#include "harness.h"

namespace zelmora::net_testing {
namespace {

using platform::RoomProperties;
using platform::RoomValue;

// Runs each case twice, once per transport: the parameter picks the harness, and any kind but
// "inproc" gets the networked one. A case adds devices, brings them through login and lobby into
// rooms, issues requests and then pumps the harness until the expected state or callback shows up.
// Results arrive asynchronously, so a request returning true is not yet an outcome, and a case has
// to wait before it reads what a listener recorded or what another device sees. Devices are
// referred to by index, and the harness that owns them lives for one case.
std::unique_ptr<Harness> Make(const std::string& kind) {
  if (kind == "inproc") return std::make_unique<InProcHarness>();
  return std::make_unique<NetHarness>();
}

class Conformance : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override { h = Make(GetParam()); }

  // Guest login, token, connection and lobby, the way the game does it.
  size_t LoggedIn(const std::string& device_id) {
    bool ready = false;
    const size_t d = ConnectedGuest(*h, device_id, &ready);
    // EXPECT and not ASSERT: gtest's fatal assertions need a function returning void, and this one
    // returns the device. After a failure here the case goes on and fails again further down.
    EXPECT_TRUE(ready) << h->Name();
    platform::RoomService& rooms = h->Rooms(d);
    rooms.JoinLobby();
    EXPECT_TRUE(h->RunUntil([&] { return rooms.InLobby(); })) << h->Name();
    return d;
  }

  // Searches everything recorded so far, so a line heard earlier satisfies it at once. To wait for
  // a repeat of the same line, compare counts, as the reconnection case does.
  bool Heard(size_t d, const std::string& line) {
    return h->RunUntil([&] { return h->Heard(d).Heard(line); });
  }

  // Two players in one room named `name`, the first its master.
  std::pair<size_t, size_t> TwoInRoom(const std::string& name) {
    const size_t a = LoggedIn("dev-a");
    const size_t b = LoggedIn("dev-b");
    platform::RoomOptions options;
    options.max_players = 4;
    EXPECT_TRUE(h->Rooms(a).CreateRoom(name, options));
    EXPECT_TRUE(h->RunUntil([&] { return h->Rooms(a).InRoom(); }));
    EXPECT_TRUE(h->Rooms(b).JoinRoom(name));
    EXPECT_TRUE(h->RunUntil([&] { return h->Rooms(b).InRoom(); }));
    // The second player can be in the room before the first has been told. Without this wait a
    // case could act on a player list that still holds one.
    EXPECT_TRUE(h->RunUntil([&] { return h->Rooms(a).CurrentRoom()->PlayerCount() == 2; }));
    return {a, b};
  }

  std::unique_ptr<Harness> h;
};

TEST_P(Conformance, LoginConnectsAndListsTheLobby) {
  const size_t d = LoggedIn("dev-1");
  const RecordingListener& heard = h->Heard(d);
  // "room-list" is the last of the three expected lines, so waiting for it makes the earlier two
  // ready to check; the size check then guards the indexing.
  ASSERT_TRUE(Heard(d, "room-list"));
  ASSERT_GE(heard.lines.size(), 3u);
  EXPECT_EQ(heard.lines[0], "connected");
  EXPECT_EQ(heard.lines[1], "joined-lobby");
  EXPECT_EQ(heard.lines[2], "room-list");
  EXPECT_EQ(h->Rooms(d).Nickname(), h->Backend(d).PlayerId());
  EXPECT_TRUE(h->Backend(d).IsLoggedIn());
}

TEST_P(Conformance, PayloadsKeepTheirTypeAndEventsTheirOrder) {
  auto [a, b] = TwoInRoom("R1");
  // The integer 3 and the text "3" sit side by side to catch a transport that turns one into the
  // other. The others cover an empty value, the smallest 32-bit integer, written as a subtraction
  // because its literal would overflow, and text outside ASCII.
  const std::vector<RoomValue> payloads = {RoomValue(),
                                           RoomValue(3),
                                           RoomValue("3"),
                                           RoomValue("6;2"),
                                           RoomValue(-2147483647 - 1),
                                           RoomValue("Grüße ✓")};
  for (int round = 0; round < 20; ++round)
    for (const RoomValue& p : payloads)
      ASSERT_TRUE(h->Rooms(a).RaiseEvent(static_cast<uint8_t>(50 + round % 3), p, {}));
  const size_t expected = 20 * payloads.size();
  ASSERT_TRUE(h->RunUntil([&] { return h->Heard(b).events.size() == expected; }))
      << h->Heard(b).events.size();
  // The position alone gives the expected code and payload. With six payloads a round, event 7 is
  // in round 1 and second in its list: code 51, payload 3. A lost, doubled or swapped event shifts
  // what follows and shows up here.
  for (size_t i = 0; i < expected; ++i) {
    const auto& e = h->Heard(b).events[i];
    EXPECT_EQ(e.code, 50 + (i / payloads.size()) % 3) << i;
    EXPECT_EQ(e.payload, payloads[i % payloads.size()]) << i;
    EXPECT_EQ(e.sender, h->Rooms(a).LocalActorNumber());
  }
  // Proves that the payload comparison above tells types apart; if these two were equal, a changed
  // type would pass unnoticed.
  EXPECT_NE(RoomValue(3), RoomValue("3"));
  // An event that must not arrive cannot be waited for, so the case gives a wrong echo time to
  // show up before it checks for none.
  h->Settle(50);
  EXPECT_TRUE(h->Heard(a).events.empty());  // the sender does not hear its own events
}

TEST_P(Conformance, CachedEventsReplayToALateJoinerInOrder) {
  auto [a, b] = TwoInRoom("R2");
  h->Rooms(a).RaiseEvent(50, RoomValue("6;0"), {true});
  // Raised without caching: it reaches the player already present but must be missing from the
  // replay, which leaves the late joiner with 50 and 172 only.
  h->Rooms(a).RaiseEvent(176, RoomValue("1;x"), {false});
  // Order holds per sender only, so the second sender waits for the first.
  ASSERT_TRUE(h->RunUntil([&] { return h->Heard(b).events.size() == 2; }));
  h->Rooms(b).RaiseEvent(172, RoomValue(0), {true});
  ASSERT_TRUE(h->RunUntil([&] { return h->Heard(a).events.size() == 1; }));
  const size_t c = LoggedIn("dev-c");
  ASSERT_TRUE(h->Rooms(c).JoinRoom("R2"));
  ASSERT_TRUE(h->RunUntil([&] { return h->Heard(c).events.size() == 2; }));
  EXPECT_EQ(h->Heard(c).events[0].code, 50);
  EXPECT_EQ(h->Heard(c).events[0].payload, RoomValue("6;0"));
  EXPECT_EQ(h->Heard(c).events[1].code, 172);
  EXPECT_EQ(h->Heard(c).events[1].payload, RoomValue(0));
  EXPECT_TRUE(Heard(a, "entered:" + h->Backend(c).PlayerId()));
  EXPECT_EQ(h->Rooms(c).CurrentRoom()->PlayerCount(), 3);
}

TEST_P(Conformance, RandomJoinMatchesTypedPropertiesAndLists) {
  const size_t a = LoggedIn("dev-a");
  const size_t b = LoggedIn("dev-b");
  platform::RoomOptions options;
  options.max_players = 2;
  options.custom_properties = {{"m", RoomValue("Classic_OnlineRandom_100")},
                               {"pc", RoomValue(100)}};
  // Names the properties that the lobby's room list shows, which is where the other device reads
  // "pc" before it has joined.
  options.lobby_property_keys = {"m", "pc"};
  ASSERT_TRUE(h->Rooms(a).CreateRoom("", options));
  ASSERT_TRUE(h->RunUntil([&] { return h->Rooms(a).InRoom(); }));
  EXPECT_EQ(h->Rooms(a).CurrentRoom()->name.size(), 16u);  // chosen by the service
  // The list may first arrive empty, from before the room existed, so the wait is for an entry and
  // not for a "room-list" line.
  ASSERT_TRUE(h->RunUntil([&] { return !h->Heard(b).room_list.empty(); }));
  EXPECT_EQ(h->Heard(b).room_list[0].properties.at("pc"), RoomValue(100));

  // An integer property never matches its text spelling.
  ASSERT_TRUE(h->Rooms(b).JoinRandomRoom({{"pc", RoomValue("100")}}));
  EXPECT_TRUE(Heard(b, "random-failed:NoMatchFound"));
  // The failed attempt left the device able to ask again, and this time both the text property and
  // the room size of 2 fit.
  ASSERT_TRUE(h->Rooms(b).JoinRandomRoom({{"m", RoomValue("Classic_OnlineRandom_100")}}, 2));
  ASSERT_TRUE(h->RunUntil([&] { return h->Rooms(b).InRoom(); }));
  EXPECT_TRUE(Heard(a, "entered:" + h->Backend(b).PlayerId()));
  EXPECT_TRUE(h->Heard(b).Heard("left-lobby"));
}

TEST_P(Conformance, RefusalsArriveAsTheirCallbacks) {
  auto [a, b] = TwoInRoom("R3");
  const size_t c = LoggedIn("dev-c");
  // True means only that the request went out; the refusal itself comes later through the
  // listener. Raising an event outside a room, below, is the exception and is turned down on the
  // spot.
  ASSERT_TRUE(h->Rooms(c).JoinRoom("NOPE"));
  EXPECT_TRUE(Heard(c, "join-failed:RoomNotFound"));
  platform::RoomOptions options;
  ASSERT_TRUE(h->Rooms(c).CreateRoom("R3", options));
  EXPECT_TRUE(Heard(c, "create-failed:NameTaken"));
  EXPECT_FALSE(h->Rooms(c).RaiseEvent(50, RoomValue(1), {}));  // not in a room: nothing sent
  // The second player asks to become master himself, which only the present master may grant.
  ASSERT_TRUE(h->Rooms(b).SetMasterClient(h->Rooms(b).LocalActorNumber()));
  EXPECT_TRUE(Heard(b, "operation-failed:NotMasterClient"));
  ASSERT_TRUE(h->Rooms(a).RaiseEvent(50, RoomValue(std::string(5000, 'x')), {}));
  EXPECT_TRUE(Heard(a, "operation-failed:PayloadTooLarge"));
}

TEST_P(Conformance, LeavingAndMasterHandOver) {
  auto [a, b] = TwoInRoom("R4");
  ASSERT_TRUE(h->Rooms(a).SetRoomProperties({{"bt", RoomValue("1,2;0.25")}}));
  // Waits on the other player's copy of the room, since the setter's own view would not show that
  // the change travelled.
  ASSERT_TRUE(h->RunUntil([&] { return h->Rooms(b).CurrentRoom()->properties.count("bt") > 0; }));
  ASSERT_TRUE(h->Rooms(a).LeaveRoom());
  ASSERT_TRUE(Heard(a, "left-room"));
  EXPECT_TRUE(Heard(b, "left:" + h->Backend(a).PlayerId()));
  EXPECT_TRUE(Heard(b, "master:" + h->Backend(b).PlayerId()));
  EXPECT_TRUE(h->Rooms(b).IsMasterClient());
  // Leaving the room does not end the connection: the client must become ready for another room
  // without a new Connect.
  EXPECT_TRUE(h->RunUntil([&] { return h->Rooms(a).IsConnectedAndReady(); }));
  EXPECT_FALSE(h->Rooms(a).InRoom());
}

TEST_P(Conformance, ALostConnectionKeepsThePlaceForItsTimeToLiveAndRejoinsWithTheCache) {
  // Waits end as soon as they are met; the long limit only matters on a
  // busy machine, where the server's timers run late.
  constexpr int64_t kPatience = 30000;
  const size_t a = LoggedIn("dev-a");
  const size_t b = LoggedIn("dev-b");
  platform::RoomOptions options;
  options.max_players = 4;
  // Five seconds is long enough to reconnect within in the first half, yet short enough for the
  // second half to wait out.
  options.player_ttl_ms = 5000;
  ASSERT_TRUE(h->Rooms(a).CreateRoom("R9", options));
  ASSERT_TRUE(h->RunUntil([&] { return h->Rooms(a).InRoom(); }));
  ASSERT_TRUE(h->Rooms(b).JoinRoom("R9"));
  ASSERT_TRUE(Heard(b, "cache-replayed"));  // an empty cache: at once
  ASSERT_TRUE(h->Rooms(b).RaiseEvent(50, RoomValue("6;1"), {true}));
  // The cache must hold 50 before 172 for the replay check below, so the second sender starts only
  // when the first event has arrived.
  ASSERT_TRUE(h->RunUntil([&] { return h->Heard(a).events.size() == 1; }));
  ASSERT_TRUE(h->Rooms(a).RaiseEvent(172, RoomValue(1), {true}));
  ASSERT_TRUE(h->RunUntil([&] { return h->Heard(b).events.size() == 1; }));
  // A match's room is closed: only a kept place lets him in again.
  ASSERT_TRUE(h->Rooms(a).SetRoomOpen(false));
  h->Settle(100);
  const std::string idb = h->Backend(b).PlayerId();
  auto count = [&](size_t d, const std::string& line) {
    const auto& lines = h->Heard(d).lines;
    return std::count(lines.begin(), lines.end(), line);
  };
  // Silent past its keep-alive: the service drops him but keeps his place.
  auto loseConnection = [&] {
    // The short keep-alive has to be in force before the app goes into the background. Because
    // this runs twice, it waits for the count to rise, not for the line to exist. The long
    // keep-alive put back at the end stops a later pause from dropping him again.
    h->Rooms(b).SetKeepAliveInBackground(0.1);
    h->SetBackground(b, true);
    const auto before = count(b, "disconnected:KeepAliveTimeout");
    EXPECT_TRUE(
        h->RunUntil([&] { return count(b, "disconnected:KeepAliveTimeout") > before; }, kPatience));
    h->SetBackground(b, false);
    h->Rooms(b).SetKeepAliveInBackground(300);
  };
  loseConnection();
  ASSERT_TRUE(Heard(a, "away:" + idb));
  // He joined last, so he is at the back. The pointer is read before the harness runs again,
  // because a change to the player list could invalidate it.
  const platform::RoomPlayer* away = &h->Rooms(a).CurrentRoom()->players.back();
  EXPECT_TRUE(away->is_inactive && away->connection_lost);
  EXPECT_EQ(h->Rooms(a).CurrentRoom()->PlayerCount(), 2);

  // Within the time to live: the place, and the whole cache with his own
  // event, in the order it was raised, before the live events.
  ASSERT_TRUE(h->Rooms(b).Connect());
  ASSERT_TRUE(h->RunUntil([&] { return h->Rooms(b).IsConnectedAndReady(); }, kPatience));
  // His list still holds the event from before the drop. Once it is cleared, exactly two events
  // must come from the replay: his own and the other player's.
  h->Heard(b).events.clear();
  const auto replayedBefore = count(b, "cache-replayed");
  ASSERT_TRUE(h->Rooms(b).JoinRoom("R9"));
  ASSERT_TRUE(h->RunUntil([&] { return count(b, "cache-replayed") > replayedBefore; }, kPatience));
  ASSERT_EQ(h->Heard(b).events.size(), 2u);
  EXPECT_EQ(h->Heard(b).events[0].payload, RoomValue("6;1"));
  // The replayed event carries his present actor number, so rejoining gave him back the same
  // number along with the place.
  EXPECT_EQ(h->Heard(b).events[0].sender, h->Rooms(b).LocalActorNumber());
  EXPECT_EQ(h->Heard(b).events[1].payload, RoomValue(1));
  // The first join was heard too: wait for the second.
  EXPECT_TRUE(h->RunUntil([&] { return count(a, "entered:" + idb) == 2; }, kPatience));
  EXPECT_FALSE(h->Rooms(a).CurrentRoom()->players.back().is_inactive);

  // Past the time to live the place is gone and the closed room refuses him.
  loseConnection();
  EXPECT_TRUE(h->RunUntil([&] { return h->Heard(a).Heard("left:" + idb); }, kPatience));
  // The count stayed at 2 while he was merely away and falls to 1 only when his place expires.
  EXPECT_EQ(h->Rooms(a).CurrentRoom()->PlayerCount(), 1);
  ASSERT_TRUE(h->Rooms(b).Connect());
  ASSERT_TRUE(h->RunUntil([&] { return h->Rooms(b).IsConnectedAndReady(); }, kPatience));
  ASSERT_TRUE(h->Rooms(b).JoinRoom("R9"));
  // The first player still holds the room, so it exists and the refusal is RoomClosed, not
  // RoomNotFound.
  EXPECT_TRUE(Heard(b, "join-failed:RoomClosed"));
}

// Neither client holds messages back while its app is away: an event
// raised in the background reaches the room at once, in order, so there is
// nothing left for SendOutgoingCommands when the app comes back.
TEST_P(Conformance, EventsRaisedInTheBackgroundLeaveAtOnce) {
  auto [a, b] = TwoInRoom("R10");
  h->SetBackground(a, true);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(h->Rooms(a).RaiseEvent(50, RoomValue(i), {}));
  ASSERT_TRUE(h->RunUntil([&] { return h->Heard(b).events.size() == 3; }));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(h->Heard(b).events[i].payload, RoomValue(i));
  h->SetBackground(a, false);
  // With nothing held back this must send nothing; a client that sent its events again would push
  // the count past 3.
  h->Rooms(a).SendOutgoingCommands();
  h->Settle(100);
  EXPECT_EQ(h->Heard(b).events.size(), 3u);
}

TEST_P(Conformance, DisconnectAndConnectAgain) {
  const size_t d = LoggedIn("dev-1");
  h->Rooms(d).Disconnect();
  // The state changes at once, while the callback needs the harness to run.
  EXPECT_FALSE(h->Rooms(d).IsConnected());
  ASSERT_TRUE(Heard(d, "disconnected:ClientRequest"));
  ASSERT_TRUE(h->Rooms(d).Connect());
  EXPECT_FALSE(h->Rooms(d).Connect());  // under way: refused
  EXPECT_TRUE(h->RunUntil([&] { return h->Rooms(d).IsConnectedAndReady(); }));
}

TEST_P(Conformance, ABadTokenIsRefusedAtConnection) {
  const size_t d = h->AddDevice();
  h->Rooms(d).SetAuthValues({"ABC", {{"username", "ABC"}, {"Token", "forged.token"}}});
  // The attempt starts normally even with a forged token; the refusal comes as a disconnection.
  ASSERT_TRUE(h->Rooms(d).Connect());
  EXPECT_TRUE(Heard(d, "disconnected:AuthenticationFailed"));
  EXPECT_FALSE(h->Rooms(d).IsConnected());
}

TEST_P(Conformance, BackendDataPermissionsAndSessions) {
  const size_t a = LoggedIn("dev-a");
  const size_t b = LoggedIn("dev-b");
  std::vector<std::string> seen;
  // Builds a success callback that records a fixed word. The generic parameter lets one helper
  // serve calls whose results differ in type.
  auto note = [&seen](std::string s) { return [&seen, s](const auto&) { seen.push_back(s); }; };
  auto error = [&seen](const platform::BackendError& e) {
    seen.push_back(std::string("error:") + ToString(e.code));
  };
  h->Backend(a).UpdateUserData({"", {{"Coins", "500"}}, platform::UserDataPermission::Public},
                               note("public-written"), error);
  h->Backend(a).UpdateUserData({"", {{"Secret", "x"}}, platform::UserDataPermission::Private},
                               note("private-written"), error);
  ASSERT_TRUE(h->RunUntil([&] { return seen.size() == 2; }));
  platform::UserData theirs;
  h->Backend(b).GetUserData(
      {h->Backend(a).PlayerId(), {}},
      [&](const platform::UserData& d) {
        theirs = d;
        seen.push_back("read");
      },
      error);
  h->Backend(b).UpdateUserData({h->Backend(a).PlayerId(), {{"Coins", "0"}}}, note("forged"), error);
  ASSERT_TRUE(h->RunUntil([&] { return seen.size() == 4; }));
  EXPECT_EQ(theirs.count("Secret"), 0u);
  ASSERT_EQ(theirs.count("Coins"), 1u);
  EXPECT_EQ(theirs.at("Coins").value, "500");
  // The read and the refused write may finish in either order, so the error is searched for and
  // not expected at a fixed index.
  EXPECT_NE(std::find(seen.begin(), seen.end(), "error:NotAuthorized"), seen.end());

  // This device never logs in. Four entries are already recorded, so its two errors land at 4 and
  // 5, and a call that went through would leave "unexpected" there.
  const size_t fresh = h->AddDevice();
  h->Backend(fresh).GetUserData({}, note("unexpected"), error);
  h->Backend(fresh).UpdateDisplayName("x", note("unexpected"), error);
  ASSERT_TRUE(h->RunUntil([&] { return seen.size() == 6; }));
  EXPECT_EQ(seen[4], "error:NotLoggedIn");
  EXPECT_EQ(seen[5], "error:NotLoggedIn");
}

// The parameter doubles as the test's name suffix, so a new value must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Transports, Conformance, ::testing::Values("inproc", "network"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace zelmora::net_testing
