// Connections, lobby, matchmaking, master client and time to live of the room
// service logic.

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <vector>

#include "room_fixture.h"

namespace zelmora::services::testing {
namespace {

using room_notice::Connected;
using room_notice::Disconnected;
using room_notice::Joined;
using room_notice::MasterSwitched;
using room_notice::PlayerEntered;
using room_notice::PlayerLeft;
using room_notice::RequestFailed;
using room_notice::RoomList;

// Builds room options from just the values a test cares about; the fields it doesn't set keep the
// defaults of RoomOptions. The default ttl_ms of 0 matters: a player who leaves as inactive is
// then removed at once, so tests about kept places must pass a time themselves.
RoomOptions Options(int max_players, RoomProperties props = {}, std::vector<std::string> lobby = {},
                    int ttl_ms = 0) {
  RoomOptions o;
  o.max_players = max_players;
  o.custom_properties = std::move(props);
  o.lobby_property_keys = std::move(lobby);
  o.player_ttl_ms = ttl_ms;
  return o;
}

// Each row spoils one part of the login and must end the same way: one Disconnected notice with a
// cause and a message, and a closed connection.
TEST_F(RoomsTest, AuthenticationRefusesBadTokensAndClosesTheConnection) {
  // Signs with its own key, so the forged row carries the right claims for U1 and only its
  // signature is wrong.
  TokenIssuer stranger("some-other-signing-key-0123456789");
  struct Case {
    const char* what;
    std::string user_id;
    std::map<std::string, std::string> params;
  };
  // The last row uses "U 1" as user id, username and token subject alike. Nothing mismatches
  // there, which leaves the space in the name as the one reason to refuse it.
  const Case cases[] = {
      {"expired token", "U1", {{"username", "U1"}, {"Token", TokenFor("U1", -1)}}},
      {"token of another user", "U1", {{"username", "U1"}, {"Token", TokenFor("U2")}}},
      {"forged token",
       "U1",
       {{"username", "U1"}, {"Token", stranger.Issue({"room", "U1", kAppId, now + 9999})}}},
      {"token for another app",
       "U1",
       {{"username", "U1"}, {"Token", tokens.Issue({"room", "U1", "other-app", now + 9999})}}},
      {"session ticket instead",
       "U1",
       {{"username", "U1"}, {"Token", tokens.Issue({"session", "U1", kAppId, now + 9999})}}},
      {"user id differs", "U2", {{"username", "U1"}, {"Token", TokenFor("U1")}}},
      {"no token", "U1", {{"username", "U1"}}},
      {"bad username", "U 1", {{"username", "U 1"}, {"Token", TokenFor("U 1")}}},
  };
  for (const Case& c : cases) {
    // A refused login closes its connection, so each row needs a fresh one.
    const ConnectionId id = logic->Open(now);
    Do(id, room_request::Authenticate{c.user_id, c.params});
    const auto gone = sink.Of<Disconnected>(id);
    // Stops here when the notice is missing, since the lines below index gone[0]. The notice can
    // be read from the sink although the connection is already closed.
    ASSERT_EQ(gone.size(), 1u) << c.what;
    EXPECT_EQ(gone[0].cause, DisconnectCause::AuthenticationFailed) << c.what;
    EXPECT_FALSE(gone[0].message.empty()) << c.what;
    EXPECT_FALSE(logic->IsOpen(id)) << c.what;
  }
}

// Before login a Create is answered with NotConnected and leaves no room behind, while a Ping is
// still answered and gives back the client's own time, here 7.
TEST_F(RoomsTest, RequestsBeforeAuthenticationAreRefused) {
  const ConnectionId c = logic->Open(now);
  Do(c, room_request::Create{"R", Options(2), "nick"});
  EXPECT_EQ(LastErrorCode(c), RoomErrorCode::NotConnected);
  EXPECT_EQ(logic->RoomCount(), 0u);
  Do(c, room_request::Ping{7});
  ASSERT_EQ(sink.Count<room_notice::Pong>(c), 1u);
  EXPECT_EQ(sink.Of<room_notice::Pong>(c)[0].client_time_ms, 7);
}

// A client that retries a join until its room exists says the same thing
// every time: each connection's refusal is logged once per request kind and
// error, and answered every time.
TEST_F(RoomsTest, ARefusedRequestIsLoggedOncePerConnectionKindAndError) {
  std::vector<std::string> lines;
  // Takes the place of the fixture's logic to capture log lines. It comes before the first Connect
  // because connections belong to the logic that opened them.
  logic = std::make_unique<RoomServiceLogic>(
      config, tokens, sink,
      [&lines](LogSeverity, std::string_view text) { lines.emplace_back(text); });
  // Counts the log lines for one request kind and one user. The quotes around the user belong to
  // the search, so "a" can't match a longer name that begins with a.
  auto refusals = [&](const std::string& user, const std::string& what) {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.find("refused " + what + " from \"" + user + "\"") != std::string::npos;
    });
  };
  const ConnectionId a = Connect("a");
  const ConnectionId b = Connect("b");
  // Five equal refusals give five notices but one log line. The same refusal for b gets a line of
  // its own, because the record is kept per connection.
  for (int i = 0; i < 5; ++i) Do(a, room_request::Join{"nowhere", "a"});
  Do(b, room_request::Join{"nowhere", "b"});
  EXPECT_EQ(sink.Count<RequestFailed>(a), 5u);
  EXPECT_EQ(refusals("a", "Join"), 1);
  EXPECT_EQ(refusals("b", "Join"), 1);
  // Another error of the same kind, and another kind, are logged too.
  Do(a, room_request::Join{"no name", "a"});
  Do(a, room_request::Join{"no name", "a"});
  Do(a, room_request::Leave{});
  // One line for the missing room and one for the name with a space; the repeat of the latter adds
  // none.
  EXPECT_EQ(refusals("a", "Join"), 2);
  EXPECT_EQ(refusals("a", "Leave"), 1);
  // 5 joins to a missing room + 2 with a bad name + 1 Leave outside a room = 8 answers.
  EXPECT_EQ(sink.Count<RequestFailed>(a), 8u);
}

