#pragma once
// Value types shared by the room service client interface and its implementations:
// typed values for events and room properties, room and player descriptions,
// room options and the reasons a request can be refused.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace zelmora::platform {

// A value that keeps its type across the wire: nothing, a 32-bit integer or a
// text. An integer sent stays an integer; a text "3" never equals the integer 3.
class RoomValue {
 public:
  enum class Kind { None, Int, Text };

  RoomValue() = default;
  RoomValue(int32_t value) : value_(value) {}
  RoomValue(std::string value) : value_(std::move(value)) {}
  RoomValue(const char* value) : value_(std::string(value)) {}

  Kind kind() const { return static_cast<Kind>(value_.index()); }
  bool IsNone() const { return kind() == Kind::None; }
  bool IsInt() const { return kind() == Kind::Int; }
  bool IsText() const { return kind() == Kind::Text; }

  // The integer, or 0 when the value is not an integer.
  int32_t AsInt() const { return IsInt() ? std::get<int32_t>(value_) : 0; }
  // The text, or an empty text when the value is not a text.
  const std::string& AsText() const {
    static const std::string kEmpty;
    return IsText() ? std::get<std::string>(value_) : kEmpty;
  }

  bool operator==(const RoomValue&) const = default;

 private:
  std::variant<std::monostate, int32_t, std::string> value_;
};

// Payload of a custom event.
using EventPayload = RoomValue;

// Room properties by key. Setting a key to a None value removes it.
using RoomProperties = std::map<std::string, RoomValue>;

// A room made with the matchmaking filter "m" or a stake "pc" holds a match
// that the game server referees; any other room only relays its events.
inline bool IsRefereedRoom(const RoomProperties& properties) {
  return properties.count("m") > 0 || properties.count("pc") > 0;
}

// A player as the room service knows him. Actor numbers are unique within a
// room and grow in join order.
struct RoomPlayer {
  int actor_number = 0;
  std::string nickname;
  std::string user_id;
  // Left as inactive: keeps his place until the room's player time to live ends.
  bool is_inactive = false;
  // Inactive because his connection ended, not because he left: he may come
  // back (join the room again by name) until his time to live ends.
  bool connection_lost = false;

  bool operator==(const RoomPlayer&) const = default;
};

// One entry of the lobby's room list.
struct RoomInfo {
  std::string name;
  int player_count = 0;
  int max_players = 0;
  bool is_open = true;
  // Only the properties the creator listed as lobby-visible.
  RoomProperties properties;

  bool operator==(const RoomInfo&) const = default;
};

// Options for creating a room.
struct RoomOptions {
  int max_players = 4;
  bool is_visible = true;
  bool is_open = true;
  // How long a player who left as inactive keeps his place; 0 removes him at once.
  int player_ttl_ms = 0;
  RoomProperties custom_properties;
  // Keys of custom_properties shown in the lobby's room list.
  std::vector<std::string> lobby_property_keys;
};

// The room the local player is in, as last reported by the service.
struct RoomSnapshot {
  std::string name;
  int max_players = 0;
  bool is_open = true;
  bool is_visible = true;
  int player_ttl_ms = 0;
  RoomProperties properties;
  std::vector<std::string> lobby_property_keys;
  // In join order, inactive players included.
  std::vector<RoomPlayer> players;
  // 0 while no active player is left.
  int master_actor = 0;

  int PlayerCount() const { return static_cast<int>(players.size()); }
  // The player with that actor number, or nullptr.
  const RoomPlayer* FindPlayer(int actor_number) const {
    for (const RoomPlayer& p : players)
      if (p.actor_number == actor_number) return &p;
    return nullptr;
  }
  const RoomPlayer* MasterClient() const { return FindPlayer(master_actor); }
};

// Why the service refused a request.
enum class RoomErrorCode {
  NotConnected,
  AuthenticationFailed,
  InvalidRequest,
  InvalidName,
  InvalidProperty,
  NameTaken,
  RoomNotFound,
  RoomFull,
  RoomClosed,
  NoMatchFound,
  AlreadyInRoom,
  NotInRoom,
  NotMasterClient,
  InvalidTarget,
  PayloadTooLarge,
  EventCacheFull,
  TooManyRooms,
  ServiceFull,
  // The request is well formed, but the room does not let this player do it.
  NotPermitted,
  // The server's referee refused a match event: the game's rules do not allow it.
  RuleRefused,
  // The account cannot pay the match's stake: the server took the player out
  // of the room as the match started.
  StakeNotPaid,
};

struct RoomError {
  RoomErrorCode code = RoomErrorCode::InvalidRequest;
  std::string message;
};

// Name of the code, e.g. "NameTaken", for log lines.
inline const char* ToString(RoomErrorCode code) {
  static const char* const kNames[] = {"NotConnected",    "AuthenticationFailed",
                                       "InvalidRequest",  "InvalidName",
                                       "InvalidProperty", "NameTaken",
                                       "RoomNotFound",    "RoomFull",
                                       "RoomClosed",      "NoMatchFound",
                                       "AlreadyInRoom",   "NotInRoom",
                                       "NotMasterClient", "InvalidTarget",
                                       "PayloadTooLarge", "EventCacheFull",
                                       "TooManyRooms",    "ServiceFull",
                                       "NotPermitted",    "RuleRefused",
                                       "StakeNotPaid"};
  static_assert(std::size(kNames) == static_cast<size_t>(RoomErrorCode::StakeNotPaid) + 1);
  return kNames[static_cast<int>(code)];
}

// Why a connection ended.
enum class DisconnectCause {
  ClientRequest,         // the client asked to disconnect
  AuthenticationFailed,  // the token was refused
  KeepAliveTimeout,      // the service heard nothing for longer than the keep-alive
  ConnectionLost,        // the transport went away
};

inline const char* ToString(DisconnectCause cause) {
  static const char* const kNames[] = {"ClientRequest", "AuthenticationFailed", "KeepAliveTimeout",
                                       "ConnectionLost"};
  static_assert(std::size(kNames) == static_cast<size_t>(DisconnectCause::ConnectionLost) + 1);
  return kNames[static_cast<int>(cause)];
}

// Room operations that can fail after being sent, for OnRoomOperationFailed.
enum class RoomOperation { SetProperties, SetFlags, SetMasterClient, RaiseEvent, LeaveRoom };

}  // namespace zelmora::platform
