#pragma once
// The three enumerations that describe a match. Their value names travel as
// text (room properties, analytics), so the names are part of the protocol.

#include <optional>
#include <string_view>

namespace zelmora {

enum class MyGameType : int { OnlineRandom = 0, Private = 1, PassNPlay = 2, VsComputer = 3 };

// Only Classic and Mini are played; Master and Quick are reserved.
enum class MyGameMode : int { Classic = 0, Mini = 1, Master = 2, Quick = 3 };

enum class MyGameColor : int { Blue = 0, Yellow = 1, Green = 2, Red = 3 };

// The value's exact name ("OnlineRandom", "Classic", "Blue", ...). A value
// outside the enumeration (a cast from a foreign number) gives "Unknown".
std::string_view ToString(MyGameType type);
std::string_view ToString(MyGameMode mode);
std::string_view ToString(MyGameColor color);

// The value whose exact name (case-sensitive) is `text`, or nothing.
std::optional<MyGameType> ParseGameType(std::string_view text);
std::optional<MyGameMode> ParseGameMode(std::string_view text);
std::optional<MyGameColor> ParseGameColor(std::string_view text);

// The mode a joined room is played in: Classic only when the room's mode text
// is exactly "Classic", Mini for anything else (also "Master" or garbage), so
// a room can never put the match into a mode nobody plays.
MyGameMode PlayedModeFromRoomModeText(std::string_view roomModeText);

}  // namespace zelmora
