// The wire codecs: every request and notice survives the round trip with its
// types, the kinds named in failures match the requests, and list frames
// decode entry by entry.

#include <gtest/gtest.h>

#include <limits>

#include "services/net/backend_protocol.h"
#include "services/net/room_protocol.h"

namespace zelmora::services::net {
namespace {

namespace rq = room_request;
namespace rn = room_notice;
using platform::RoomValue;

// Every case is encoded, decoded and encoded again, and the two texts must match, so whole
// requests are compared without comparing structs. A field the encoder dropped would be missing
// from both texts and go unnoticed, which is why some fields of Create and SetFlags are read back
// from the decoded request after the loop.
TEST(RoomProtocol, EveryRequestRoundTripsWithItsKind) {
  platform::RoomOptions options;
  options.max_players = 3;
  options.is_visible = false;
  options.player_ttl_ms = 5000;
  options.custom_properties = {{"pc", RoomValue(100)}, {"bt", RoomValue("1,2;0.25")}};
  options.lobby_property_keys = {"pc"};
  // The second member is the kind a failure notice would name; Ping and Disconnect have none. The
  // checks after the loop pick Create as cases[4] and SetFlags as cases[8], so new cases belong at
  // the end, as the second JoinLobby does.
  const std::vector<std::pair<RoomRequest, std::optional<RoomRequestKind>>> cases = {
      {rq::Authenticate{"U1", {{"username", "U1"}, {"Token", "t.k"}}},
       RoomRequestKind::Authenticate},
      {rq::JoinLobby{}, RoomRequestKind::JoinLobby},
      {rq::LeaveLobby{}, RoomRequestKind::LeaveLobby},
      {rq::JoinRandom{{{"m", RoomValue("3")}, {"pc", RoomValue(3)}}, 4, "nick"},
       RoomRequestKind::JoinRandom},
      {rq::Create{"R", options, "nick"}, RoomRequestKind::Create},
      {rq::Join{"R", "nick"}, RoomRequestKind::Join},
      {rq::Leave{true}, RoomRequestKind::Leave},
      {rq::SetProperties{{{"gone", RoomValue()}, {"n", RoomValue(-7)}}},
       RoomRequestKind::SetProperties},
      {rq::SetFlags{false, std::nullopt}, RoomRequestKind::SetFlags},
      {rq::SetMaster{2}, RoomRequestKind::SetMaster},
      {rq::RaiseEvent{172, RoomValue(3), true}, RoomRequestKind::RaiseEvent},
      {rq::SetKeepAlive{300000}, RoomRequestKind::SetKeepAlive},
      {rq::Ping{123456789012}, std::nullopt},
      {rq::Disconnect{}, std::nullopt},
      {rq::JoinLobby{true}, RoomRequestKind::JoinLobby},
  };
  for (const auto& [request, kind] : cases) {
    const std::string text = EncodeRequest(request);
    Decoded<RoomRequest> back = DecodeRequest(text);
    // This has to stop the test, since the lines below dereference the decoded value.
    ASSERT_TRUE(back.value) << text << ": " << back.error.message;
    // The index tells which request type the variant holds, so a frame decoded as another type
    // fails here even if its fields look alike.
    EXPECT_EQ(back.value->index(), request.index()) << text;
    EXPECT_EQ(EncodeRequest(*back.value), text);
    EXPECT_EQ(RequestKindOf(request), kind) << text;
  }
  const auto create = std::get<rq::Create>(*DecodeRequest(EncodeRequest(cases[4].first)).value);
  // Values keep their type on the wire: the integer 100 must come back as an integer, not as the
  // text "100".
  EXPECT_EQ(create.options.custom_properties.at("pc"), RoomValue(100));
  EXPECT_EQ(create.options.player_ttl_ms, 5000);
  EXPECT_FALSE(create.options.is_visible);
  // The request sets one flag to false and leaves the other out. The decoder must keep these
  // apart, because an absent flag read as false would ask for a change the sender never made.
  const auto flags = std::get<rq::SetFlags>(*DecodeRequest(EncodeRequest(cases[8].first)).value);
  EXPECT_EQ(flags.open, false);
  EXPECT_FALSE(flags.visible.has_value());
}

// Each notice is tested twice, alone and as an entry of one JSON array that also holds two entries
// without a usable notice. The array must yield one result per entry, in order, so a bad entry
// does not cost its neighbours.
TEST(RoomProtocol, NoticesRoundTripAndListFramesDecodeEntryByEntry) {
  RoomSnapshot room;
  room.name = "12345678";
  room.max_players = 4;
  room.properties = {{"pc", RoomValue(100)}};
  room.players = {{1, "A", "A", false}, {2, "B", "B", true, true}};
  room.master_actor = 1;
  // Order matters here too: the checks at the end read Joined at 3, PlayerLeft at 5, the text
  // event at 7 and the integer event at 8.
  const std::vector<RoomNotice> notices = {
      rn::Connected{},
      rn::Disconnected{platform::DisconnectCause::KeepAliveTimeout, "quiet"},
      rn::RoomList{{{"R", 2, 4, true, {{"m", RoomValue("x")}}}}},
      rn::Joined{room, 2, 5},
      rn::RequestFailed{RoomRequestKind::Join, {platform::RoomErrorCode::RoomFull, "full"}},
      rn::PlayerLeft{{2, "B", "B", true, true}},
      rn::PropertiesChanged{{{"bt", RoomValue()}}},
      rn::Event{50, RoomValue("6;2"), 1},
      rn::Event{172, RoomValue(3), 1},
      rn::Pong{42},
      rn::Redirected{"10.0.0.2:7350", "tok.en"},
      rn::RoomListChanged{{{"R", 3, 4, true, {}}}, {"GONE"}},
  };
  std::string list = "[";
  for (const RoomNotice& n : notices) {
    const std::string text = EncodeNotice(n);
    Decoded<RoomNotice> back = DecodeNotice(text);
    ASSERT_TRUE(back.value) << text << ": " << back.error.message;
    EXPECT_EQ(EncodeNotice(*back.value), text);
    // The list starts as "[", so its size is above 1 only once an entry has been added; the first
    // entry therefore gets no comma.
    list += (list.size() > 1 ? "," : "") + text;
  }
  // With the 12 notices above this makes 14 entries. Entry 12 is an error frame, which comes back
  // as the decoded error with its code and the request it names; entry 13 is the bare number 7,
  // which is no notice at all and gives BadFrame.
  list += R"(,{"ev":"error","code":"RateLimited","message":"slow","request":"RaiseEvent"},7])";
  const auto decoded = DecodeNotices(list);
  ASSERT_EQ(decoded.size(), notices.size() + 2);
  for (size_t i = 0; i < notices.size(); ++i) EXPECT_TRUE(decoded[i].value) << i;
  EXPECT_EQ(decoded[notices.size()].error.code, "RateLimited");
  EXPECT_EQ(decoded[notices.size()].error.request, RoomRequestKind::RaiseEvent);
  EXPECT_EQ(decoded.back().error.code, "BadFrame");
  const auto joined = std::get<rn::Joined>(*decoded[3].value);
  EXPECT_EQ(joined.room.players, room.players);
  EXPECT_EQ(joined.cached_events, 5);
  EXPECT_TRUE(std::get<rn::PlayerLeft>(*decoded[5].value).player.connection_lost);
  EXPECT_EQ(std::get<rn::Event>(*decoded[8].value).payload, RoomValue(3));
  EXPECT_EQ(std::get<rn::Event>(*decoded[7].value).payload, RoomValue("6;2"));
  // Text that is not JSON gives one failed entry rather than an empty list, so the caller can tell
  // a broken frame from a batch with nothing in it.
  ASSERT_EQ(DecodeNotices("}{").size(), 1u);
  EXPECT_EQ(DecodeNotices("}{")[0].error.code, "BadFrame");
}

// The fast path is only a shortcut: whichever path handles a frame, the outcome must be the same.
// The first half checks this for decoding and the second for encoding, and both also pin which
// inputs the shortcut takes, so that it can't quietly stop being used.
TEST(RoomProtocol, EventFastPathsAgreeWithTheGeneralOnes) {
  // Frames the fast path reads itself, and frames it must leave to the
  // general path (which then accepts or refuses them as always).
  struct Case {
    const char* frame;
    // Whether the fast path must read the frame itself, not whether the frame is valid: the ping
    // in the last row is a good request, just not a raise_event.
    bool plain;
  };
  // Several rows sit on a limit: code 255 is plain and 256 is not, and the integer 2147483648 is
  // one more than 32 signed bits hold. Row 1 is read again after the loop, so it must keep its
  // place.
  const Case cases[] = {
      {R"({"op":"raise_event","code":50,"payload":{"s":"6;2"},"cache":true})", true},
      {R"( { "cache" : false , "payload" : { "i" : -2147483648 } , "code" : 0 , "op" : "raise_event" } )",
       true},
      {R"({"op":"raise_event","code":255,"payload":null})", true},
      {R"({"op":"raise_event","code":172})", true},
      {R"({"op":"raise_event","code":50,"payload":{"s":""}})", true},
      {R"({"op":"raise_event","code":50,"payload":{"s":"caf\u00e9"}})", false},
      {"{\"op\":\"raise_event\",\"code\":50,\"payload\":{\"s\":\"caf\xc3\xa9\"}}", false},
      {"{\"op\":\"raise_event\",\"code\":50,\"payload\":{\"s\":\"\xff\"}}", false},
      {R"({"op":"raise_event","code":50,"code":51})", false},
      {R"({"op":"raise_event","code":50,"extra":1})", false},
      {R"({"op":"raise_event","code":050})", false},
      {R"({"op":"raise_event","code":50.0})", false},
      {R"({"op":"raise_event","code":-0})", false},
      {R"({"op":"raise_event","code":256})", false},
      {R"({"op":"raise_event","code":50,"payload":{"i":2147483648}})", false},
      {R"({"op":"raise_event","code":50,"payload":{"i":1,"s":"x"}})", false},
      {R"({"op":"raise_event","code":50,"cache":1})", false},
      {R"({"op":"raise_event","payload":null})", false},
      {R"({"op":"raise_event","code":50}x)", false},
      {R"({"op":"raise_event","code":50)", false},
      {R"({"op":"ping","t":1})", false},
  };
  for (const Case& c : cases) {
    const auto plain = DecodePlainRaiseEvent(c.frame);
    EXPECT_EQ(plain.has_value(), c.plain) << c.frame;
    const Decoded<RoomRequest> fast = DecodeRequest(c.frame);
    const Decoded<RoomRequest> general = DecodeRequestGeneral(c.frame);
    ASSERT_EQ(fast.value.has_value(), general.value.has_value()) << c.frame;
    if (!fast.value) {
      // A refused frame must carry the same message from both paths, so the sender can't tell
      // which one read it.
      EXPECT_EQ(fast.error.message, general.error.message) << c.frame;
      continue;
    }
    EXPECT_EQ(EncodeRequest(*fast.value), EncodeRequest(*general.value)) << c.frame;
  }
  // Row 1 has extra spaces, its keys in another order and the lowest 32-bit integer. That number
  // is a trap for a hand-written reader, because its digits without the minus sign do not fit in
  // an int32_t.
  const auto spaced = std::get<rq::RaiseEvent>(*DecodeRequest(cases[1].frame).value);
  EXPECT_EQ(spaced.payload, RoomValue(std::numeric_limits<int32_t>::min()));
  EXPECT_FALSE(spaced.add_to_cache);

  // Texts that need escaping take the general encoder; the rest match it byte for byte.
  const rn::Event events[] = {{50, RoomValue("6;2;1700000000000"), 3},
                              {172, RoomValue(-7), 1},
                              {0, RoomValue(), 12},
                              {51, RoomValue("a \"quoted\" \\ text\n"), 2},
                              {51, RoomValue("caf\xc3\xa9"), 2}};
  for (const rn::Event& e : events) {
    const std::string general = EncodeNoticeGeneral(e);
    EXPECT_EQ(EncodeNotice(e), general);
    const auto plain = EncodePlainEvent(e);
    // The plain encoder must decline exactly the texts containing one of these bytes; \xc3 is the
    // first byte of the two that encode the accented letter. Here the first three events are plain
    // and the last two are not. The set covers only what these rows use, so a row with another
    // escaped or non-ASCII character needs it extended.
    EXPECT_EQ(plain.has_value(),
              e.payload.AsText().find_first_of("\"\\\n\xc3") == std::string::npos)
        << general;
    if (plain) {
      EXPECT_EQ(*plain, general);
    }
  }
}

TEST(BackendProtocol, BodiesResultsAndErrorsRoundTrip) {
  const platform::UpdateUserDataRequest update{
      "P", {{"Coins", "5"}}, platform::UserDataPermission::Private};
  auto back = DecodeBody<platform::UpdateUserDataRequest>(EncodeBody(update));
  ASSERT_TRUE(back.value);
  EXPECT_EQ(back.value->data, update.data);
  EXPECT_EQ(back.value->permission, platform::UserDataPermission::Private);
  // One body has a number where the request holds text, the other has nothing but a custom_id.
  // Both must give no value instead of a partly filled request.
  EXPECT_FALSE(DecodeBody<platform::UpdateUserDataRequest>(R"({"data":{"Coins":5}})").value);
  EXPECT_FALSE(DecodeBody<platform::CustomIdLoginRequest>(R"({"custom_id":"x"})").value);

  const platform::UserData data = {{"Coins", {"5", 77, platform::UserDataPermission::Public}}};
  EXPECT_EQ(*DecodeResult<platform::UserData>(EncodeResult(data)).value, data);
  const platform::BackendError error{platform::BackendErrorCode::NotAuthorized, "no", "why"};
  const platform::BackendError again = DecodeError(EncodeError(error));
  EXPECT_EQ(again.code, error.code);
  EXPECT_EQ(again.message, "no");
  EXPECT_EQ(HttpStatusFor(platform::BackendErrorCode::NotAuthorized), 403);
  // A reply that is not the protocol's JSON, such as an HTML error page, still becomes an ordinary
  // backend error, so callers have one kind of failure to handle.
  EXPECT_EQ(DecodeError("<html>").code, platform::BackendErrorCode::ServiceUnavailable);
  for (auto op : {BackendOp::LoginWithCustomId, BackendOp::GetRoomServiceToken,
                  BackendOp::ClaimReward, BackendOp::IssueRewardProof})
    EXPECT_EQ(BackendOpFromPath(BackendPath(op)), op);
}

TEST(BackendProtocol, EveryRewardKindAndItsAnswerRoundTrip) {
  // Kinds are walked by number from 0 to ChatEmoji, so a kind added after ChatEmoji is tested only
  // once this bound moves.
  for (int k = 0; k <= static_cast<int>(platform::RewardKind::ChatEmoji); ++k) {
    const platform::ClaimRewardRequest claim{static_cast<platform::RewardKind>(k), "v", "r", "id"};
    const auto back = DecodeBody<platform::ClaimRewardRequest>(EncodeBody(claim));
    ASSERT_TRUE(back.value) << k;
    EXPECT_EQ(back.value->kind, claim.kind);
    EXPECT_EQ(back.value->video_token, "v");
    EXPECT_EQ(back.value->receipt, "r");
    EXPECT_EQ(back.value->request_id, "id");
  }
  // An unknown kind name and a bare number must both be refused, not turned into some reward.
  EXPECT_FALSE(DecodeBody<platform::ClaimRewardRequest>(R"({"kind":"jackpot"})").value);
  EXPECT_FALSE(DecodeBody<platform::ClaimRewardRequest>(R"({"kind":3})").value);
  const auto proof = DecodeBody<platform::RewardProofRequest>(
      EncodeBody(platform::RewardProofRequest{platform::RewardProofKind::StoreReceipt, "p"}));
  ASSERT_TRUE(proof.value);
  EXPECT_EQ(proof.value->kind, platform::RewardProofKind::StoreReceipt);
  EXPECT_EQ(proof.value->product_id, "p");

  // The compared values all differ, so swapped fields would show. The negative coins check that
  // the sign survives, and the two times are far above what 32 bits hold, so narrowing them on the
  // way would fail.
  const platform::RewardResult paid{-250, 4750, 2, 0, 1'700'000'000'000, 1'699'999'000'000};
  const auto result = DecodeResult<platform::RewardResult>(EncodeResult(paid));
  ASSERT_TRUE(result.value);
  EXPECT_EQ(result.value->coins, -250);
  EXPECT_EQ(result.value->balance, 4750);
  EXPECT_EQ(result.value->sector, 2);
  EXPECT_EQ(result.value->next_ms, paid.next_ms);
  EXPECT_EQ(result.value->server_ms, paid.server_ms);
  for (auto code :
       {platform::BackendErrorCode::ProtectedKey, platform::BackendErrorCode::InvalidRewardProof})
    EXPECT_EQ(HttpStatusFor(code), 403);
  // These claims conflict with the account's present state, hence 409 rather than the 403 above.
  for (auto code :
       {platform::BackendErrorCode::RewardNotReady, platform::BackendErrorCode::AlreadyClaimed,
        platform::BackendErrorCode::NotEnoughCoins})
    EXPECT_EQ(HttpStatusFor(code), 409);
  // Three codes share status 409, so the status alone can't tell the client what happened; the
  // code has to survive in the body.
  EXPECT_EQ(DecodeError(EncodeError({platform::BackendErrorCode::AlreadyClaimed, "m", ""})).code,
            platform::BackendErrorCode::AlreadyClaimed);
}

}  // namespace
}  // namespace zelmora::services::net
