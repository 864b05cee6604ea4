// Custom events, the event cache, room properties and the limits on what a
// client may send.

#include "room_fixture.h"

namespace zelmora::services::testing {
namespace {

using room_notice::Event;
using room_notice::PropertiesChanged;

// Puts three players in room R before each test. The order fixes the roles the tests count on: a
// creates the room and is actor 1 and master, b joins as actor 2 and c as actor 3. One of the four
// seats stays free for a later joiner.
class RoomEventsTest : public RoomsTest {
 protected:
  void SetUp() override {
    a = Connect("A");
    b = Connect("B");
    c = Connect("C");
    RoomOptions options;
    options.max_players = 4;
    Create(a, "R", options);
    Join(b, "R");
    Join(c, "R");
  }
  void Raise(ConnectionId from, uint8_t code, EventPayload payload, bool cache) {
    Do(from, room_request::RaiseEvent{code, std::move(payload), cache});
  }
  // Looked up on each call because Rebuild replaces the logic and its rooms. R has to exist, as
  // the result is dereferenced.
  const Room& room() const { return *logic->FindRoom("R"); }

  ConnectionId a = 0, b = 0, c = 0;
};

TEST_F(RoomEventsTest, EventsReachTheOtherPlayersWithTheirType) {
  Raise(a, 172, 3, false);
  Raise(a, 50, "6;2", false);
  // An event without a payload still arrives, and its payload reads as none.
  Raise(a, 174, EventPayload{}, false);
  EXPECT_TRUE(sink.Of<Event>(a).empty());  // never to the sender
  for (ConnectionId receiver : {b, c}) {
    const auto got = sink.Of<Event>(receiver);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].code, 172);
    EXPECT_TRUE(got[0].payload.IsInt());
    EXPECT_EQ(got[0].payload.AsInt(), 3);
    EXPECT_TRUE(got[1].payload.IsText());
    EXPECT_EQ(got[1].payload.AsText(), "6;2");
    EXPECT_TRUE(got[2].payload.IsNone());
    for (const Event& e : got) EXPECT_EQ(e.sender_actor, 1);
  }
}

TEST_F(RoomEventsTest, ALateJoinerGetsTheCachedEventsInOrderAndNothingElse) {
  Raise(a, 50, "6;0", true);
  // The one event raised without caching, so code 179 must be missing from the replay.
  Raise(b, 179, 0, false);
  Raise(b, 51, "1;1;6", true);
  Raise(c, 178, "C", true);
  Raise(a, 172, 0, true);

  const ConnectionId late = Connect("LATE");
  Join(late, "R");
  // Joined comes first, then the cache in the order it was raised.
  const auto& inbox = sink.inbox[late];
  auto joined_at = std::find_if(inbox.begin(), inbox.end(), [](const RoomNotice& n) {
    return std::holds_alternative<room_notice::Joined>(n);
  });
  ASSERT_NE(joined_at, inbox.end());
  std::vector<std::pair<int, int>> replay;  // code, sender
  // Scanning from Joined and not from the front means that a cached event delivered too early
  // would be missing here and fail the comparison.
  for (auto it = joined_at; it != inbox.end(); ++it)
    if (const Event* e = std::get_if<Event>(&*it)) replay.emplace_back(e->code, e->sender_actor);
  const std::vector<std::pair<int, int>> expected = {{50, 1}, {51, 2}, {178, 3}, {172, 1}};
  EXPECT_EQ(replay, expected);
  // The fourth replayed event is the 172 raised by a; its payload must still be the int 0.
  EXPECT_EQ(sink.Of<Event>(late).at(3).payload, EventPayload(0));
}

TEST_F(RoomEventsTest, PropertiesChangeForEveryoneAndNoneRemovesAKey) {
  Do(a, room_request::SetProperties{{{"bt", "1,2;0.25"}, {"fp", 2}}});
  Do(a, room_request::SetProperties{{{"fp", 2}}});  // no change, no notice
  // Setting a key to an empty value removes it, and the notice carries that empty value so that
  // receivers can tell a removal from a change.
  Do(a, room_request::SetProperties{{{"bt", RoomValue{}}}});
  EXPECT_EQ(room().properties(), (RoomProperties{{"fp", 2}}));
  // The sender is included, unlike with events. Two of the three requests count: the first reports
  // bt and fp, the repeated fp = 2 reports nothing, and the third reports the removal of bt.
  for (ConnectionId id : {a, b, c}) {
    const auto changes = sink.Of<PropertiesChanged>(id);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].changed.size(), 2u);
    EXPECT_TRUE(changes[1].changed.at("bt").IsNone());
  }
}