// Follows one room through the eyes of a lobby member who never enters it. Each step compares the
// newest list the watcher was sent.
TEST_F(RoomsTest, LobbyListFollowsRoomsAsTheyFillCloseAndEmpty) {
  const ConnectionId watcher = Connect("W");
  Do(watcher, room_request::JoinLobby{});
  EXPECT_EQ(sink.Count<room_notice::JoinedLobby>(watcher), 1u);
  EXPECT_TRUE(ListedNames(watcher).empty());

  const ConnectionId a = Connect("A"), b = Connect("B");
  Create(a, "ROOM1", Options(2, {{"m", "Classic500"}, {"bt", "1,2;0.25"}}, {"m"}));
  auto latest = sink.Of<RoomList>(watcher).back().rooms;
  ASSERT_EQ(latest.size(), 1u);
  EXPECT_EQ(latest[0].player_count, 1);
  EXPECT_EQ(latest[0].max_players, 2);
  // Only the lobby-visible key travels to the lobby.
  EXPECT_EQ(latest[0].properties, (RoomProperties{{"m", "Classic500"}}));

  Join(b, "ROOM1");
  EXPECT_EQ(sink.Of<RoomList>(watcher).back().rooms.at(0).player_count, 2);

  // The first flag is open and the second visible; std::nullopt leaves a flag as it was. A room
  // must have both set to be listed.
  Do(a, room_request::SetFlags{false, std::nullopt});  // closed rooms leave the list
  EXPECT_TRUE(ListedNames(watcher).empty());
  Do(a, room_request::SetFlags{true, false});  // and so do hidden ones
  EXPECT_TRUE(ListedNames(watcher).empty());
  Do(a, room_request::SetFlags{true, true});
  EXPECT_EQ(ListedNames(watcher), std::vector<std::string>{"ROOM1"});

  // The room has no time to live, so it goes away with its last player and the list empties with
  // it.
  Do(a, room_request::Leave{});
  Do(b, room_request::Leave{});
  EXPECT_EQ(logic->RoomCount(), 0u);
  EXPECT_TRUE(ListedNames(watcher).empty());
  // A changed property outside the lobby keys sends no new list.
  sink.Clear();
  // Creating ROOM2 sends the one list counted below. Changing "bt" adds none; changing "m" does,
  // even though the room was created without a value for that key.
  Create(a, "ROOM2", Options(2, {}, {"m"}));
  Do(a, room_request::SetProperties{{{"bt", "x"}}});
  EXPECT_EQ(sink.Count<RoomList>(watcher), 1u);
  Do(a, room_request::SetProperties{{{"m", "x"}}});
  EXPECT_EQ(sink.Count<RoomList>(watcher), 2u);
}

