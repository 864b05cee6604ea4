/*
 * Turns room events into payloads and back. The encoders write numbers as decimal text joined by
 * semicolons, or a lone seat as an integer; the decoders split the text, demand the exact field
 * count and check each number's range before filling the event. Field order is the contract
 * between the two sides, so an encoder and its decoder must change together. A failed decode
 * leaves the event empty and puts the reason in the error.
 */
#include "rules/match_events.h"

#include <charconv>
#include <vector>

namespace zelmora {

namespace {

using platform::EventPayload;

// Puts separators only between fields, so a dice value 5 for seat 2 becomes "5;2". An empty field
// still keeps its place, as in "a;;b".
std::string Join(std::initializer_list<std::string> fields) {
  std::string out;
  bool first = true;
  for (const auto& f : fields) {
    if (!first) out += ';';
    out += f;
    first = false;
  }
  return out;
}

// Text fields never carry the separator; one typed by a player is replaced so
// the payload keeps its field count.
std::string Field(std::string text) {
  // The replacement is not undone on decoding: a name sent as "a;b" arrives as "a,b".
  for (char& c : text)
    if (c == ';') c = ',';
  return text;
}

// The payload's fields when it is a text of exactly `count` fields.
std::optional<std::vector<std::string_view>> Fields(const EventPayload& payload, size_t count,
                                                    std::string& error) {
  if (!payload.IsText()) {
    error = "payload is not a text";
    return std::nullopt;
  }
  // The fields are views, not copies, so decoders turn the text they keep into strings before
  // returning.
  std::vector<std::string_view> fields;
  std::string_view text = payload.AsText();
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(';', start);
    // The last field has no separator after it, so it takes the rest of the text. Even an empty
    // text therefore yields one field, an empty one.
    fields.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (fields.size() != count) {
    error = "expected " + std::to_string(count) + " fields, got " + std::to_string(fields.size());
    return std::nullopt;
  }
  return fields;
}

// Both bounds are inclusive. Unparsable text and a value out of range give the same error, which
// quotes the field: for a die, "7" and "x" fail alike.
std::optional<int> Number(std::string_view field, int min, int max, const char* what,
                          std::string& error) {
  auto value = ParseDecimal(field);
  if (!value || *value < min || *value > max) {
    error = std::string(what) + " is not a number in range: \"" + std::string(field) + "\"";
    return std::nullopt;
  }
  return value;
}

constexpr int kMaxSeat = 3;
constexpr int kMaxPawn = 3;
// The largest 32-bit int. As an upper bound it excludes nothing that parsing let through, so such
// fields are limited only from below.
constexpr int kMaxInt = 2147483647;

}  // namespace

std::optional<int> ParseDecimal(std::string_view field) {
  if (field.empty()) return std::nullopt;
  int value = 0;
  auto [ptr, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
  // Parsing stops at the first character that is no digit, so the end pointer must reach the
  // field's end: "12x" is refused, not read as 12. A number too large for an int sets the error
  // code.
  if (ec != std::errc() || ptr != field.data() + field.size()) return std::nullopt;
  return value;
}

bool IsCachedEvent(uint8_t code) {
  return code == Code(EnumGame::DiceRoll) || code == Code(EnumGame::PawnMove) ||
         code == Code(EnumRoomEvent::NextPlayerTurn) || code == Code(EnumRoomEvent::FinishedGame);
}

// Only the cache flag is set here; the other options keep their defaults.
platform::RaiseEventOptions OptionsFor(uint8_t code) {
  platform::RaiseEventOptions options;
  options.add_to_room_cache = IsCachedEvent(code);
  return options;
}

EventPayload EncodeDiceRoll(const DiceRollEvent& e) {
  return Join({std::to_string(e.value), std::to_string(e.seat)});
}
// The pawn comes before the seat here, while a pawn removal sends the seat first.
EventPayload EncodePawnMove(const PawnMoveEvent& e) {
  return Join({std::to_string(e.pawn), std::to_string(e.seat), std::to_string(e.value)});
}
EventPayload EncodePawnRemove(const PawnRemoveEvent& e) {
  return Join({std::to_string(e.seat), std::to_string(e.pawn)});
}
// Name and id go through Field because a stray separator in either would raise the count above the
// five that the decoder demands.
EventPayload EncodeAddBot(const AddBotEvent& e) {
  return Join({std::to_string(e.slot), std::to_string(e.avatarIndex), Field(e.name),
               std::to_string(e.coins), Field(e.id)});
}
EventPayload EncodeChat(const ChatEvent& e) {
  return Join({Field(e.text), Field(e.sender)});
}
EventPayload EncodeEmoji(const EmojiEvent& e) {
  return Join({std::to_string(e.emoji), Field(e.sender)});
}
EventPayload EncodeNextPlayerTurn(int seat) {
  return EventPayload(static_cast<int32_t>(seat));
}
EventPayload EncodeRollRequest(int seat) {
  return EventPayload(static_cast<int32_t>(seat));
}
// A single field needs no joining, but the separator is still replaced, or the decoder would count
// two fields.
EventPayload EncodeFinishedGame(const std::string& nickname) {
  return Field(nickname);
}
EventPayload EncodeReadyToPlay() {
  return EventPayload(static_cast<int32_t>(0));
}

Decoded<DiceRollEvent> DecodeDiceRoll(const EventPayload& payload) {
  Decoded<DiceRollEvent> out;
  auto f = Fields(payload, 2, out.error);
  if (!f) return out;
  auto value = Number((*f)[0], 1, 6, "dice value", out.error);
  // The seat is parsed only once the value has passed, so the error names the first bad field and
  // a later one cannot overwrite it. The decoders below chain their fields in the same way.
  auto seat = value ? Number((*f)[1], 0, kMaxSeat, "seat", out.error) : std::nullopt;
  if (value && seat) out.event = DiceRollEvent{*value, *seat};
  return out;
}

Decoded<PawnMoveEvent> DecodePawnMove(const EventPayload& payload) {
  Decoded<PawnMoveEvent> out;
  auto f = Fields(payload, 3, out.error);
  if (!f) return out;
  auto pawn = Number((*f)[0], 0, kMaxPawn, "pawn", out.error);
  auto seat = pawn ? Number((*f)[1], 0, kMaxSeat, "seat", out.error) : std::nullopt;
  auto value = seat ? Number((*f)[2], 1, 6, "dice value", out.error) : std::nullopt;
  if (pawn && seat && value) out.event = PawnMoveEvent{*pawn, *seat, *value};
  return out;
}

Decoded<PawnRemoveEvent> DecodePawnRemove(const EventPayload& payload) {
  Decoded<PawnRemoveEvent> out;
  auto f = Fields(payload, 2, out.error);
  if (!f) return out;
  auto seat = Number((*f)[0], 0, kMaxSeat, "seat", out.error);
  auto pawn = seat ? Number((*f)[1], 0, kMaxPawn, "pawn", out.error) : std::nullopt;
  if (seat && pawn) out.event = PawnRemoveEvent{*seat, *pawn};
  return out;
}

Decoded<AddBotEvent> DecodeAddBot(const EventPayload& payload) {
  Decoded<AddBotEvent> out;
  auto f = Fields(payload, 5, out.error);
  if (!f) return out;
  auto slot = Number((*f)[0], 0, 2, "slot", out.error);
  auto avatar = slot ? Number((*f)[1], 0, kMaxInt, "avatar index", out.error) : std::nullopt;
  // Coins are the fourth field, after the name at index 2. The name and id are taken as they come,
  // even when empty.
  auto coins = avatar ? Number((*f)[3], 0, kMaxInt, "coins", out.error) : std::nullopt;
  if (slot && avatar && coins) {
    out.event = AddBotEvent{*slot, *avatar, std::string((*f)[2]), *coins, std::string((*f)[4])};
  }
  return out;
}

Decoded<ChatEvent> DecodeChat(const EventPayload& payload) {
  Decoded<ChatEvent> out;
  auto f = Fields(payload, 2, out.error);
  if (f) out.event = ChatEvent{std::string((*f)[0]), std::string((*f)[1])};
  return out;
}

Decoded<EmojiEvent> DecodeEmoji(const EventPayload& payload) {
  Decoded<EmojiEvent> out;
  auto f = Fields(payload, 2, out.error);
  if (!f) return out;
  // Any index from 0 up passes, as no emoji count is known here.
  auto emoji = Number((*f)[0], 0, kMaxInt, "emoji index", out.error);
  if (emoji) out.event = EmojiEvent{*emoji, std::string((*f)[1])};
  return out;
}

Decoded<int> DecodeRollRequest(const EventPayload& payload) {
  // The same form as a turn end: one seat as an integer.
  return DecodeNextPlayerTurn(payload);
}

Decoded<int> DecodeNextPlayerTurn(const EventPayload& payload) {
  Decoded<int> out;
  // The payload must be an integer by type: the text "2" is refused although it would parse.
  if (!payload.IsInt()) {
    out.error = "payload is not an integer";
  } else if (payload.AsInt() < 0 || payload.AsInt() > kMaxSeat) {
    out.error = "seat out of range: " + std::to_string(payload.AsInt());
  } else {
    out.event = payload.AsInt();
  }
  return out;
}

Decoded<std::string> DecodeFinishedGame(const EventPayload& payload) {
  Decoded<std::string> out;
  auto f = Fields(payload, 1, out.error);
  // The field count cannot catch a missing nickname, since an empty text still splits into one
  // field.
  if (f && (*f)[0].empty()) out.error = "empty nickname";
  if (f && !(*f)[0].empty()) out.event = std::string((*f)[0]);
  return out;
}

}  // namespace zelmora