TEST_F(RoomEventsTest, HostileRequestsAreRefusedAndChangeNothing) {
  // The logic is handed the config when it is built, so new limits need Rebuild. That discards the
  // room and the connections, hence the second SetUp.
  config.limits.max_cached_events_per_room = 2;
  config.limits.max_properties_per_room = 3;
  Rebuild();
  // Has to come before SetUp: Connect and Create expect exactly one Connected and one Joined per
  // connection, and old notices under a reused id would be counted too.
  sink.Clear();
  SetUp();
  Raise(a, 1, 1, true);
  Raise(a, 2, 2, true);
  // The room is now at its edge, with 2 of 2 cached events and 2 of 3 properties. One more cached
  // event is refused, and p3 together with p4 would make 4 properties.
  Do(a, room_request::SetProperties{{{"p1", 1}, {"p2", 2}}});
  // Drops the notices of the permitted requests, so that anything b has received by the checks
  // below came from a refused one.
  sink.Clear();

  struct Case {
    const char* what;
    RoomRequest request;
    RoomErrorCode code;
  };
  // The bytes c0 af are an overlong form of '/', which UTF-8 forbids.
  const Case cases[] = {
      {"payload too large", room_request::RaiseEvent{9, std::string(1025, 'x'), false},
       RoomErrorCode::PayloadTooLarge},
      {"payload not utf-8", room_request::RaiseEvent{9, std::string("\xc0\xaf"), false},
       RoomErrorCode::InvalidRequest},
      {"cache full", room_request::RaiseEvent{9, 9, true}, RoomErrorCode::EventCacheFull},
      {"too many properties", room_request::SetProperties{{{"p3", 3}, {"p4", 4}}},
       RoomErrorCode::InvalidProperty},
      {"bad property key", room_request::SetProperties{{{"", 1}}}, RoomErrorCode::InvalidProperty},
      {"long property value", room_request::SetProperties{{{"p1", std::string(4097, 'v')}}},
       RoomErrorCode::InvalidProperty},
      {"second room", room_request::Create{"", RoomOptions{}, "a"}, RoomErrorCode::AlreadyInRoom},
  };
  for (const Case& k : cases) {
    Do(a, k.request);
    EXPECT_EQ(LastErrorCode(a), k.code) << k.what;
  }
  EXPECT_TRUE(sink.Of<Event>(b).empty());
  EXPECT_TRUE(sink.Of<PropertiesChanged>(b).empty());
  EXPECT_EQ(room().cache().size(), 2u);
  EXPECT_EQ(room().properties(), (RoomProperties{{"p1", 1}, {"p2", 2}}));
  // The cache being full leaves uncached events alone.
  Raise(a, 9, 9, false);
  EXPECT_EQ(sink.Of<Event>(b).size(), 1u);
}