// A member that takes changes hears only what changed, within its rate; past
// it, what it missed comes later in one change (or the whole list when it
// missed too much), and a room never listed is never named.
TEST_F(RoomsTest, LobbyChangesTravelAloneWithinEachMembersRate) {
  // Small numbers keep the allowance easy to follow: two notices at once, one more per second, and
  // at most one room waiting to be told.
  config.limits.lobby_update_burst = 2;
  config.limits.lobby_updates_per_second = 1;
  config.limits.max_lobby_pending = 1;
  // The limits are set before Rebuild and the connections made after it; keep that order when
  // adding a limit.
  Rebuild();
  const ConnectionId watcher = Connect("W"), a = Connect("A"), b = Connect("B");
  // Passing true asks for single changes, yet the first answer is still a whole list, and it uses
  // up one of the two notices.
  Do(watcher, room_request::JoinLobby{true});
  ASSERT_EQ(sink.Count<RoomList>(watcher), 1u);
  Create(a, "ROOM1");
  auto changes = sink.Of<room_notice::RoomListChanged>(watcher);
  ASSERT_EQ(changes.size(), 1u);
  ASSERT_EQ(changes[0].updated.size(), 1u);
  EXPECT_EQ(changes[0].updated[0].name, "ROOM1");
  EXPECT_TRUE(changes[0].removed.empty());
  // The budget (2: the first list and that change) is spent: the next
  // changes wait, and arrive together as the room's last state.
  Do(a, room_request::SetFlags{std::nullopt, false});
  // Hidden, shown and hidden again: three changes to one room take up one waiting entry, so the
  // pending limit of 1 isn't passed.
  Do(a, room_request::SetFlags{std::nullopt, true});
  Do(a, room_request::SetFlags{std::nullopt, false});
  EXPECT_EQ(sink.Count<room_notice::RoomListChanged>(watcher), 1u);
  // 1000 ms at one notice per second earns exactly the one that is needed to send what waits.
  now += 1000;
  logic->Tick(now);
  changes = sink.Of<room_notice::RoomListChanged>(watcher);
  ASSERT_EQ(changes.size(), 2u);
  // Only the last state counts. The room was shown for a moment in between, but it ends hidden, so
  // it is named as removed and not as updated.
  EXPECT_TRUE(changes.back().updated.empty());
  EXPECT_EQ(changes.back().removed, std::vector<std::string>{"ROOM1"});
  // A private room is never named, not even as removed.
  Create(b, "00417285", Options(2, {{"pc", 500}}, {"pc"}));
  // Five seconds refill the allowance, so the silence that follows can't be put down to the rate.
  now += 5000;
  logic->Tick(now);
  EXPECT_EQ(sink.Count<room_notice::RoomListChanged>(watcher), 2u);
  // Missing more rooms than it may gather, the member gets the whole list.
  sink.Clear();
  const ConnectionId c = Connect("C"), d = Connect("D"), e = Connect("E");
  // ROOM1 is hidden by now, so its end sends nothing. The first two of the four new rooms use the
  // burst of 2; the other two have to wait, which is one more than the limit of 1, and the next
  // notice is therefore a whole list.
  Do(a, room_request::Leave{});
  for (ConnectionId maker : {c, d, e, a}) Create(maker, fmt::format("MORE{}", maker));
  EXPECT_EQ(sink.Count<room_notice::RoomListChanged>(watcher), 2u);
  now += 3000;
  logic->Tick(now);
  ASSERT_EQ(sink.Count<RoomList>(watcher), 1u);
  // The four MORE rooms. The private room of B still exists but isn't among them.
  EXPECT_EQ(ListedNames(watcher).size(), 4u);
}

