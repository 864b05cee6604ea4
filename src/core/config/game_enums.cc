/*
 * Converts the match enumerations to their names and back through one table per enumeration.
 * ToString and the parsers share these tables, so a name that one side writes is a name the other
 * side reads back.
 */
#include "core/config/game_enums.h"

#include <array>

namespace zelmora {
namespace {

// Names indexed by the enumeration's number; all three have four values.
using NameTable = std::array<std::string_view, 4>;

// The position is the enumeration's number, so moving an entry changes what NameOf and ValueNamed
// return for it.
constexpr NameTable kTypeNames{"OnlineRandom", "Private", "PassNPlay", "VsComputer"};
constexpr NameTable kModeNames{"Classic", "Mini", "Master", "Quick"};
constexpr NameTable kColorNames{"Blue", "Yellow", "Green", "Red"};

template <typename Enum>
std::string_view NameOf(const NameTable& names, Enum value) {
  const int index = static_cast<int>(value);
  // A cast enumeration can hold any int, so both ends are checked before indexing.
  if (index < 0 || index >= static_cast<int>(names.size())) return "Unknown";
  return names[index];
}

template <typename Enum>
std::optional<Enum> ValueNamed(const NameTable& names, std::string_view text) {
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == text) return static_cast<Enum>(i);
  return std::nullopt;
}

}  // namespace

std::string_view ToString(MyGameType type) {
  return NameOf(kTypeNames, type);
}
std::string_view ToString(MyGameMode mode) {
  return NameOf(kModeNames, mode);
}
std::string_view ToString(MyGameColor color) {
  return NameOf(kColorNames, color);
}

std::optional<MyGameType> ParseGameType(std::string_view text) {
  return ValueNamed<MyGameType>(kTypeNames, text);
}
std::optional<MyGameMode> ParseGameMode(std::string_view text) {
  return ValueNamed<MyGameMode>(kModeNames, text);
}
std::optional<MyGameColor> ParseGameColor(std::string_view text) {
  return ValueNamed<MyGameColor>(kColorNames, text);
}

// The comparison is exact, so "classic" or an empty text gives Mini.
MyGameMode PlayedModeFromRoomModeText(std::string_view roomModeText) {
  return roomModeText == ToString(MyGameMode::Classic) ? MyGameMode::Classic : MyGameMode::Mini;
}

}  // namespace zelmora
