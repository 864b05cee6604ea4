#pragma once
// The room service's protocol as plain values: what a client asks
// (RoomRequest) and what the service tells a client (RoomNotice). The logic
// speaks only these; the in-process transport passes them as they are and the
// network server encodes them, so the semantics live in one place.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/room_types.h"

namespace zelmora::services {

using platform::DisconnectCause;
using platform::EventPayload;
using platform::RoomError;
using platform::RoomErrorCode;
using platform::RoomInfo;
using platform::RoomOptions;
using platform::RoomPlayer;
using platform::RoomProperties;
using platform::RoomSnapshot;
using platform::RoomValue;

// Identifies one client connection; given out by RoomServiceLogic::Open.
using ConnectionId = uint64_t;

namespace room_request {
struct Authenticate {
  std::string user_id;
  std::map<std::string, std::string> parameters;  // "username", "Token"
};
struct JoinLobby {
  // The client applies room_list_changed notices; without, it gets the
  // whole list after each change (clients of before).
  bool changes = false;
};
struct LeaveLobby {};
struct JoinRandom {
  RoomProperties expected;
  int expected_max_players = 0;
  std::string nickname;
};
struct Create {
  std::string name;  // empty: the service chooses
  RoomOptions options;
  std::string nickname;
};
struct Join {
  std::string name;
  std::string nickname;
};
struct Leave {
  bool become_inactive = false;
};
struct SetProperties {
  RoomProperties changes;
};
struct SetFlags {
  std::optional<bool> open;
  std::optional<bool> visible;
};
struct SetMaster {
  int actor_number = 0;
};
struct RaiseEvent {
  uint8_t code = 0;
  EventPayload payload;
  bool add_to_cache = false;
};
struct SetKeepAlive {
  int64_t keep_alive_ms = 0;
};
struct Ping {
  int64_t client_time_ms = 0;
};
struct Disconnect {};
}  // namespace room_request

using RoomRequest =
    std::variant<room_request::Authenticate, room_request::JoinLobby, room_request::LeaveLobby,
                 room_request::JoinRandom, room_request::Create, room_request::Join,
                 room_request::Leave, room_request::SetProperties, room_request::SetFlags,
                 room_request::SetMaster, room_request::RaiseEvent, room_request::SetKeepAlive,
                 room_request::Ping, room_request::Disconnect>;

// Which request a RequestFailed notice answers.
enum class RoomRequestKind {
  Authenticate,
  JoinLobby,
  LeaveLobby,
  JoinRandom,
  Create,
  Join,
  Leave,
  SetProperties,
  SetFlags,
  SetMaster,
  RaiseEvent,
  SetKeepAlive,
};

namespace room_notice {
struct Connected {};
struct Disconnected {
  DisconnectCause cause = DisconnectCause::ConnectionLost;
  std::string message;
};
struct JoinedLobby {};
struct LeftLobby {};
struct RoomList {
  std::vector<RoomInfo> rooms;
};
// What changed in the lobby's list since the last list or change this
// member got: rooms added or changed (in list order for new ones) and the
// names of rooms that left it.
struct RoomListChanged {
  std::vector<RoomInfo> updated;
  std::vector<std::string> removed;
};
struct Created {};
struct Joined {
  RoomSnapshot room;
  int local_actor = 0;
  // How many of the Event notices that follow are the room's cache.
  int cached_events = 0;
};
struct RequestFailed {
  RoomRequestKind request = RoomRequestKind::Join;
  RoomError error;
};
struct LeftRoom {};
struct PlayerEntered {
  RoomPlayer player;
};
struct PlayerLeft {
  RoomPlayer player;  // is_inactive: the place is kept; connection_lost: he may come back
};
struct MasterSwitched {
  int actor_number = 0;
};
struct PropertiesChanged {
  RoomProperties changed;  // a removed key carries a None value
};
struct FlagsChanged {
  bool open = true;
  bool visible = true;
};
struct Event {
  uint8_t code = 0;
  EventPayload payload;
  int sender_actor = 0;
};
struct Pong {
  int64_t client_time_ms = 0;
};
// The room asked for (by name or at random) is held by another node of the
// cluster: the client connects to `address` ("host:port") with `token`, a
// short-lived join token in place of its room token, and asks again there.
struct Redirected {
  std::string address;
  std::string token;
};
}  // namespace room_notice

using RoomNotice =
    std::variant<room_notice::Connected, room_notice::Disconnected, room_notice::JoinedLobby,
                 room_notice::LeftLobby, room_notice::RoomList, room_notice::RoomListChanged,
                 room_notice::Created, room_notice::Joined, room_notice::RequestFailed,
                 room_notice::LeftRoom, room_notice::PlayerEntered, room_notice::PlayerLeft,
                 room_notice::MasterSwitched, room_notice::PropertiesChanged,
                 room_notice::FlagsChanged, room_notice::Event, room_notice::Pong,
                 room_notice::Redirected>;

// Receives every notice the logic produces, addressed to one connection.
class RoomNoticeSink {
 public:
  virtual ~RoomNoticeSink() = default;
  virtual void Deliver(ConnectionId connection, RoomNotice notice) = 0;
  // One notice for several connections (an event to a room), in this order;
  // a sink that encodes can encode it once.
  virtual void DeliverAll(const std::vector<ConnectionId>& connections, RoomNotice notice) {
    for (ConnectionId id : connections) Deliver(id, notice);
  }
};

}  // namespace zelmora::services
