#pragma once
// The referee of the in-process services' rooms: the game server's own, so
// a device's roll requests are answered there as the server answers them.

#include <cstdint>
#include <memory>

namespace zelmora::services {
class RoomServiceLogic;
}

namespace zelmora {

// Referees the rooms of `rooms` from now on, seeded with `seed`; the result
// must be kept as long as `rooms` lives. The web build has no referee: it
// logs a warning and returns null, and roll requests stay unanswered.
std::shared_ptr<void> RefereeInProcessRooms(services::RoomServiceLogic& rooms, uint64_t seed);

}  // namespace zelmora
