// The fixed numbers of online matches: corners, colours, prizes, names.

#include <gtest/gtest.h>

#include "match/online/seat_layout.h"
#include "rules/board.h"
#include "rules/seat_order.h"

namespace zelmora {
namespace {

// Board seat k is a quarter turn clockwise from board seat k − 1, and layout
// seat k plays board seat k's path. Two seats cross on the same squares only
// if the number of quarter turns from one to the other is the same on every
// device, whichever of them is the local player.
TEST(SeatLayout, EveryDeviceSeesTheSameTurnsBetweenSeats) {
  for (int seats = 2; seats <= 4; ++seats) {
    for (int a = 0; a < seats; ++a)
      for (int b = 0; b < seats; ++b) {
        int turns = -1;
        for (int me = 0; me < seats; ++me) {
          const int la = LayoutSeatOf(a, me, seats), lb = LayoutSeatOf(b, me, seats);
          ASSERT_GE(la, 0);
          const int seen = (lb - la + kLayoutSeats) % kLayoutSeats;
          if (turns < 0) turns = seen;
          EXPECT_EQ(seen, turns) << seats << " seats, " << a << " to " << b << " seen by " << me;
        }
      }
    for (int me = 0; me < seats; ++me) EXPECT_EQ(LayoutSeatOf(me, me, seats), 0);
  }
}

// The game server keeps the match on the board as seat 0's device shows it;
// any other device's is that board turned, so the same squares meet.
TEST(SeatLayout, SeatZerosLayoutIsTheServersBoard) {
  for (int seats = 2; seats <= 4; ++seats)
    for (int seat = 0; seat < seats; ++seat)
      EXPECT_EQ(LayoutSeatOf(seat, 0, seats), OnlineBoardSeat(seat, seats)) << seats << " " << seat;
}

TEST(SeatLayout, CornersPerSeatCount) {
  // The opponent of a two-seat match sits diagonally.
  EXPECT_EQ(LayoutSeatOf(1, 0, 2), 2);
  EXPECT_EQ(LayoutSeatOf(0, 1, 2), 2);
  // Three seats leave the missing fourth seat's corner empty: on seat 0's
  // device that is layout seat 3, on seat 1's layout seat 2.
  EXPECT_EQ(LayoutSeatOf(1, 0, 3), 1);
  EXPECT_EQ(LayoutSeatOf(2, 0, 3), 2);
  EXPECT_EQ(LayoutSeatOf(2, 1, 3), 1);
  EXPECT_EQ(LayoutSeatOf(0, 1, 3), 3);
  EXPECT_EQ(LayoutSeatOf(3, 1, 4), 2);
  EXPECT_EQ(LayoutSeatOf(0, 1, 4), 3);
  for (auto [seat, me, seats] : {std::array{4, 0, 4}, {0, 0, 5}, {-1, 0, 2}, {0, 2, 2}})
    EXPECT_EQ(LayoutSeatOf(seat, me, seats), -1);
}

TEST(SeatLayout, LocalColourTable) {
  using C = MyGameColor;
  struct Row {
    C local;
    std::array<C, 4> pawns;
    float rotation;
    std::array<int, 4> homes;
  };
  const Row rows[] = {
      {C::Blue, {C::Blue, C::Red, C::Green, C::Yellow}, 0, {0, 1, 2, 3}},
      {C::Yellow, {C::Yellow, C::Blue, C::Red, C::Green}, -90, {3, 0, 1, 2}},
      {C::Green, {C::Green, C::Yellow, C::Blue, C::Red}, -180, {2, 3, 0, 1}},
      {C::Red, {C::Red, C::Green, C::Yellow, C::Blue}, -270, {1, 2, 3, 0}},
  };
  for (const Row& row : rows) {
    const ColorLayout layout = ColorLayoutFor(row.local);
    EXPECT_EQ(layout.pawnColors, row.pawns) << ToString(row.local);
    EXPECT_FLOAT_EQ(layout.rotation, row.rotation) << ToString(row.local);
    EXPECT_EQ(layout.homeBackgrounds, row.homes) << ToString(row.local);
  }
  EXPECT_EQ(ColorLayoutFor(static_cast<C>(9)).pawnColors, rows[0].pawns);
}

TEST(SeatLayout, PrizesPayOutWhatTheSeatsStaked) {
  struct Row {
    int players, first, second;
  };
  for (const Row& row : {Row{2, 1000, 0}, Row{3, 1000, 500}, Row{4, 1500, 500}, Row{1, 0, 0}}) {
    const Prizes prizes = PrizesFor(row.players, 500);
    EXPECT_EQ(prizes.first, row.first) << row.players;
    EXPECT_EQ(prizes.second, row.second) << row.players;
    if (row.players >= 2) {
      EXPECT_LE(prizes.first + prizes.second, 500 * row.players);
    }
  }
  EXPECT_EQ(PrizesFor(4, 2000000000).first, 2147483647);
  EXPECT_EQ(AddCapped(2147483000, 1000), 2147483647);
  EXPECT_EQ(AddCapped(-2147483000, -1000), -2147483647 - 1);
}

TEST(SeatLayout, FirstWordOfAName) {
  EXPECT_EQ(FirstWordOf("  Asha Verma "), "Asha");
  EXPECT_EQ(FirstWordOf("Ravi"), "Ravi");
  EXPECT_EQ(FirstWordOf("\tRavi\n"), "Ravi");
  EXPECT_EQ(FirstWordOf("   "), "");
}

}  // namespace
}  // namespace zelmora