// A client of before (no changes asked) still gets the whole list.
TEST_F(RoomsTest, LobbyMembersWithoutChangesGetTheWholeList) {
  // Joins without asking for changes, so the new room arrives as a whole RoomList and no
  // RoomListChanged is sent.
  const ConnectionId watcher = Connect("W"), a = Connect("A");
  Do(watcher, room_request::JoinLobby{});
  Create(a, "ROOM1");
  EXPECT_EQ(sink.Count<room_notice::RoomListChanged>(watcher), 0u);
  EXPECT_EQ(ListedNames(watcher), std::vector<std::string>{"ROOM1"});
}

// Being private outweighs the flags: the room stays out of the list and of random matches even
// when open and visible, and can be entered by name.
TEST_F(RoomsTest, APrivateRoomIsNeverListedNorJoinedAtRandomOnlyByItsCode) {
  const ConnectionId watcher = Connect("W"), a = Connect("A"), b = Connect("B");
  Do(watcher, room_request::JoinLobby{});
  Create(a, "00417285", Options(2, {{"pc", 500}, {"gameMode", "Classic"}}, {"pc", "gameMode"}));
  EXPECT_EQ(logic->FindRoom("00417285")->kind(), RoomKind::Private);
  Do(a, room_request::SetFlags{true, true});  // visible and open, and still not listed
  EXPECT_TRUE(ListedNames(watcher).empty());
  // Asks the logic itself as well, not only what the watcher happened to be sent.
  EXPECT_TRUE(logic->LobbyList().empty());
  // The search fits the room's "pc" of 500 and sets no maximum, so only the kind of the room can
  // explain NoMatchFound.
  Do(b, room_request::JoinRandom{{{"pc", 500}}, 0, "b"});
  EXPECT_EQ(LastErrorCode(b), RoomErrorCode::NoMatchFound);
  Join(b, "00417285");
  EXPECT_EQ(sink.Count<Joined>(b), 1u) << LastError(b);
}

// A connection is in the lobby or in a room, not in both: Create takes it out of the lobby, and
// JoinLobby from inside a room is refused.
TEST_F(RoomsTest, EnteringARoomLeavesTheLobbyAndLeavingReturnsToTheMaster) {
  const ConnectionId a = Connect("A");
  Do(a, room_request::JoinLobby{});
  Create(a, "R");
  EXPECT_EQ(sink.Count<room_notice::LeftLobby>(a), 1u);
  EXPECT_EQ(sink.Count<room_notice::Created>(a), 1u);
  Do(a, room_request::JoinLobby{});
  EXPECT_EQ(LastErrorCode(a), RoomErrorCode::AlreadyInRoom);
  Do(a, room_request::Leave{});
  EXPECT_EQ(sink.Count<room_notice::LeftRoom>(a), 1u);
  // One from the login and a second on leaving, which tells the client that it can make lobby and
  // room requests again.
  EXPECT_EQ(sink.Count<Connected>(a), 2u);
}

