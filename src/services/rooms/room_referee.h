#pragma once
// The hook through which a game's referee watches the rooms of the room
// service: it may change the properties a room is made with, and it sees
// every custom event before it is relayed and says what becomes of it. The
// room logic calls it on its own thread, for both transports; without one
// the service relays every event as it came.

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "services/rooms/room.h"

namespace zelmora::services {

// What becomes of one raised event.
struct RefereeVerdict {
  enum class Action {
    Relay,    // to the other players, as it came
    Refuse,   // to nobody; the sender hears `error`
    Drop,     // to nobody, and the sender hears nothing: it repeats what the
              // match already has
    Replace,  // event `code` with `payload` goes to every player, the sender
              // too, in its place, kept in the room's cache with `cache`
  };
  Action action = Action::Relay;
  RoomError error;
  uint8_t code = 0;
  EventPayload payload;
  bool cache = false;

  static RefereeVerdict Relay() { return {}; }
  static RefereeVerdict Refuse(RoomErrorCode code, std::string message) {
    return {Action::Refuse, {code, std::move(message)}, 0, {}, false};
  }
  static RefereeVerdict Drop() { return {Action::Drop, {}, 0, {}, false}; }
  static RefereeVerdict Replace(uint8_t code, EventPayload payload, bool cache) {
    return {Action::Replace, {}, code, std::move(payload), cache};
  }
};

// How a player's presence in a room changed.
enum class PresenceChange {
  Away,  // lost his connection or asked to keep his place; he may come back
  Back,  // took his kept place again
  Gone,  // left for good (asked to, or his kept place ran out)
};

// An event the referee raises itself (a turn passed on time): the room
// sends it to every active player as the server's (actor 0) and keeps it
// in its cache when `cache`.
struct RefereeAnnouncement {
  std::string room;
  uint8_t code = 0;
  EventPayload payload;
  bool cache = true;
};

// The actor number of the server's own events.
inline constexpr int kServerActor = 0;

class RoomReferee {
 public:
  virtual ~RoomReferee() = default;
  // Room `room` of `kind` is about to be made with `properties`, which the
  // referee may change.
  virtual void OnCreate(const std::string& room, RoomKind kind, RoomProperties& properties) = 0;
  // `sender_actor` of `room` raised event `code` with `payload`.
  virtual RefereeVerdict OnEvent(const Room& room, int sender_actor, uint8_t code,
                                 const EventPayload& payload, int64_t now_ms) = 0;
  // The room is gone.
  virtual void OnRemoved(const std::string& room) = 0;
  // The room ended its match itself (its event cache is full): the match is
  // lost as if the room had gone, though the room stays for a while.
  virtual void OnMatchLost(const std::string& /*room*/) {}
  // `player` (as he is after the change) of `room` went away, came back or
  // left.
  virtual void OnPresence(const Room& /*room*/, const RoomPlayer& /*player*/,
                          PresenceChange /*change*/, int64_t /*now_ms*/) {}
  // What the referee raises itself by `now_ms` (the room logic's Tick).
  virtual std::vector<RefereeAnnouncement> OnTick(int64_t /*now_ms*/) { return {}; }
  // When OnTick would next raise anything; the largest int64_t when never.
  virtual int64_t NextDueMs() const { return std::numeric_limits<int64_t>::max(); }
};

}  // namespace zelmora::services
