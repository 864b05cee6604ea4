#pragma once
// What a room is for, read once from the properties it was created with: a
// random match (listed, joined by matchmaking), a private match (joined only
// by its code, never listed), a match against computer seats, or a plain
// room that only the generic room rules apply to.

#include <string_view>

#include "platform/room_types.h"

namespace zelmora::services {

enum class RoomKind { Plain, Random, Private, Computer };

// "plain", "random", "private", "computer": for logs, metrics and statistics.
const char* ToString(RoomKind kind);

// A room made with the matchmaking filter "m" is a random match, or a
// computer match when the filter names the computer type; one made with a
// stake "pc" and no filter is a private match; anything else is plain.
RoomKind ClassifyRoom(const platform::RoomProperties& created_with);

}  // namespace zelmora::services
