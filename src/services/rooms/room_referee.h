#pragma once
// The hook through which a game's referee watches the rooms of the room
// service: it may change the properties a room is made with, and it sees
// every custom event before it is relayed and says what becomes of it. The
// room logic calls it on its own thread, for both transports; without one
// the service relays every event as it came.

#include <cstdint>
#include <string>

#include "services/rooms/room.h"

namespace zelmora::services {

// What becomes of one raised event.
struct RefereeVerdict {
  enum class Action {
    Relay,    // to the other players, as it came
    Refuse,   // to nobody; the sender hears `error`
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
  static RefereeVerdict Replace(uint8_t code, EventPayload payload, bool cache) {
    return {Action::Replace, {}, code, std::move(payload), cache};
  }
};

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
};

}  // namespace zelmora::services
