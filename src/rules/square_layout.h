#pragma once
// Where pawns sharing a square are drawn, and how large a pawn is on the
// board. Pure numbers: the pawn and square components apply them.

#include <span>
#include <vector>

#include "rules/board.h"

namespace zelmora {

// The two pawn families differ in the spread and in who is drawn on top.
enum class StackStyle {
  PassPlay,  // band 50 wide; the local seat's pawns first (left, underneath)
  Online,    // band 75 wide; the local seat's pawns last (right, on top)
};

struct StackPlacement {
  int pawn = 0;           // index into the square's pawn list
  BoardPoint position;    // in the square's own units
  float scaleFactor = 1;  // times the laying pawn's on-board scale, in x and y
};

// Lays out the first `pawnSeats.size()` pawns of a square centred at
// `square`, given each one's seat in arrival order. The result is in drawing
// order: draw each entry above the ones before it. Each pawn gets
// x = square.x + d·k − d·n/2 + d/2 (d = band width / n) and the factor
// 1 − 0.05·(n − 1); a single pawn sits on the centre at full scale. Empty
// when there is no pawn.
std::vector<StackPlacement> LayOutSharedSquare(BoardPoint square, std::span<const int> pawnSeats,
                                               int localSeat, StackStyle style);

struct PawnScale {
  float x = 1, y = 1, z = 1;
  friend bool operator==(PawnScale, PawnScale) = default;
};

// How much larger than in its base a pawn is drawn on the board: 0.75 on
// the Classic board, 1.5 on the Mini board.
float BoardScaleFactor(BoardKind kind);

// The on-board scale for a pawn whose base scale is `base` (x and y scaled,
// z unchanged). Computed when the board opens and again whenever a pawn
// leaves its base, so a captured pawn comes back at the board's size.
PawnScale OnBoardScale(PawnScale base, BoardKind kind);

}  // namespace zelmora
