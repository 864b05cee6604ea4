/*
 * Draws a board as layers of plain shapes under one parent and makes the pixel pictures of the
 * dice. BuildBoardArt relies on later shapes covering earlier ones: frame and paper, bases, the
 * two arms in the line colour, the centre wedges, then the squares and their stars. The dice
 * pictures are built on first request and kept in the app context for later calls; an unseen app
 * gets pictures of size zero under the same names.
 */
#include "board/board_art.h"

#include <cmath>
#include <string>

#include "board/board_pieces.h"
#include "engine/contrast.h"
#include "engine/scene_builder.h"
#include "engine/ui.h"

namespace zelmora {

using engine::Color;
using engine::SceneObject;
using engine::Vec2;

namespace {

constexpr float kLine = 1.5f;  // grid line width, logical pixels

Color Lighter(Color c, float amount) {
  return {c.r + (1 - c.r) * amount, c.g + (1 - c.g) * amount, c.b + (1 - c.b) * amount, c.a};
}

// Board seat k's arm points down, left, up, right for k = 0 … 3.
Vec2 ArmDirection(int seat) {
  // Y grows downwards here. The seat is the table index and must be 0 to 3.
  constexpr Vec2 kDirections[] = {{0, 1}, {-1, 0}, {0, -1}, {1, 0}};
  return kDirections[seat];
}

}  // namespace

Color SeatColor(MyGameColor color) {
  return BoardThemes().front().Seat(color);
}

void BuildBoardArt(SceneObject& parent, const Board& board, const float squareSize,
                   const std::array<MyGameColor, Board::kSeats>& seatColors,
                   const BoardTheme& theme) {
  const Color track = theme.track;
  const float side = static_cast<float>(board.gridSize()) * squareSize;
  // Squares from the board's edge to the three-wide cross: on a 15-square grid, (15 - 3) / 2 = 6.
  const float arm = static_cast<float>(board.gridSize() - 3) / 2;
  engine::AddShape(parent, "Frame", {}, {side + 16, side + 16}, theme.frame,
                   engine::Shape::RoundedRectangle);
  engine::AddShape(parent, "Paper", {}, {side, side}, theme.paper);

  // The bases: a coloured corner, a white yard and the four pawn spots.
  for (int seat = 0; seat < Board::kSeats; ++seat) {
    const Color color = theme.Seat(seatColors[seat]);
    Vec2 centre;
    // Weighting each spot by 0.25 averages them into the middle of the base, which holds only for
    // four pawns a seat.
    for (int pawn = 0; pawn < Board::kPawnsPerSeat; ++pawn)
      centre = centre + BoardToLocal(board.BaseSpot(seat, pawn), squareSize) * 0.25f;
    const float corner = arm * squareSize;
    engine::AddShape(parent, "Base" + std::to_string(seat), centre, {corner - 4, corner - 4}, color,
                     engine::Shape::RoundedRectangle);
    engine::AddShape(parent, "Yard" + std::to_string(seat), centre, {corner * 0.7f, corner * 0.7f},
                     track, engine::Shape::RoundedRectangle);
    for (int pawn = 0; pawn < Board::kPawnsPerSeat; ++pawn)
      engine::AddShape(parent, "Spot" + std::to_string(seat) + std::to_string(pawn),
                       BoardToLocal(board.BaseSpot(seat, pawn), squareSize),
                       {squareSize * 0.9f, squareSize * 0.9f}, Lighter(color, 0.45f),
                       engine::Shape::Circle);
  }

  // The cross in the grid colour; inset squares over it leave the lines.
  engine::AddShape(parent, "ArmsVertical", {}, {3 * squareSize, side}, theme.grid);
  engine::AddShape(parent, "ArmsHorizontal", {}, {side, 3 * squareSize}, theme.grid);

  // The centre: four triangles, each the inner half of a square turned
  // 45° on the edge towards its seat's arm (the arm's squares cover the rest).
  const float diagonal = 3 * squareSize / std::sqrt(2.f);
  // With 40-pixel squares the side is about 84.9, so the turned square measures 120 from corner to
  // corner; centred 60 out, its inner corner lands on the board's centre.
  for (int seat = 0; seat < Board::kSeats; ++seat) {
    SceneObject& wedge = engine::AddShape(parent, "Home" + std::to_string(seat),
                                          ArmDirection(seat) * (1.5f * squareSize),
                                          {diagonal, diagonal}, theme.Seat(seatColors[seat]));
    wedge.rotation = 45;
  }

  const float cell = squareSize - kLine;
  const int loop = board.loopLength();
  for (SquareId id = 0; id < board.squareCount(); ++id) {
    const Square& square = board.square(id);
    const Vec2 at = BoardToLocal(board.CellCentre(square.cell), squareSize);
    // Loop squares at quarter intervals are the seats' entries: with a loop of 52 they are 0, 13,
    // 26 and 39, and 26 / 13 gives seat 2.
    const bool entry = id < loop && id % (loop / Board::kSeats) == 0;
    const int owner = square.homeSeat >= 0 ? square.homeSeat : (entry ? id / (loop / 4) : -1);
    Color color = owner >= 0 ? theme.Seat(seatColors[owner]) : track;
    // The last square of each home column is paler. The columns' ids follow the loop, six a seat
    // in seat order, so with a loop of 52 seat 2 ends at 52 + 12 + 5 = 69.
    if (square.homeSeat >= 0 && id == loop + 6 * square.homeSeat + 5) color = Lighter(color, 0.3f);
    engine::AddShape(parent, "Cell" + std::to_string(id), at, {cell, cell}, color);
    if (square.safe) {
      engine::AddText(parent, "Star" + std::to_string(id), at, {cell, cell}, "\u2605",
                      squareSize * 0.6f, entry ? engine::InkOn(color) : theme.star);
    }
  }
}

const std::array<engine::Picture, 6>& DiceFacePictures(engine::AppContext& app) {
  struct Faces {
    std::array<engine::Picture, 6> pictures;
  };
  if (auto* faces = app.Get<Faces>()) return faces->pictures;
  constexpr int kSize = 48;
  // Pip centres on a 3 × 3 grid (0 … 2), per face.
  static constexpr int kPips[6][6][2] = {
      {{1, 1}},
      {{0, 0}, {2, 2}},
      {{0, 0}, {1, 1}, {2, 2}},
      {{0, 0}, {2, 0}, {0, 2}, {2, 2}},
      {{0, 0}, {2, 0}, {1, 1}, {0, 2}, {2, 2}},
      {{0, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {2, 2}},
  };
  auto faces = std::make_shared<Faces>();
  if (app.unseen()) {
    for (int face = 0; face < 6; ++face)
      faces->pictures[face] = engine::MakePicture("DiceFace" + std::to_string(face + 1), 0, 0);
    app.Set<Faces>(faces);
    return faces->pictures;
  }
  for (int face = 0; face < 6; ++face) {
    std::vector<uint8_t> rgba(kSize * kSize * 4, 255);
    // Face index n has n + 1 pips; the rest of its table row is zero filler and must not be drawn.
    for (int pip = 0; pip <= face; ++pip) {
      const float cx = 12 + 12.f * kPips[face][pip][0], cy = 12 + 12.f * kPips[face][pip][1];
      for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
          // Adding half a pixel measures from the pixel's middle. Pips are discs of radius 4
          // centred at 12, 24 or 36.
          const float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
          if (dx * dx + dy * dy > 16) continue;
          uint8_t* pixel = &rgba[(y * kSize + x) * 4];
          pixel[0] = pixel[1] = pixel[2] = 30;
        }
    }
    faces->pictures[face] =
        engine::MakePicture("DiceFace" + std::to_string(face + 1), kSize, kSize, std::move(rgba));
  }
  const auto& pictures = faces->pictures;
  // The app keeps the shared object, so the returned reference stays valid after the local pointer
  // is gone.
  app.Set<Faces>(faces);
  return pictures;
}

const engine::Picture& DiceIdleFacePicture(engine::AppContext& app) {
  struct IdleFace {
    engine::Picture picture;
  };
  if (auto* made = app.Get<IdleFace>()) return made->picture;
  constexpr int kSize = 48;
  auto made = std::make_shared<IdleFace>();
  if (app.unseen()) {
    made->picture = engine::MakePicture("DiceFaceIdle", 0, 0);
  } else {
    std::vector<uint8_t> rgba(kSize * kSize * 4, 255);
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        const float dx = x + 0.5f - kSize / 2.f, dy = y + 0.5f - kSize / 2.f;
        const float distance = std::sqrt(dx * dx + dy * dy);
        // Leaves a ring from radius 7 to 10 around the picture's middle; the rest stays opaque
        // white.
        if (distance < 7 || distance > 10) continue;
        uint8_t* pixel = &rgba[(y * kSize + x) * 4];
        pixel[0] = pixel[1] = pixel[2] = 200;
      }
    made->picture = engine::MakePicture("DiceFaceIdle", kSize, kSize, std::move(rgba));
  }
  const engine::Picture& picture = made->picture;
  app.Set<IdleFace>(made);
  return picture;
}

}  // namespace zelmora
