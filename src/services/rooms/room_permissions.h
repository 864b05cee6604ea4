#pragma once
// Who may change what in a room. The master client runs the room (its
// properties, open and visible flags); each player announces only his own
// finish mark ("fin" and his actor number), since a device pays its own
// finish once the room has it; keys under "ref." belong to the server's
// referee and no client writes them. Each check returns the refusal to send,
// or nothing when the request may go ahead.

#include <optional>
#include <string_view>

#include "services/rooms/room.h"

namespace zelmora::services {

// Keys that only the server writes.
inline constexpr std::string_view kRefereeKeyPrefix = "ref.";

bool IsRefereeKey(std::string_view key);
// The actor whose finish mark `key` is ("fin3" is actor 3's), or nothing.
std::optional<int> FinishMarkActor(std::string_view key);

// May `actor` of `room` apply `changes`?
std::optional<RoomError> CheckPropertyWrite(const Room& room, int actor,
                                            const RoomProperties& changes);
// May `actor` of `room` open, close, show or hide it?
std::optional<RoomError> CheckFlagsWrite(const Room& room, int actor);

}  // namespace zelmora::services
