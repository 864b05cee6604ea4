#pragma once
// One room of the room service: its players in join order, the master client,
// properties, flags and the event cache. Holds state and the rules on it; the
// caller (RoomServiceLogic) validates requests and tells the players.

#include <cstdint>
#include <string>
#include <vector>

#include "services/rooms/room_kind.h"
#include "services/rooms/room_messages.h"

namespace zelmora::services {

struct RoomMember {
  RoomPlayer player;
  // 0 while the player is inactive.
  ConnectionId connection = 0;
  int64_t inactive_since_ms = 0;
};

struct CachedEvent {
  uint8_t code = 0;
  EventPayload payload;
  int sender_actor = 0;
};

class Room {
 public:
  // `serial` orders rooms by creation (oldest first in lists and random joins).
  Room(std::string name, const RoomOptions& options, uint64_t serial);

  const std::string& name() const { return name_; }
  uint64_t serial() const { return serial_; }
  // Fixed at creation from the properties the room was made with.
  RoomKind kind() const { return kind_; }
  int max_players() const { return max_players_; }
  int player_ttl_ms() const { return player_ttl_ms_; }
  bool is_open() const { return is_open_; }
  bool is_visible() const { return is_visible_; }
  int master_actor() const { return master_actor_; }
  const RoomProperties& properties() const { return properties_; }
  const std::vector<RoomMember>& members() const { return members_; }
  const std::vector<CachedEvent>& cache() const { return cache_; }

  // Inactive players count: they keep their place.
  int PlayerCount() const { return static_cast<int>(members_.size()); }
  bool IsFull() const { return PlayerCount() >= max_players_; }
  bool IsEmpty() const { return members_.empty(); }
  // Shown in the lobby's list (and open to random joins): visible, open and
  // not private; a private room is found only by its code.
  bool IsListed() const { return is_visible_ && is_open_ && kind_ != RoomKind::Private; }

  RoomMember* FindByConnection(ConnectionId connection);
  RoomMember* FindByUser(const std::string& user_id);
  const RoomMember* FindByActor(int actor_number) const;

  // Appends an active player; he becomes master when nobody holds the role.
  const RoomPlayer& AddPlayer(ConnectionId connection, std::string nickname, std::string user_id);
  // Gives an inactive member his place back under a new connection.
  void Reactivate(RoomMember& member, ConnectionId connection, std::string nickname);
  // The player leaves: marked inactive when `keep_place` and the room keeps
  // places, else removed; `connection_lost` marks a kept place whose player
  // lost his connection rather than left. Returns the player as he is
  // afterwards.
  RoomPlayer Depart(int actor_number, bool keep_place, int64_t now_ms,
                    bool connection_lost = false);
  // Removes inactive players whose time to live has run out, in join order.
  std::vector<RoomPlayer> ExpireInactive(int64_t now_ms);
  // Gives the master role to the first active player in join order when the
  // current master is gone or inactive (0 when none is active). True on change.
  bool ElectMaster();
  // Hands the role to an active player. False when `actor_number` is not one.
  bool HandOverMaster(int actor_number);

  // Applies `changes` (None removes a key) and returns the keys whose value
  // really changed.
  RoomProperties ApplyProperties(const RoomProperties& changes);
  // The number of properties after `changes` would be applied.
  size_t PropertyCountAfter(const RoomProperties& changes) const;
  // True when any key of `changed` is shown in the lobby.
  bool TouchesLobbyKeys(const RoomProperties& changed) const;
  void SetOpen(bool open) { is_open_ = open; }
  void SetVisible(bool visible) { is_visible_ = visible; }

  // Exact equality, type included, on every expected key; `expected_max` 0
  // accepts any maximum.
  bool Matches(const RoomProperties& expected, int expected_max) const;

  void AddToCache(CachedEvent event) {
    cache_bytes_ += CachedBytes(event);
    cache_.push_back(std::move(event));
  }
  // What the cache costs a joiner's queue: its events' frames, about.
  size_t cache_bytes() const { return cache_bytes_; }
  // An event's share of cache_bytes(): its payload and its frame's fields.
  static size_t CachedBytes(const CachedEvent& event) {
    return 64 + (event.payload.IsText() ? event.payload.AsText().size() : 0);
  }

  // Connections of the active players, in join order, leaving out `except`.
  std::vector<ConnectionId> ActiveConnections(ConnectionId except = 0) const;
  RoomSnapshot Snapshot() const;
  RoomInfo LobbyEntry() const;

 private:
  std::string name_;
  uint64_t serial_;
  RoomKind kind_;
  int max_players_;
  int player_ttl_ms_;
  bool is_open_;
  bool is_visible_;
  RoomProperties properties_;
  std::vector<std::string> lobby_keys_;
  std::vector<RoomMember> members_;
  std::vector<CachedEvent> cache_;
  size_t cache_bytes_ = 0;
  int master_actor_ = 0;
  int next_actor_ = 1;
};

}  // namespace zelmora::services
