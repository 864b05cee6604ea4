#pragma once
// Limits that keep one hostile client from growing the room service without
// bound. Every request beyond a limit is refused with a clear error and
// changes nothing.

#include <cstddef>
#include <cstdint>

namespace zelmora::services {

struct RoomLimits {
  // Bytes of an event's text payload.
  size_t max_payload_bytes = 1024;
  size_t max_cached_events_per_room = 4096;
  // Bytes of a room's event cache (Room::cache_bytes): a joiner's replay
  // must fit its connection's queue with room to spare (the server's
  // max_queued_bytes is 4 MiB, and escaping can grow a text sixfold). A
  // cached event beyond it is refused and ends the match: the room closes.
  size_t max_cached_event_bytes_per_room = 256 * 1024;
  // Rooms in which one user (account) holds a place at once (active or
  // inactive).
  int max_rooms_per_connection = 4;
  // Rooms alive in the whole service.
  size_t max_rooms = 10000;
  int max_players_per_room = 16;
  // Room names, nicknames and user ids.
  size_t max_name_length = 64;
  size_t max_property_key_length = 32;
  // Bytes of a text property value (the bot script is about 1 KiB).
  size_t max_property_value_bytes = 4096;
  size_t max_properties_per_room = 32;
  // A longer player time to live asked for is cut to this.
  int max_player_ttl_ms = 5 * 60 * 1000;
  // A room none of whose players is connected is removed this long after
  // the last one went, whatever its players' time to live.
  int64_t idle_room_ttl_ms = 30 * 1000;
  int64_t max_keep_alive_ms = 60 * 60 * 1000;
  // Match events the referee refuses from one connection in one room before
  // it is taken out of the room as one that left.
  int max_refused_events = 20;
  // Lobby updates one member gets (a change, or the whole list for a
  // client that does not take changes): on average, and at once. A member
  // past it gets what it missed later, in one update.
  double lobby_updates_per_second = 5;
  double lobby_update_burst = 20;
  // Rooms a member behind may have missed before it gets the whole list
  // instead of their changes.
  size_t max_lobby_pending = 64;
};

}  // namespace zelmora::services
