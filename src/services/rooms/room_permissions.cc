/*
 * Decides whether an actor may change a room's properties or flags, reading the room and changing
 * nothing. CheckPropertyWrite walks the change set and stops at the first key the actor may not
 * write, so one forbidden key refuses the whole set. A key is tried as the referee's, then as a
 * finish mark, and what is neither is left to the master client. Callers must run these checks
 * before they apply the change.
 */
#include "services/rooms/room_permissions.h"

#include <fmt/format.h>

namespace zelmora::services {

bool IsRefereeKey(std::string_view key) {
  return key.starts_with(kRefereeKeyPrefix);
}

// Nine digits at most keep the number below 1,000,000,000, so the int cannot overflow. "fin12"
// gives 1, then 1 * 10 + 2 = 12, while "fin" and "fin1x" give nothing and fall under the master's
// rule.
std::optional<int> FinishMarkActor(std::string_view key) {
  constexpr std::string_view kPrefix = "fin";
  if (!key.starts_with(kPrefix) || key.size() == kPrefix.size() || key.size() > kPrefix.size() + 9)
    return std::nullopt;
  int actor = 0;
  for (char digit : key.substr(kPrefix.size())) {
    if (digit < '0' || digit > '9') return std::nullopt;
    actor = actor * 10 + (digit - '0');
  }
  return actor;
}

std::optional<RoomError> CheckPropertyWrite(const Room& room, int actor,
                                            const RoomProperties& changes) {
  for (const auto& [key, value] : changes) {
    if (IsRefereeKey(key))
      return RoomError{RoomErrorCode::NotPermitted,
                       fmt::format("property \"{}\" is kept by the server's referee", key)};
    if (const std::optional<int> owner = FinishMarkActor(key)) {
      if (*owner != actor)
        return RoomError{
            RoomErrorCode::NotPermitted,
            fmt::format("finish mark \"{}\" is announced only by actor {}", key, *owner)};
      // The owner needs no master role for his mark, so the check below is skipped.
      continue;
    }
    if (actor != room.master_actor())
      return RoomError{RoomErrorCode::NotMasterClient,
                       fmt::format("only the master client changes property \"{}\"", key)};
  }
  return std::nullopt;
}

std::optional<RoomError> CheckFlagsWrite(const Room& room, int actor) {
  if (actor != room.master_actor())
    return RoomError{RoomErrorCode::NotMasterClient,
                     "only the master client opens, closes, shows or hides the room"};
  return std::nullopt;
}

}  // namespace zelmora::services