TEST_F(RoomsTest, CreateRefusesTakenNamesAndBadOptionsAndChoosesUniqueNames) {
  const ConnectionId a = Connect("A"), b = Connect("B");
  Create(a, "01234567");
  Do(b, room_request::Create{"01234567", Options(2), "b"});
  EXPECT_EQ(LastErrorCode(b), RoomErrorCode::NameTaken);

  struct Case {
    const char* what;
    std::string name;
    RoomOptions options;
    RoomErrorCode code;
  };
  // The rows about options leave the name empty, which is allowed and lets the service choose one,
  // so the name can't be what is refused. The last row holds bytes that can't occur in UTF-8.
  const Case cases[] = {
      {"space in name", "my room", Options(2), RoomErrorCode::InvalidName},
      {"no players", "", Options(0), RoomErrorCode::InvalidRequest},
      {"too many players", "", Options(17), RoomErrorCode::InvalidRequest},
      {"negative ttl", "", Options(2, {}, {}, -1), RoomErrorCode::InvalidRequest},
      {"bad key", "", Options(2, {{"a b", 1}}), RoomErrorCode::InvalidProperty},
      {"bad lobby key", "", Options(2, {}, {"x y"}), RoomErrorCode::InvalidProperty},
      {"huge value", "", Options(2, {{"bt", std::string(5000, '1')}}),
       RoomErrorCode::InvalidProperty},
      {"invalid utf-8", "", Options(2, {{"m", "\xff\xfe"}}), RoomErrorCode::InvalidProperty},
  };
  for (const Case& c : cases) {
    Do(b, room_request::Create{c.name, c.options, "b"});
    EXPECT_EQ(LastErrorCode(b), c.code) << c.what;
  }
  // Just the room of A: none of the refused requests left anything behind.
  EXPECT_EQ(logic->RoomCount(), 1u);

  // Unnamed rooms get distinct names from the service.
  Do(b, room_request::Create{"", Options(2), "b"});
  // A second connection is needed, as B now sits in the room made above.
  const ConnectionId c = Connect("C");
  Do(c, room_request::Create{"", Options(2), "c"});
  const std::string first = sink.Of<Joined>(b).at(0).room.name;
  const std::string second = sink.Of<Joined>(c).at(0).room.name;
  EXPECT_FALSE(first.empty());
  EXPECT_NE(first, second);
}

// Each way a join can fail has its own code, so a client can tell a wrong name from a full or
// closed room.
TEST_F(RoomsTest, JoinByNameFailsForMissingFullOrClosedRooms) {
  const ConnectionId a = Connect("A"), b = Connect("B"), c = Connect("C");
  Join(b, "NOPE");
  EXPECT_EQ(LastErrorCode(b), RoomErrorCode::RoomNotFound);
  Join(b, "\xff\xfe");  // never echoed back in an error text
  EXPECT_EQ(LastErrorCode(b), RoomErrorCode::InvalidName);

  // A and B take the two places, so C is the third and is refused.
  Create(a, "FULL", Options(2));
  Join(b, "FULL");
  EXPECT_EQ(sink.Count<Joined>(b), 1u);
  Join(c, "FULL");
  EXPECT_EQ(LastErrorCode(c), RoomErrorCode::RoomFull);

  // A new owner, because A already sits in FULL. With four places and one player, being closed is
  // the only reason SHUT can refuse C.
  const ConnectionId d = Connect("D");
  Create(d, "SHUT", Options(4));
  Do(d, room_request::SetFlags{false, std::nullopt});
  Join(c, "SHUT");
  EXPECT_EQ(LastErrorCode(c), RoomErrorCode::RoomClosed);
  // The refused join took no place.
  EXPECT_EQ(logic->FindRoom("SHUT")->PlayerCount(), 1);

  // The same user cannot sit in one room twice through two connections.
  const ConnectionId a2 = Connect("A");
  // FULL has no place left either, yet the answer is AlreadyInRoom: a user who is already inside
  // is told so rather than that the room is full.
  Join(a2, "FULL");
  EXPECT_EQ(LastErrorCode(a2), RoomErrorCode::AlreadyInRoom);
}

