#pragma once
// The real-time room service as the game sees it on one device: connection with
// custom authentication, the lobby and its room list, matchmaking, rooms, the
// master client and custom events.
//
// Requests return at once; their results arrive later as listener callbacks on
// the device's main thread, never inside the call that caused them. Events and
// callbacks from one sender arrive complete and in the order they were sent.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/room_types.h"

namespace zelmora::platform {

// Receives the room service's callbacks. Every method has an empty default so a
// component overrides only what it handles.
class RoomServiceListener {
 public:
  virtual ~RoomServiceListener() = default;

  // Connected and authenticated; also sent again after leaving a room.
  virtual void OnConnectedToMaster() {}
  virtual void OnDisconnected(DisconnectCause /*cause*/) {}
  virtual void OnJoinedLobby() {}
  // The lobby was left, by request or because a room was entered.
  virtual void OnLeftLobby() {}
  // The complete list of visible rooms; each update replaces the previous one.
  virtual void OnRoomListUpdate(const std::vector<RoomInfo>& /*rooms*/) {}

  // Sent to the creator before OnJoinedRoom.
  virtual void OnCreatedRoom() {}
  virtual void OnCreateRoomFailed(const RoomError& /*error*/) {}
  virtual void OnJoinedRoom() {}
  virtual void OnJoinRoomFailed(const RoomError& /*error*/) {}
  virtual void OnJoinRandomFailed(const RoomError& /*error*/) {}
  virtual void OnLeftRoom() {}

  virtual void OnPlayerEnteredRoom(const RoomPlayer& /*player*/) {}
  // `player.is_inactive` tells an inactive leave (place kept) from a removal;
  // `player.connection_lost` a lost connection (he may come back) from a leave.
  virtual void OnPlayerLeftRoom(const RoomPlayer& /*player*/) {}
  virtual void OnMasterClientSwitched(const RoomPlayer& /*new_master*/) {}
  // Only the keys that changed; a removed key carries a None value.
  virtual void OnRoomPropertiesChanged(const RoomProperties& /*changed*/) {}

  // A custom event from another player (cached events replay in order on join).
  virtual void OnEvent(uint8_t /*code*/, const EventPayload& /*payload*/, int /*sender_actor*/) {}
  // The room's cached events that follow OnJoinedRoom have all been passed to
  // OnEvent (at once after OnJoinedRoom when the cache is empty); the events
  // after this one are live.
  virtual void OnCacheReplayed() {}
  // A room request sent without a direct callback was refused; nothing changed.
  virtual void OnRoomOperationFailed(RoomOperation /*operation*/, const RoomError& /*error*/) {}
};

// Custom authentication: the service checks "Token" against "username".
struct RoomAuthValues {
  std::string user_id;
  std::map<std::string, std::string> parameters;
};

// Delivery options of a custom event; receivers are always the other players.
struct RaiseEventOptions {
  // The room keeps the event and replays it to players who join later.
  bool add_to_room_cache = false;
};

class RoomService {
 public:
  virtual ~RoomService() = default;

  // Listeners are called in the order they were added. Adding or removing one
  // from inside a callback is allowed and takes effect at once.
  virtual void AddListener(RoomServiceListener* listener) = 0;
  virtual void RemoveListener(RoomServiceListener* listener) = 0;

  // Credentials used by Connect and by every later reconnection.
  virtual void SetAuthValues(RoomAuthValues auth) = 0;
  // Starts connecting with the stored credentials. Returns false, and does
  // nothing, while a connection is up or under way.
  virtual bool Connect() = 0;
  virtual void Disconnect() = 0;

  // Connection state as of the last delivered callback.
  virtual bool IsConnected() const = 0;          // connecting or connected
  virtual bool IsConnectedAndReady() const = 0;  // authenticated, requests accepted
  virtual bool InLobby() const = 0;
  virtual bool InRoom() const = 0;

  // The nickname others see; sent with every room join or creation.
  virtual void SetNickname(std::string nickname) = 0;
  virtual const std::string& Nickname() const = 0;

  // How long the service keeps this connection when the app stops sending
  // keep-alives (in the background).
  virtual void SetKeepAliveInBackground(double seconds) = 0;
  // Last measured round trip in milliseconds; 0 before the first measure.
  virtual int RoundTripMs() const = 0;
  // Sends whatever outgoing messages are still queued.
  virtual void SendOutgoingCommands() = 0;

  // Lobby and matchmaking. Each returns false, and sends nothing, when the
  // connection is not ready (or, for joins, when already in a room).
  virtual bool JoinLobby() = 0;
  virtual bool LeaveLobby() = 0;
  // Joins the oldest open, visible, not full room whose properties equal every
  // expected one (type included). `expected_max_players` 0 accepts any maximum.
  virtual bool JoinRandomRoom(const RoomProperties& expected, int expected_max_players = 0) = 0;
  // An empty name lets the service choose a unique one.
  virtual bool CreateRoom(const std::string& name, const RoomOptions& options) = 0;
  virtual bool JoinRoom(const std::string& name) = 0;
  // With `become_inactive` the place is kept for the room's player time to live.
  virtual bool LeaveRoom(bool become_inactive = false) = 0;

  // The current room, or nullptr outside a room.
  virtual const RoomSnapshot* CurrentRoom() const = 0;
  // The local player's actor number in the current room, 0 outside.
  virtual int LocalActorNumber() const = 0;
  virtual bool IsMasterClient() const = 0;

  // Room changes, sent to the service; refusals come as OnRoomOperationFailed.
  virtual bool SetRoomProperties(const RoomProperties& changes) = 0;
  virtual bool SetRoomOpen(bool open) = 0;
  virtual bool SetRoomVisible(bool visible) = 0;
  // Only the master client may hand the role to another active player.
  virtual bool SetMasterClient(int actor_number) = 0;
  virtual bool RaiseEvent(uint8_t code, const EventPayload& payload,
                          const RaiseEventOptions& options) = 0;
};

}  // namespace zelmora::platform
