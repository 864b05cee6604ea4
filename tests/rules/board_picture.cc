// Draws both boards from the generated board data: an SVG per board into the
// folder given on the command line, and a text grid of each on stdout. The
// pictures in docs/boards/ are made with it, so they show the data itself.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "rules/board.h"

namespace zelmora {
namespace {

// Seat colours as a player who chose Blue sees them (seat 0 at the bottom).
constexpr const char* kSeatFill[Board::kSeats] = {"#3b7dd8", "#d84b3b", "#3bab5a", "#e3c23b"};

int ArmLength(const Board& board) {
  return (board.gridSize() - 3) / 2;
}

// The seat whose base corner holds the cell, or -1.
int BaseSeatOf(const Board& board, GridCell cell) {
  const int arm = ArmLength(board), last = board.gridSize() - 1;
  const bool left = cell.column<arm, right = cell.column> last - arm;
  const bool top = cell.row<arm, bottom = cell.row> last - arm;
  if (left && bottom) return 0;
  if (left && top) return 1;
  if (right && top) return 2;
  if (right && bottom) return 3;
  return -1;
}

// Cell contents: square ids by cell, -1 where no square lies.
std::vector<std::vector<SquareId>> SquareGrid(const Board& board) {
  std::vector<std::vector<SquareId>> grid(board.gridSize(),
                                          std::vector<SquareId>(board.gridSize(), -1));
  for (SquareId id = 0; id < board.squareCount(); ++id) {
    const GridCell cell = board.square(id).cell;
    grid[cell.row][cell.column] = id;
  }
  return grid;
}

// Two characters a cell: "oo" loop, "**" star, "E<seat>" entry, "h<seat>"
// home column, "F<seat>" final square, "<seat>." base corner, ". " empty.
std::string TextGrid(const Board& board) {
  const auto grid = SquareGrid(board);
  std::ostringstream out;
  for (int row = 0; row < board.gridSize(); ++row) {
    for (int column = 0; column < board.gridSize(); ++column) {
      const SquareId id = grid[row][column];
      // Two characters: a letter or mark, then a seat digit or a filler.
      char cell[3] = ". ";
      const auto mark = [&cell](char first, char second) {
        cell[0] = first;
        cell[1] = second;
      };
      const int quarter = board.loopLength() / Board::kSeats;
      if (id >= 0) {
        const Square& square = board.square(id);
        if (square.homeSeat >= 0) {
          const bool final = board.SquareAt(square.homeSeat, board.finalIndex()) == id;
          mark(final ? 'F' : 'h', static_cast<char>('0' + square.homeSeat));
        } else if (id % quarter == 0) {
          mark('E', static_cast<char>('0' + id / quarter));
        } else {
          mark(square.safe ? '*' : 'o', square.safe ? '*' : 'o');
        }
      } else if (const int seat = BaseSeatOf(board, {column, row}); seat >= 0) {
        mark(static_cast<char>('0' + seat), '.');
      }
      out << cell << (column + 1 < board.gridSize() ? " " : "");
    }
    out << '\n';
  }
  return out.str();
}

std::string Svg(const Board& board) {
  constexpr int kCell = 40;
  const int size = board.gridSize() * kCell;
  const float half = static_cast<float>(board.gridSize()) / 2;
  std::ostringstream out;
  out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << size << "\" height=\"" << size
      << "\" font-family=\"sans-serif\" font-size=\"11\" text-anchor=\"middle\">\n"
      << "<rect width=\"" << size << "\" height=\"" << size << "\" fill=\"#f4efe4\"/>\n";
  for (int row = 0; row < board.gridSize(); ++row)
    for (int column = 0; column < board.gridSize(); ++column)
      if (const int seat = BaseSeatOf(board, {column, row}); seat >= 0)
        out << "<rect x=\"" << column * kCell << "\" y=\"" << row * kCell << "\" width=\"" << kCell
            << "\" height=\"" << kCell << "\" fill=\"" << kSeatFill[seat]
            << "\" fill-opacity=\"0.35\"/>\n";
  for (SquareId id = 0; id < board.squareCount(); ++id) {
    const Square& square = board.square(id);
    const int x = square.cell.column * kCell, y = square.cell.row * kCell;
    const bool entry = id < board.loopLength() && id % (board.loopLength() / Board::kSeats) == 0;
    const char* fill = square.homeSeat >= 0 ? kSeatFill[square.homeSeat]
                       : entry              ? kSeatFill[id / (board.loopLength() / Board::kSeats)]
                                            : "#ffffff";
    out << "<rect x=\"" << x << "\" y=\"" << y << "\" width=\"" << kCell << "\" height=\"" << kCell
        << "\" fill=\"" << fill << "\" stroke=\"#555\"/>\n";
    if (square.safe)
      out << "<text x=\"" << x + kCell / 2 << "\" y=\"" << y + 14
          << "\" font-size=\"14\">&#9733;</text>\n";
    out << "<text x=\"" << x + kCell / 2 << "\" y=\"" << y + kCell - 6 << "\">" << id
        << "</text>\n";
  }
  for (int seat = 0; seat < Board::kSeats; ++seat) {
    for (int pawn = 0; pawn < Board::kPawnsPerSeat; ++pawn) {
      const BoardPoint spot = board.BaseSpot(seat, pawn);
      out << "<circle cx=\"" << (spot.x + half) * kCell << "\" cy=\"" << (spot.y + half) * kCell
          << "\" r=\"" << kCell * 0.35 << "\" fill=\"" << kSeatFill[seat]
          << "\" stroke=\"#222\"/>\n";
    }
  }
  out << "</svg>\n";
  return out.str();
}

}  // namespace
}  // namespace zelmora

int main(int argc, char** argv) {
  using namespace zelmora;
  if (argc != 2) {
    std::fprintf(stderr, "usage: board_picture <output folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  for (const BoardKind kind : {BoardKind::Classic, BoardKind::Mini}) {
    const Board board(kind);
    const std::string name = kind == BoardKind::Classic ? "classic" : "mini";
    std::ofstream svg(folder + "/" + name + ".svg");
    svg << Svg(board);
    if (!svg) {
      std::fprintf(stderr, "board_picture: cannot write %s/%s.svg\n", folder.c_str(), name.c_str());
      return 1;
    }
    std::cout << name << " (" << board.gridSize() << " x " << board.gridSize() << ", loop "
              << board.loopLength() << ", path " << board.pathLength() << ")\n"
              << TextGrid(board) << '\n';
  }
  return 0;
}