TEST_F(RoomsTest, JoinRandomFiltersOnExpectedPropertiesAndRoomState) {
  const ConnectionId owner1 = Connect("O1"), owner2 = Connect("O2"), owner3 = Connect("O3");
  // Created first and with matching properties, so it would win as the oldest match if hidden
  // rooms weren't skipped.
  Create(owner1, "HIDDEN", Options(2, {{"m", "Mini500"}}));
  Do(owner1, room_request::SetFlags{std::nullopt, false});
  Create(owner2, "TWO", Options(2, {{"m", "Mini500"}, {"pc", 500}}));
  Create(owner3, "FOUR", Options(4, {{"m", "Mini500"}, {"pc", 500}}));

  struct Case {
    const char* what;
    RoomProperties expected;
    int expected_max;
    std::optional<std::string> room;
  };
  // A maximum of 0 accepts rooms of any size. Other values must equal the room's maximum: 4 finds
  // FOUR, while 3 finds nothing although FOUR has more places than that.
  const Case cases[] = {
      {"oldest listed match", {{"m", "Mini500"}}, 0, "TWO"},
      {"maximum filter", {{"m", "Mini500"}}, 4, "FOUR"},
      {"integer equals integer", {{"pc", 500}}, 0, "TWO"},
      {"text never equals integer", {{"pc", "500"}}, 0, std::nullopt},
      {"every key must match", {{"m", "Mini500"}, {"pc", 100}}, 0, std::nullopt},
      {"missing key", {{"gameMode", "Classic"}}, 0, std::nullopt},
      {"no such maximum", {{"m", "Mini500"}}, 3, std::nullopt},
  };
  int n = 0;
  for (const Case& c : cases) {
    // A new user for each row, so no row meets a player left over from another.
    const ConnectionId seeker = Connect("S" + std::to_string(n++));
    Do(seeker, room_request::JoinRandom{c.expected, c.expected_max, "s"});
    const auto joined = sink.Of<Joined>(seeker);
    if (c.room) {
      ASSERT_EQ(joined.size(), 1u) << c.what << ": " << LastError(seeker);
      EXPECT_EQ(joined[0].room.name, *c.room) << c.what;
      // Frees the place again. TWO holds its owner and one guest, so a seeker who stayed would
      // fill it and the integer row would find FOUR instead.
      Do(seeker, room_request::Leave{});
    } else {
      EXPECT_TRUE(joined.empty()) << c.what;
      EXPECT_EQ(LastErrorCode(seeker), RoomErrorCode::NoMatchFound) << c.what;
    }
  }
  // A full room is skipped for the next match.
  const ConnectionId x = Connect("X"), y = Connect("Y");
  Do(x, room_request::JoinRandom{{{"m", "Mini500"}}, 0, "x"});
  Do(y, room_request::JoinRandom{{{"m", "Mini500"}}, 0, "y"});
  // X takes the last place in TWO, so the same search by Y moves on to the next oldest room.
  EXPECT_EQ(sink.Of<Joined>(x).at(0).room.name, "TWO");
  EXPECT_EQ(sink.Of<Joined>(y).at(0).room.name, "FOUR");
}

// Actors are numbered in join order: A is 1, B is 2 and C is 3. The steps move the role from 1 to
// 3 by handover, then to 1 and to 2 as masters leave.
TEST_F(RoomsTest, MasterIsTheFirstPlayerAndMovesOnLeaveAndHandover) {
  const ConnectionId a = Connect("A"), b = Connect("B"), c = Connect("C");
  Create(a, "R", Options(4));
  Join(b, "R");
  Join(c, "R");
  // B stays until the end, so the room behind this reference lasts through the test.
  const Room& room = *logic->FindRoom("R");
  EXPECT_EQ(room.master_actor(), 1);
  EXPECT_EQ(sink.Of<Joined>(c).at(0).room.master_actor, 1);
  // A was inside before B and C came, and so hears of both.
  EXPECT_EQ(sink.Of<PlayerEntered>(a).size(), 2u);

  // Only the master hands over, and only to an active player.
  Do(b, room_request::SetMaster{2});
  EXPECT_EQ(LastErrorCode(b), RoomErrorCode::NotMasterClient);
  Do(a, room_request::SetMaster{9});
  EXPECT_EQ(LastErrorCode(a), RoomErrorCode::InvalidTarget);
  Do(a, room_request::SetMaster{3});
  EXPECT_EQ(room.master_actor(), 3);
  // All three are told, the old and the new master included.
  for (ConnectionId id : {a, b, c}) EXPECT_EQ(sink.Of<MasterSwitched>(id).back().actor_number, 3);

  // When the master leaves, the earliest active player in join order takes over.
  Do(c, room_request::Leave{});
  EXPECT_EQ(room.master_actor(), 1);
  EXPECT_EQ(sink.Of<MasterSwitched>(b).back().actor_number, 1);
  EXPECT_EQ(sink.Of<PlayerLeft>(b).back().player.actor_number, 3);
  Do(a, room_request::Leave{true});  // inactive, but no time to live: removed
  EXPECT_EQ(room.master_actor(), 2);
  EXPECT_EQ(room.PlayerCount(), 1);
}

