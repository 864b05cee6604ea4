#pragma once
// The fixed numbers of an online or computer match: which board corner
// (layout seat) shows which seat and what the local colour does to the
// board (the prizes are the rules' PrizesFor). Pure functions, the same on
// every device.

#include <array>
#include <string>

#include "core/config/game_enums.h"
#include "rules/match_prizes.h"

namespace zelmora {

inline constexpr int kLayoutSeats = 4;

// The layout seat of seat `seat` in a match of `seats` seats whose local
// player holds seat `mySeat`: the local player sits at layout seat 0 and the
// others follow in seat order a quarter turn apart, so the corners between
// any two seats are the same on every device and their paths cross on the
// same squares everywhere. Two seats sit diagonally (layout seats 0 and 2);
// three leave the corner after the last seat empty. −1 for a seat or count
// out of range.
int LayoutSeatOf(int seat, int mySeat, int seats);

// What the local colour fixes for the whole match.
struct ColorLayout {
  std::array<MyGameColor, kLayoutSeats> pawnColors;
  // The board's turn in degrees, counter-clockwise positive (0, −90, −180,
  // −270). The engine turns clockwise positive, so the board object gets the
  // negated value.
  float rotation = 0;
  // Per layout seat, the index of the home background (drawn at board corner
  // i when the board is not turned) that ends up at that corner.
  std::array<int, kLayoutSeats> homeBackgrounds;
};
ColorLayout ColorLayoutFor(MyGameColor local);

// `value` + `amount`, kept within 32 bits.
int AddCapped(int value, long long amount);

// The first word of a display name, trimmed: "  Asha Verma " → "Asha".
std::string FirstWordOf(const std::string& name);

}  // namespace zelmora
