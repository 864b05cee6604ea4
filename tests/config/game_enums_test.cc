/*
 * Pins the numbers and names of the game type, mode and colour enums, in both directions, and the
 * looser rule that reads a room's mode text.
 */
#include "core/config/game_enums.h"

#include <gtest/gtest.h>

namespace zelmora {
namespace {

TEST(GameEnums, NamesAndNumbersRoundTrip) {
  const struct {
    int number;
    std::string_view type, mode, color;
  } cases[] = {
      {0, "OnlineRandom", "Classic", "Blue"},
      {1, "Private", "Mini", "Yellow"},
      {2, "PassNPlay", "Master", "Green"},
      {3, "VsComputer", "Quick", "Red"},
  };
  // Casting from the number ties each name to its value, so reordering an enum fails here.
  for (const auto& c : cases) {
    const auto type = static_cast<MyGameType>(c.number);
    const auto mode = static_cast<MyGameMode>(c.number);
    const auto color = static_cast<MyGameColor>(c.number);
    EXPECT_EQ(ToString(type), c.type);
    EXPECT_EQ(ToString(mode), c.mode);
    EXPECT_EQ(ToString(color), c.color);
    EXPECT_EQ(ParseGameType(c.type), type);
    EXPECT_EQ(ParseGameMode(c.mode), mode);
    EXPECT_EQ(ParseGameColor(c.color), color);
  }
}

TEST(GameEnums, ForeignNumbersAndUnknownNamesAreRejected) {
  EXPECT_EQ(ToString(static_cast<MyGameType>(4)), "Unknown");
  EXPECT_EQ(ToString(static_cast<MyGameColor>(-1)), "Unknown");
  EXPECT_FALSE(ParseGameMode("classic"));
  EXPECT_FALSE(ParseGameColor(""));
  // "Unknown" is the text given for a foreign number, not a name, so it does not parse back.
  EXPECT_FALSE(ParseGameType("Unknown"));
}

TEST(GameEnums, RoomModeTextPlaysClassicOnlyWhenExactlyClassic) {
  EXPECT_EQ(PlayedModeFromRoomModeText("Classic"), MyGameMode::Classic);
  // Even "Master" and "Quick", which ParseGameMode accepts, are played as Mini here.
  for (std::string_view text : {"Mini", "Master", "Quick", "classic", "Classic ", "", "0"})
    EXPECT_EQ(PlayedModeFromRoomModeText(text), MyGameMode::Mini) << '"' << text << '"';
}

}  // namespace
}  // namespace zelmora
