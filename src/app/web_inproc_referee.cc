// The web build's half of inproc_referee.h: the server's referee is not
// part of it (the page plays on its own game server).

#include "app/inproc_referee.h"

#include "engine/log.h"

namespace zelmora {

std::shared_ptr<void> RefereeInProcessRooms(services::ServiceHost& /*host*/, uint64_t /*seed*/) {
  engine::LogWarning("In-process services without a referee: roll requests go unanswered");
  return nullptr;
}

}  // namespace zelmora
