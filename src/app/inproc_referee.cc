// The desktop's half of inproc_referee.h: the server's referee.

#include "app/inproc_referee.h"

#include "referee/local_referee.h"

namespace zelmora {

std::shared_ptr<void> RefereeInProcessRooms(services::ServiceHost& host, uint64_t seed) {
  return std::make_shared<referee::LocalReferee>(seed, host);
}

}  // namespace zelmora
