#pragma once
// The wire format between the devices of one room: event codes, their
// payloads (nothing, a 32-bit integer, or ";"-separated text fields) and
// delivery options. Every sender encodes and every receiver decodes here, so
// the format exists once. Decoders never throw: a payload of the wrong type,
// the wrong field count, or a field that is not a decimal integer in range
// yields nothing and a reason for the log.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/room_service.h"
#include "platform/room_types.h"

namespace zelmora {

enum class EnumGame : uint8_t { DiceRoll = 50, PawnMove = 51, PawnRemove = 52 };

enum class EnumRoomEvent : uint8_t {
  BeginPrivateGame = 171,
  NextPlayerTurn = 172,
  AddBotWithData = 173,
  StartGame = 174,
  SendChatMessage = 175,
  SendChatEmojiMessage = 176,
  AddFriend = 177,
  FinishedGame = 178,
  ReadyToPlay = 179,
};

// Asks the game server for a seat's roll; the server answers every device
// of the room, the asker too, with the DiceRoll.
constexpr uint8_t kRollRequestCode = 53;

// Sent by the room owner's match board when it starts; nobody acts on it.
constexpr uint8_t kGameStartMarkerCode = 198;

constexpr uint8_t Code(EnumGame code) {
  return static_cast<uint8_t>(code);
}
constexpr uint8_t Code(EnumRoomEvent code) {
  return static_cast<uint8_t>(code);
}

// Whether the room keeps events of `code` for players who join later
// (rolls, moves, turn ends and finishes).
bool IsCachedEvent(uint8_t code);
platform::RaiseEventOptions OptionsFor(uint8_t code);

struct DiceRollEvent {
  int value;  // 1..6
  int seat;
};
struct PawnMoveEvent {
  int pawn;  // 0..3
  int seat;
  int value;  // the dice value played, 1..6
};
struct PawnRemoveEvent {
  int seat;
  int pawn;
};
struct AddBotEvent {
  int slot;  // waiting-room slot 0..2
  int avatarIndex;
  std::string name;
  int coins;
  std::string id;  // "_BOT" + slot
};
struct ChatEvent {
  std::string text;
  std::string sender;
};
struct EmojiEvent {
  int emoji;
  std::string sender;
};

// A decode result: the event, or the reason it was refused.
template <class T>
struct Decoded {
  std::optional<T> event;
  std::string error;
  explicit operator bool() const { return event.has_value(); }
  const T& operator*() const { return *event; }
  const T* operator->() const { return &*event; }
};

platform::EventPayload EncodeDiceRoll(const DiceRollEvent& e);
platform::EventPayload EncodePawnMove(const PawnMoveEvent& e);
platform::EventPayload EncodePawnRemove(const PawnRemoveEvent& e);
platform::EventPayload EncodeAddBot(const AddBotEvent& e);
platform::EventPayload EncodeChat(const ChatEvent& e);
platform::EventPayload EncodeEmoji(const EmojiEvent& e);
// Roll request: the seat to roll for, as an integer.
platform::EventPayload EncodeRollRequest(int seat);
// Turn end: the seat whose turn ended, as an integer.
platform::EventPayload EncodeNextPlayerTurn(int seat);
// Finish: the finisher's nickname as the only field.
platform::EventPayload EncodeFinishedGame(const std::string& nickname);
// Readiness: the integer 0.
platform::EventPayload EncodeReadyToPlay();

Decoded<DiceRollEvent> DecodeDiceRoll(const platform::EventPayload& payload);
Decoded<PawnMoveEvent> DecodePawnMove(const platform::EventPayload& payload);
Decoded<PawnRemoveEvent> DecodePawnRemove(const platform::EventPayload& payload);
Decoded<AddBotEvent> DecodeAddBot(const platform::EventPayload& payload);
Decoded<ChatEvent> DecodeChat(const platform::EventPayload& payload);
Decoded<EmojiEvent> DecodeEmoji(const platform::EventPayload& payload);
Decoded<int> DecodeNextPlayerTurn(const platform::EventPayload& payload);
Decoded<int> DecodeRollRequest(const platform::EventPayload& payload);
Decoded<std::string> DecodeFinishedGame(const platform::EventPayload& payload);

// Strict decimal parse of a whole field ("-" allowed, no spaces, no "+").
std::optional<int> ParseDecimal(std::string_view field);

}  // namespace zelmora
