// Room-service frames: the server decodes every text frame a WebSocket client
// sends as a request, and the client decodes every server frame as one notice
// or a batch of them. A frame that decodes must encode to a frame that
// decodes to the same thing, or the two ends would read one frame two ways;
// the fast paths for events agree with the general ones. A decoded event also
// goes through the room logic with the server's referee: it is relayed,
// replaced by the server's roll, or refused to its sender, never more.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "referee/match_referee.h"
#include "rules/match_events.h"
#include "services/net/room_protocol.h"
#include "services/rooms/room_service_logic.h"

using namespace zelmora::services;
using namespace zelmora::services::net;

namespace {

struct CountingSink : RoomNoticeSink {
  void Deliver(ConnectionId connection, RoomNotice notice) override {
    if (const auto* e = std::get_if<room_notice::Event>(&notice)) {
      ++events[connection];
      if (e->code == zelmora::Code(zelmora::EnumGame::DiceRoll) && roll_seen) *roll_seen = *e;
    }
    if (std::holds_alternative<room_notice::RequestFailed>(notice)) ++refusals[connection];
  }
  std::map<ConnectionId, int> events, refusals;
  std::optional<room_notice::Event>* roll_seen = nullptr;
};

// One event from player `from` (0 or 1) of a refereed two-player room whose
// match has started: relayed, replaced by the server's roll, refused to its
// sender (the match unchanged), or dropped as a repeat; never more.
void RefereeEvent(const room_request::RaiseEvent& event, int from) {
  static TokenIssuer tokens("fuzz-signing-key-0123456789abcdef");
  CountingSink sink;
  zelmora::referee::DiceStats stats;
  zelmora::referee::MatchReferee referee(7, stats);
  RoomServiceConfig config;
  config.app_id = "fuzz-app";
  RoomServiceLogic logic(config, tokens, sink);
  logic.SetReferee(&referee);
  ConnectionId ids[2];
  for (int i = 0; i < 2; ++i) {
    const std::string user = i ? "B" : "A";
    ids[i] = logic.Open(0);
    logic.Handle(
        ids[i],
        room_request::Authenticate{
            user,
            {{"username", user}, {"Token", tokens.Issue({"room", user, "fuzz-app", 1'000'000})}}},
        0);
  }
  RoomOptions options;
  options.max_players = 2;
  options.custom_properties = {{"m", "MiniOnlineRandom500"}};
  logic.Handle(ids[0], room_request::Create{"R", options, "a"}, 0);
  logic.Handle(ids[1], room_request::Join{"R", "b"}, 0);
  const uint8_t ready = zelmora::Code(zelmora::EnumRoomEvent::ReadyToPlay);
  logic.Handle(ids[0], room_request::RaiseEvent{ready, zelmora::EncodeReadyToPlay(), false}, 0);
  const zelmora::MatchState before = *referee.MatchOf("R")->state();
  sink.events.clear();
  sink.refusals.clear();
  std::optional<room_notice::Event> roll;
  sink.roll_seen = &roll;
  logic.Handle(ids[from], event, 1);
  const int heard = sink.events[ids[1 - from]], refused = sink.refusals[ids[from]];
  FUZZ_CHECK(heard + refused <= 1);
  if (refused) FUZZ_CHECK(*referee.MatchOf("R")->state() == before);
  if (event.code == zelmora::kRollRequestCode && heard) {
    // The server's roll, to the asker too, with a die value.
    FUZZ_CHECK(sink.events[ids[from]] == 1 && roll.has_value());
    const auto decoded = zelmora::DecodeDiceRoll(roll->payload);
    FUZZ_CHECK(decoded && decoded->value >= 1 && decoded->value <= 6);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const Decoded<RoomRequest> request = DecodeRequest(text);
  FUZZ_CHECK(request.value.has_value() || !request.error.code.empty());
  if (request.value) {
    const std::string encoded = EncodeRequest(*request.value);
    const Decoded<RoomRequest> again = DecodeRequest(encoded);
    FUZZ_CHECK(again.value.has_value());
    FUZZ_CHECK(EncodeRequest(*again.value) == encoded);
    FUZZ_CHECK(RequestKindOf(*again.value) == RequestKindOf(*request.value));
    if (const auto* event = std::get_if<room_request::RaiseEvent>(&*request.value))
      RefereeEvent(*event, static_cast<int>(size % 2));
  } else {
    // The answer the server sends back must itself be a readable frame.
    const Decoded<RoomNotice> answer = DecodeNotice(EncodeProtocolError(request.error));
    FUZZ_CHECK(!answer.value.has_value() && answer.error.code == request.error.code);
    FUZZ_CHECK(answer.error.request == request.error.request);
  }

  // The event fast paths read and write exactly what the general paths do.
  if (const auto plain = DecodePlainRaiseEvent(text)) {
    const Decoded<RoomRequest> general = DecodeRequestGeneral(text);
    FUZZ_CHECK(general.value.has_value());
    const auto* event = std::get_if<room_request::RaiseEvent>(&*general.value);
    FUZZ_CHECK(event && event->code == plain->code && event->payload == plain->payload &&
               event->add_to_cache == plain->add_to_cache);
  }

  const Decoded<RoomNotice> notice = DecodeNotice(text);
  if (const auto* event = notice.value ? std::get_if<room_notice::Event>(&*notice.value) : nullptr)
    if (const auto plain = EncodePlainEvent(*event))
      FUZZ_CHECK(*plain == EncodeNoticeGeneral(*notice.value));
  if (notice.value) {
    const std::string encoded = EncodeNotice(*notice.value);
    const Decoded<RoomNotice> again = DecodeNotice(encoded);
    FUZZ_CHECK(again.value.has_value());
    FUZZ_CHECK(EncodeNotice(*again.value) == encoded);
  }

  for (const Decoded<RoomNotice>& entry : DecodeNotices(text)) {
    if (!entry.value) continue;
    const std::string encoded = EncodeNotice(*entry.value);
    FUZZ_CHECK(DecodeNotice(encoded).value.has_value());
  }
  return 0;
}
