#pragma once
// Checks of client-supplied room data against the limits. Each returns the
// refusal to send, or nothing when the data is acceptable.

#include <optional>
#include <string_view>

#include "services/rooms/room_limits.h"
#include "services/rooms/room_messages.h"

namespace zelmora::services {

// Printable UTF-8 of 1 to max_name_length bytes.
std::optional<RoomError> CheckNickname(std::string_view nickname, const RoomLimits& limits);
// Printable ASCII without spaces, 1 to max_name_length bytes.
std::optional<RoomError> CheckRoomName(std::string_view name, const RoomLimits& limits);
// Keys are identifiers; texts valid UTF-8 within max_property_value_bytes.
// A None value (removal) is accepted only with `allow_removal`.
std::optional<RoomError> CheckProperties(const RoomProperties& properties, bool allow_removal,
                                         const RoomLimits& limits);
// Maximum, time to live, properties and lobby keys of a new room.
std::optional<RoomError> CheckRoomOptions(const RoomOptions& options, const RoomLimits& limits);
// Size and encoding of an event payload.
std::optional<RoomError> CheckPayload(const EventPayload& payload, const RoomLimits& limits);

}  // namespace zelmora::services
