/*
 * Sorts a room into a kind from its creation properties and names the kinds as text.
 */
#include "services/rooms/room_kind.h"

namespace zelmora::services {

const char* ToString(RoomKind kind) {
  switch (kind) {
    case RoomKind::Plain:
      return "plain";
    case RoomKind::Random:
      return "random";
    case RoomKind::Private:
      return "private";
    case RoomKind::Computer:
      return "computer";
  }
  // Reached only by a value outside the enumerators.
  return "plain";
}

RoomKind ClassifyRoom(const platform::RoomProperties& created_with) {
  // Tested first, so a room that is not refereed is plain even if it has an "m" property.
  if (!platform::IsRefereedRoom(created_with)) return RoomKind::Plain;
  if (auto filter = created_with.find("m"); filter != created_with.end()) {
    // The filter is mode, type and stake written together ("MiniVsComputer0").
    const bool computer = filter->second.AsText().find("VsComputer") != std::string::npos;
    return computer ? RoomKind::Computer : RoomKind::Random;
  }
  return RoomKind::Private;
}

}  // namespace zelmora::services