TEST_F(RoomEventsTest, OnlyTheMasterRunsTheRoomAndEachPlayerMarksOnlyHisOwnFinish) {
  // a is the master (actor 1); b and c are actors 2 and 3.
  Do(a, room_request::SetProperties{{{"pc", 500}, {"bt", "1,2;0.25"}}});
  sink.Clear();
  struct Case {
    const char* what;
    ConnectionId who;
    RoomRequest request;
    std::optional<RoomErrorCode> code;  // nothing: accepted
  };
  // A finish key ends in the number of the actor it belongs to: b, actor 2, may set fin2 but not
  // fin3, and being master gives a no right to fin2. The accepted requests come last because they
  // change the room: closing it earlier would break the is_open check of the refused cases.
  const Case cases[] = {
      {"joiner rewrites the stake", b, room_request::SetProperties{{{"pc", 0}}},
       RoomErrorCode::NotMasterClient},
      {"joiner removes the bot script", b, room_request::SetProperties{{{"bt", RoomValue{}}}},
       RoomErrorCode::NotMasterClient},
      {"joiner adds a key", b, room_request::SetProperties{{{"x", 1}}},
       RoomErrorCode::NotMasterClient},
      {"joiner marks another's finish", b, room_request::SetProperties{{{"fin3", 1}}},
       RoomErrorCode::NotPermitted},
      {"master marks another's finish", a, room_request::SetProperties{{{"fin2", 1}}},
       RoomErrorCode::NotPermitted},
      {"a change mixed with a forbidden one", b,
       room_request::SetProperties{{{"fin2", 1}, {"pc", 0}}}, RoomErrorCode::NotMasterClient},
      {"master writes a referee key", a, room_request::SetProperties{{{"ref.places", "1"}}},
       RoomErrorCode::NotPermitted},
      {"joiner closes the room", b, room_request::SetFlags{false, std::nullopt},
       RoomErrorCode::NotMasterClient},
      {"joiner hides the room", c, room_request::SetFlags{std::nullopt, false},
       RoomErrorCode::NotMasterClient},
      {"joiner marks his own finish", b, room_request::SetProperties{{{"fin2", 1}}}, std::nullopt},
      {"master changes the stake", a, room_request::SetProperties{{{"pc", 600}}}, std::nullopt},
      {"master closes the room", a, room_request::SetFlags{false, false}, std::nullopt},
  };
  for (const Case& k : cases) {
    // Without this the failure count would include earlier cases of the same connection.
    sink.Clear();
    // A copy, not a reference, so that it keeps the state from before the request.
    const RoomProperties before = room().properties();
    Do(k.who, k.request);
    const auto failures = sink.Of<room_notice::RequestFailed>(k.who);
    if (!k.code) {
      EXPECT_TRUE(failures.empty()) << k.what << ": " << LastError(k.who);
      continue;
    }
    ASSERT_EQ(failures.size(), 1u) << k.what;
    EXPECT_EQ(failures[0].error.code, *k.code) << k.what;
    EXPECT_FALSE(failures[0].error.message.empty()) << k.what;
    // This also shows that a request is refused whole: when b sends fin2 together with pc, the
    // permitted fin2 is not written either.
    EXPECT_EQ(room().properties(), before) << k.what;
    EXPECT_TRUE(room().is_open()) << k.what;
    for (ConnectionId other : {a, b, c}) {
      EXPECT_TRUE(sink.Of<PropertiesChanged>(other).empty()) << k.what;
      EXPECT_TRUE(sink.Of<room_notice::FlagsChanged>(other).empty()) << k.what;
    }
  }
  // The accepted cases add up: fin2 from b, pc raised to 600 by a, and the room closed. bt is as
  // it was at the start.
  EXPECT_EQ(room().properties(), (RoomProperties{{"pc", 600}, {"bt", "1,2;0.25"}, {"fin2", 1}}));
  EXPECT_FALSE(room().is_open());

  // Nor can a room be made with the referee's keys.
  const ConnectionId d = Connect("D");
  RoomOptions options;
  options.custom_properties = {{"ref.seed", 1}};
  Do(d, room_request::Create{"", options, "d"});
  EXPECT_EQ(LastErrorCode(d), RoomErrorCode::NotPermitted);
}

TEST_F(RoomEventsTest, NicknamesAreValidatedOnEntry) {
  const ConnectionId d = Connect("D");
  // Empty, 65 characters long, holding a line break, and the bytes ed a0 80, which encode a
  // surrogate and so are not valid UTF-8.
  for (const std::string& nick :
       {std::string(), std::string(65, 'n'), std::string("a\nb"), std::string("\xed\xa0\x80")}) {
    Do(d, room_request::Join{"R", nick});
    EXPECT_EQ(LastErrorCode(d), RoomErrorCode::InvalidName) << nick;
  }
  EXPECT_EQ(room().PlayerCount(), 3);
  // The refusals leave the connection usable: the same d takes the fourth seat, with a non-ASCII
  // name in valid UTF-8.
  Do(d, room_request::Join{"R", "Zoë"});
  EXPECT_EQ(room().members().back().player.nickname, "Zoë");
}

TEST_F(RoomEventsTest, RequestsOutsideARoomAreRefused) {
  const ConnectionId d = Connect("D");
  // d is authenticated but has joined nothing, so each request here fails for want of a room,
  // Leave included.
  const RoomRequest requests[] = {
      room_request::RaiseEvent{1, 1, false}, room_request::SetProperties{{{"k", 1}}},
      room_request::SetFlags{false, false}, room_request::SetMaster{1}, room_request::Leave{}};
  for (const RoomRequest& r : requests) {
    Do(d, r);
    // The index tells which kind of request failed, as the variant has no name to print.
    EXPECT_EQ(LastErrorCode(d), RoomErrorCode::NotInRoom) << r.index();
  }
  EXPECT_TRUE(sink.Of<Event>(a).empty());
}

}  // namespace
}  // namespace zelmora::services::testing
