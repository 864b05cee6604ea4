// The match event payloads come from other devices of the room. The first
// byte picks the decoder and the payload's type (text, integer, nothing); the
// rest is the payload. Whatever decodes must survive its own encoding: the
// re-encoded payload decodes again to the same event.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_check.h"
#include "rules/match_events.h"

using namespace zelmora;
using platform::EventPayload;

namespace {

template <class Decode, class Encode>
void RoundTrip(const EventPayload& payload, Decode decode, Encode encode) {
  const auto first = decode(payload);
  FUZZ_CHECK(first.event.has_value() || !first.error.empty());  // a refusal says why
  if (!first) return;
  const EventPayload encoded = encode(*first);
  const auto second = decode(encoded);
  FUZZ_CHECK(second.event.has_value());
  FUZZ_CHECK(encode(*second) == encoded);
}

bool Seat(int seat) {
  return seat >= 0 && seat <= 3;
}
bool Pawn(int pawn) {
  return pawn >= 0 && pawn <= 3;
}
bool Die(int value) {
  return value >= 1 && value <= 6;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t kind = data[0];
  const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
  EventPayload payload;
  switch ((kind >> 4) % 3) {
    case 0:
      payload = EventPayload(body);
      break;
    case 1: {
      int32_t value = 0;
      std::memcpy(&value, body.data(), std::min(body.size(), sizeof value));
      payload = EventPayload(value);
      break;
    }
    default:
      break;  // nothing
  }

  switch (kind & 0x0f) {
    case 0:
      RoundTrip(payload, DecodeDiceRoll, [](const DiceRollEvent& e) {
        FUZZ_CHECK(Die(e.value) && Seat(e.seat));
        return EncodeDiceRoll(e);
      });
      break;
    case 1:
      RoundTrip(payload, DecodePawnMove, [](const PawnMoveEvent& e) {
        FUZZ_CHECK(Pawn(e.pawn) && Seat(e.seat) && Die(e.value));
        return EncodePawnMove(e);
      });
      break;
    case 2:
      RoundTrip(payload, DecodePawnRemove, [](const PawnRemoveEvent& e) {
        FUZZ_CHECK(Seat(e.seat) && Pawn(e.pawn));
        return EncodePawnRemove(e);
      });
      break;
    case 3:
      RoundTrip(payload, DecodeAddBot, [](const AddBotEvent& e) {
        FUZZ_CHECK(e.slot >= 0 && e.slot <= 2 && e.avatarIndex >= 0 && e.coins >= 0);
        return EncodeAddBot(e);
      });
      break;
    case 4:
      RoundTrip(payload, DecodeChat, [](const ChatEvent& e) { return EncodeChat(e); });
      break;
    case 5:
      RoundTrip(payload, DecodeEmoji, [](const EmojiEvent& e) {
        FUZZ_CHECK(e.emoji >= 0);
        return EncodeEmoji(e);
      });
      break;
    case 6:
      RoundTrip(payload, DecodeNextPlayerTurn, [](int seat) {
        FUZZ_CHECK(Seat(seat));
        return EncodeNextPlayerTurn(seat);
      });
      break;
    case 7:
      RoundTrip(payload, DecodeFinishedGame, [](const std::string& nickname) {
        FUZZ_CHECK(!nickname.empty());
        return EncodeFinishedGame(nickname);
      });
      break;
    default:
      // The field parser the decoders share: what it accepts prints back as itself
      // once leading zeros and "-0" are normalised.
      if (auto value = ParseDecimal(body)) {
        FUZZ_CHECK(ParseDecimal(std::to_string(*value)) == value);
      }
      break;
  }
  return 0;
}
