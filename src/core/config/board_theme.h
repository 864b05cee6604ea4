#pragma once
// The looks a player can give the board and its pawns, chosen in the
// settings and kept in the preferences: the board's frame, paper, track,
// grid and stars, the four seat colours, and the pawns' shape. Every look is
// drawn by our own code from plain shapes and generated pictures.

#include <array>
#include <string_view>

#include "core/config/game_enums.h"
#include "engine/app_context.h"
#include "engine/math.h"
#include "engine/picture.h"
#include "engine/preferences.h"

namespace zelmora {

// How a pawn looks from above.
enum class PawnStyle {
  Disc,  // a flat disc with a darker rim
  Peg,   // a turned wooden peg: shaded, with a knob in the middle
  Ring,  // a glowing ring around a dark centre with a bright dot
};

struct BoardTheme {
  std::string_view name;  // shown in the settings and stored as the choice
  engine::Color frame, paper, track, grid, star;
  engine::Color homeFrame;             // around each base on online boards, pulsing on its turn
  std::array<engine::Color, 4> seats;  // indexed by MyGameColor
  PawnStyle pawn = PawnStyle::Disc;

  engine::Color Seat(MyGameColor color) const { return seats[static_cast<int>(color)]; }
};

// The preference that holds the chosen theme's name.
inline constexpr const char* kBoardThemeKey = "BoardTheme";

// Every theme, the first (Classic) the default.
const std::array<BoardTheme, 3>& BoardThemes();

// The theme stored in `prefs`; a missing or unknown name is the first theme.
const BoardTheme& ChosenBoardTheme(const engine::Preferences& prefs);

// Stores `theme` as the choice.
void ChooseBoardTheme(engine::Preferences& prefs, const BoardTheme& theme);

// The theme after `theme` in the list, the first after the last.
const BoardTheme& NextBoardTheme(const BoardTheme& theme);

// The four pawn pictures of `theme` (indexed by MyGameColor, named
// "PawnBlue" … "PawnRed"), made once per device and theme.
const std::array<engine::Picture, 4>& ThemePawnPictures(engine::AppContext& app,
                                                        const BoardTheme& theme);

}  // namespace zelmora
