/*
 * Keeps a room's members in one vector in join order, and the rest follows from that order: who
 * becomes master, who expires first, how snapshots list players. Active members have a connection,
 * inactive ones have 0 and keep their place until ExpireInactive drops them. AddPlayer and
 * Reactivate elect a master themselves, but Depart and ExpireInactive leave the role alone, so
 * ElectMaster must be called after them to move it.
 */
#include "services/rooms/room.h"

#include <algorithm>

namespace zelmora::services {

Room::Room(std::string name, const RoomOptions& options, uint64_t serial)
    : name_(std::move(name)),
      serial_(serial),
      kind_(ClassifyRoom(options.custom_properties)),
      max_players_(options.max_players),
      player_ttl_ms_(options.player_ttl_ms),
      is_open_(options.is_open),
      is_visible_(options.is_visible),
      lobby_keys_(options.lobby_property_keys) {
  // Goes through ApplyProperties rather than copying the map, so a None among the options is never
  // stored.
  ApplyProperties(options.custom_properties);
}

RoomMember* Room::FindByConnection(ConnectionId connection) {
  // Every inactive member has connection 0, so without the second test a lookup of 0 would return
  // one of them.
  for (RoomMember& m : members_)
    if (m.connection == connection && connection != 0) return &m;
  return nullptr;
}

// Finds inactive members as well, so a user who comes back can be matched to his kept place and
// passed to Reactivate.
RoomMember* Room::FindByUser(const std::string& user_id) {
  for (RoomMember& m : members_)
    if (m.player.user_id == user_id) return &m;
  return nullptr;
}

const RoomMember* Room::FindByActor(int actor_number) const {
  for (const RoomMember& m : members_)
    if (m.player.actor_number == actor_number) return &m;
  return nullptr;
}

const RoomPlayer& Room::AddPlayer(ConnectionId connection, std::string nickname,
                                  std::string user_id) {
  RoomMember member;
  // Numbers are not reused within a room: after actors 1 and 2 join and 2 is removed, the next
  // player is 3. They start at 1, which leaves 0 free to mean no master.
  member.player.actor_number = next_actor_++;
  member.player.nickname = std::move(nickname);
  member.player.user_id = std::move(user_id);
  member.connection = connection;
  members_.push_back(std::move(member));
  ElectMaster();
  // The reference points into members_, so it holds only until the next member is added or erased.
  return members_.back().player;
}

void Room::Reactivate(RoomMember& member, ConnectionId connection, std::string nickname) {
  member.connection = connection;
  member.player.nickname = std::move(nickname);
  member.player.is_inactive = false;
  member.player.connection_lost = false;
  member.inactive_since_ms = 0;
  // Takes the role only if no active member has it; a former master whose role has moved on comes
  // back as an ordinary player.
  ElectMaster();
}

RoomPlayer Room::Depart(int actor_number, bool keep_place, int64_t now_ms, bool connection_lost) {
  auto it = std::find_if(members_.begin(), members_.end(), [&](const RoomMember& m) {
    return m.player.actor_number == actor_number;
  });
  if (it == members_.end()) return {};
  // With a time to live of 0 the player is removed even when `keep_place` is set.
  if (keep_place && player_ttl_ms_ > 0) {
    it->connection = 0;
    it->player.is_inactive = true;
    it->player.connection_lost = connection_lost;
    it->inactive_since_ms = now_ms;
    return it->player;
  }
  // Copied before the erase destroys the element. The flags are cleared because a client keeps a
  // leaving player in its view while is_inactive is set.
  RoomPlayer gone = it->player;
  gone.is_inactive = false;
  gone.connection_lost = false;
  members_.erase(it);
  return gone;
}

std::vector<RoomPlayer> Room::ExpireInactive(int64_t now_ms) {
  std::vector<RoomPlayer> expired;
  for (auto it = members_.begin(); it != members_.end();) {
    // With a time to live of 5000, a player inactive since 1000 is dropped from 6000 on.
    if (it->player.is_inactive && now_ms - it->inactive_since_ms >= player_ttl_ms_) {
      expired.push_back(it->player);
      expired.back().is_inactive = false;
      expired.back().connection_lost = false;
      it = members_.erase(it);
    } else {
      ++it;
    }
  }
  return expired;
}

bool Room::ElectMaster() {
  const RoomMember* current = FindByActor(master_actor_);
  if (current && !current->player.is_inactive) return false;
  const int before = master_actor_;
  // Cleared first, so the role falls to 0 when the loop finds nobody active. If master 1 is
  // inactive and 2 is active, 2 takes over and the result is true.
  master_actor_ = 0;
  for (const RoomMember& m : members_) {
    if (!m.player.is_inactive) {
      master_actor_ = m.player.actor_number;
      break;
    }
  }
  return master_actor_ != before;
}

bool Room::HandOverMaster(int actor_number) {
  const RoomMember* target = FindByActor(actor_number);
  if (!target || target->player.is_inactive) return false;
  master_actor_ = actor_number;
  return true;
}

// Removed keys appear in the result with the value None, which is how a client's view knows to
// erase them. Removing an absent key or setting an equal value is left out.
RoomProperties Room::ApplyProperties(const RoomProperties& changes) {
  RoomProperties changed;
  for (const auto& [key, value] : changes) {
    auto it = properties_.find(key);
    if (value.IsNone()) {
      if (it == properties_.end()) continue;
      properties_.erase(it);
    } else {
      if (it != properties_.end() && it->second == value) continue;
      properties_[key] = value;
    }
    changed[key] = value;
  }
  return changed;
}

// Only removals of present keys and additions of absent ones count: 3 properties, one removed and
// two new ones set, give 4.
size_t Room::PropertyCountAfter(const RoomProperties& changes) const {
  size_t count = properties_.size();
  for (const auto& [key, value] : changes) {
    const bool present = properties_.count(key) > 0;
    if (value.IsNone() && present) --count;
    if (!value.IsNone() && !present) ++count;
  }
  return count;
}

bool Room::TouchesLobbyKeys(const RoomProperties& changed) const {
  for (const auto& entry : changed)
    if (std::find(lobby_keys_.begin(), lobby_keys_.end(), entry.first) != lobby_keys_.end())
      return true;
  return false;
}

bool Room::Matches(const RoomProperties& expected, int expected_max) const {
  if (expected_max > 0 && expected_max != max_players_) return false;
  for (const auto& [key, value] : expected) {
    auto it = properties_.find(key);
    // A missing key fails even when None is expected, since None is never stored.
    if (it == properties_.end() || !(it->second == value)) return false;
  }
  return true;
}

std::vector<ConnectionId> Room::ActiveConnections(ConnectionId except) const {
  std::vector<ConnectionId> out;
  for (const RoomMember& m : members_)
    if (m.connection != 0 && m.connection != except) out.push_back(m.connection);
  return out;
}

RoomSnapshot Room::Snapshot() const {
  RoomSnapshot s;
  s.name = name_;
  s.max_players = max_players_;
  s.is_open = is_open_;
  s.is_visible = is_visible_;
  s.player_ttl_ms = player_ttl_ms_;
  s.properties = properties_;
  s.lobby_property_keys = lobby_keys_;
  for (const RoomMember& m : members_) s.players.push_back(m.player);
  s.master_actor = master_actor_;
  return s;
}

RoomInfo Room::LobbyEntry() const {
  RoomInfo info;
  info.name = name_;
  info.player_count = PlayerCount();
  info.max_players = max_players_;
  info.is_open = is_open_;
  for (const std::string& key : lobby_keys_) {
    auto it = properties_.find(key);
    if (it != properties_.end()) info.properties[key] = it->second;
  }
  return info;
}

}  // namespace zelmora::services
