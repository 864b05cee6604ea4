#pragma once
// The referee of the in-process services' rooms: the game server's own, so
// a device's roll requests are answered and its matches settled there as the
// server does.

#include <cstdint>
#include <memory>

namespace zelmora::services {
class ServiceHost;
}

namespace zelmora {

// Referees the rooms of `host` from now on, seeded with `seed`; the result
// must be kept as long as the host's rooms live. The web build has no
// referee: it logs a warning and returns null, roll requests stay unanswered
// and matches are not settled.
std::shared_ptr<void> RefereeInProcessRooms(services::ServiceHost& host, uint64_t seed);

}  // namespace zelmora