// A player who leaves as inactive still counts as a player and is reported twice: first as
// inactive, then as gone once the 15 seconds are over.
TEST_F(RoomsTest, InactivePlayersKeepTheirPlaceForTheTimeToLive) {
  const ConnectionId a = Connect("A"), b = Connect("B");
  Create(a, "R", Options(2, {}, {}, 15'000));
  Join(b, "R");
  Do(b, room_request::Leave{true});
  const Room& room = *logic->FindRoom("R");
  ASSERT_EQ(room.PlayerCount(), 2);
  EXPECT_TRUE(sink.Of<PlayerLeft>(a).back().player.is_inactive);
  // The kept place still fills the room.
  const ConnectionId c = Connect("C");
  Join(c, "R");
  EXPECT_EQ(LastErrorCode(c), RoomErrorCode::RoomFull);

  // The bound is exact: at 14,999 ms the place is still kept, and at 15,000 ms the tick gives it
  // up.
  now += 14'999;
  logic->Tick(now);
  EXPECT_EQ(room.PlayerCount(), 2);
  now += 1;
  logic->Tick(now);
  EXPECT_EQ(room.PlayerCount(), 1);
  // The newest notice is the second one for B. It has is_inactive false, which marks the departure
  // as final.
  const auto left = sink.Of<PlayerLeft>(a);
  EXPECT_FALSE(left.back().player.is_inactive);
  EXPECT_EQ(left.back().player.user_id, "B");
}

// A kept place belongs to the user and not to the connection, so B gets it back through a new one.
TEST_F(RoomsTest, AnInactivePlayerReclaimsHisPlaceByJoiningAgain) {
  const ConnectionId a = Connect("A"), b = Connect("B");
  Create(a, "R", Options(2, {}, {}, 15'000));
  Join(b, "R");
  // Closed and hidden, and full as well with A and the kept place of B. Any newcomer would be
  // refused here, so the join below can only pass as a return.
  Do(a, room_request::SetFlags{false, false});
  logic->Close(b, DisconnectCause::ConnectionLost, now);  // a lost connection leaves as inactive
  EXPECT_TRUE(sink.Of<PlayerLeft>(a).back().player.is_inactive);
  const ConnectionId b2 = Connect("B");
  Join(b2, "R");
  const auto joined = sink.Of<Joined>(b2);
  ASSERT_EQ(joined.size(), 1u) << LastError(b2);
  EXPECT_EQ(joined[0].local_actor, 2);  // the same place, though the room is closed and full
  EXPECT_EQ(sink.Of<PlayerEntered>(a).back().player.actor_number, 2);
}

// Ten steps of 100 ms make 1000 ms of silence for Q, more than the interval of 200 and the grace
// of 500 together.
TEST_F(RoomsTest, SilentConnectionsAreDroppedAfterTheirKeepAlive) {
  config.keep_alive_grace_ms = 500;
  Rebuild();
  const ConnectionId quiet = Connect("Q"), chatty = Connect("C");
  Do(quiet, room_request::SetKeepAlive{200});
  Do(chatty, room_request::SetKeepAlive{200});
  Create(quiet, "R", Options(2, {}, {}, 15'000));
  Join(chatty, "R");
  for (int i = 0; i < 10; ++i) {
    now += 100;
    // The ping comes before the tick, so the tick finds C heard from in the same moment.
    Do(chatty, room_request::Ping{now});
    logic->Tick(now);
  }
  EXPECT_FALSE(logic->IsOpen(quiet));
  EXPECT_TRUE(logic->IsOpen(chatty));
  EXPECT_EQ(sink.Of<Disconnected>(quiet).at(0).cause, DisconnectCause::KeepAliveTimeout);
  // Gone, but his place is kept and the master role moved on.
  EXPECT_TRUE(sink.Of<PlayerLeft>(chatty).back().player.is_inactive);
  // C joined second and is actor 2, the only active player left to take the role.
  EXPECT_EQ(logic->FindRoom("R")->master_actor(), 2);

  // A negative interval is refused.
  Do(chatty, room_request::SetKeepAlive{-5});
  EXPECT_EQ(LastErrorCode(chatty), RoomErrorCode::InvalidRequest);
}

TEST_F(RoomsTest, TicksDropAndExpireAtTheFirstDueTickWhateverChangedSinceTheLast) {
  // Ticks skip their walks until something can be due; a keep-alive
  // shortened or a place kept after a tick must count from that tick on.
  config.keep_alive_grace_ms = 0;
  Rebuild();
  const ConnectionId a = Connect("A"), b = Connect("B");
  // B says nothing more after joining, so he needs an interval far longer than the 1301 ms this
  // test lasts.
  Do(b, room_request::SetKeepAlive{60'000});
  Create(a, "R", Options(2, {}, {}, 1'000));
  Join(b, "R");
  // With both at a minute, the tick below has nothing due for a long time. Shortening the interval
  // of A right after it shows that the next check is moved forward.
  Do(a, room_request::SetKeepAlive{60'000});
  logic->Tick(now);
  Do(a, room_request::SetKeepAlive{300});
  // Silence equal to the interval is still allowed: A is open at 300 ms and dropped at 301.
  now += 300;
  logic->Tick(now);
  EXPECT_TRUE(logic->IsOpen(a));
  now += 1;
  logic->Tick(now);
  ASSERT_FALSE(logic->IsOpen(a));
  // The time to live runs from the tick that dropped A, not from his last message: with 1000 ms
  // the place is still there at kept + 999 and gone at kept + 1000.
  const int64_t kept = now;
  now = kept + 999;
  logic->Tick(now);
  EXPECT_EQ(logic->FindRoom("R")->PlayerCount(), 2);
  now = kept + 1'000;
  logic->Tick(now);
  EXPECT_EQ(logic->FindRoom("R")->PlayerCount(), 1);
  EXPECT_FALSE(sink.Of<PlayerLeft>(b).back().player.is_inactive);
  EXPECT_TRUE(logic->IsOpen(b));
}

// The two limits answer with different codes, and a refused Create leaves the number of rooms as
// it was.
TEST_F(RoomsTest, RoomsPerUserAndPerServiceAreLimited) {
  config.limits.max_rooms_per_connection = 2;
  config.limits.max_rooms = 3;
  Rebuild();
  const ConnectionId a = Connect("A");
  for (const char* name : {"R1", "R2"}) {
    Create(a, name, Options(2, {}, {}, 15'000));
    // With a time to live set, this keeps a place in the room. A sits in no room at the third
    // Create, yet the two kept places already reach the limit of 2.
    Do(a, room_request::Leave{true});  // inactive places count too
    sink.Clear();
  }
  Do(a, room_request::Create{"R3", Options(2), "a"});
  EXPECT_EQ(LastErrorCode(a), RoomErrorCode::TooManyRooms);
  EXPECT_EQ(logic->RoomCount(), 2u);

  const ConnectionId b = Connect("B"), c = Connect("C");
  // The third room reaches the service limit. C has no room of her own, so her refusal can only
  // come from the total.
  Create(b, "R3");
  Do(c, room_request::Create{"R4", Options(2), "c"});
  EXPECT_EQ(LastErrorCode(c), RoomErrorCode::ServiceFull);
  EXPECT_EQ(logic->RoomCount(), 3u);
}

}  // namespace
}  // namespace zelmora::services::testing
