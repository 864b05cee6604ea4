/*
 * Tallies losses by cause and counts a reconnection only for a connection that follows a loss, so
 * the first connection is not counted and several losses in a row lead to one reconnection.
 */
#include "tools/connection_counter.h"

namespace zelmora {

void ConnectionCounter::OnDisconnected(platform::DisconnectCause cause) {
  ++disconnects[platform::ToString(cause)];
  lost_ = true;
}

void ConnectionCounter::OnConnectedToMaster() {
  if (lost_) ++reconnects;
  lost_ = false;
}

}  // namespace zelmora
