#pragma once
// Counts a simulated device's lost room connections and the reconnections.

#include <map>
#include <string>

#include "platform/room_service.h"

namespace zelmora {

// Counts the room connection's losses and the connections made after them.
class ConnectionCounter : public platform::RoomServiceListener {
 public:
  std::map<std::string, int> disconnects;
  int reconnects = 0;

  void OnDisconnected(platform::DisconnectCause cause) override;
  void OnConnectedToMaster() override;

 private:
  bool lost_ = false;
};

}  // namespace zelmora
