// Room-service frames: the server decodes every text frame a WebSocket client
// sends as a request, and the client decodes every server frame as one notice
// or a batch of them. A frame that decodes must encode to a frame that
// decodes to the same thing, or the two ends would read one frame two ways;
// the fast paths for events agree with the general ones.

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "services/net/room_protocol.h"

using namespace zelmora::services;
using namespace zelmora::services::net;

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
