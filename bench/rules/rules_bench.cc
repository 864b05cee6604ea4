// Move-rule and landing evaluations on random positions of a four-seat
// Classic board. Items per second is the figure to read.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "rules/board_position.h"

namespace zelmora {
namespace {

struct Probe {
  BoardPosition position;
  PawnId pawn;
  int steps;
};

// Random positions with every pawn somewhere on its path or in its base,
// each with a random pawn and roll to try.
std::vector<Probe> RandomProbes(const Board& board, size_t count) {
  std::mt19937 random(20240601);
  std::uniform_int_distribution<int> index(kInBase, board.finalIndex());
  std::uniform_int_distribution<int> seat(0, Board::kSeats - 1), pawn(0, Board::kPawnsPerSeat - 1),
      die(1, 6);
  std::vector<Probe> probes;
  for (size_t i = 0; i < count; ++i) {
    BoardPosition position(board);
    for (int s = 0; s < Board::kSeats; ++s)
      for (int p = 0; p < Board::kPawnsPerSeat; ++p) position.Place({s, p}, index(random));
    probes.push_back({position, {seat(random), pawn(random)}, die(random)});
  }
  return probes;
}

// Runs `evaluate` on the probes in turn, one evaluation per iteration.
template <class Evaluate>
void OverRandomProbes(benchmark::State& state, Evaluate evaluate) {
  constexpr size_t kProbes = 4096;
  const Board board(BoardKind::Classic);
  const auto probes = RandomProbes(board, kProbes);
  size_t next = 0;
  for (auto _ : state) evaluate(probes[next++ % kProbes]);
  state.SetItemsProcessed(state.iterations());
}

void BM_MoveRule(benchmark::State& state) {
  OverRandomProbes(state, [](const Probe& probe) {
    benchmark::DoNotOptimize(CanMove(probe.position, probe.pawn, probe.steps));
  });
}
BENCHMARK(BM_MoveRule);

// A full move: the rule, the landing square's occupants, the resolution and
// the captures applied, on a copy of the position.
void BM_MoveAndLanding(benchmark::State& state) {
  OverRandomProbes(state, [](const Probe& probe) {
    BoardPosition position = probe.position;
    benchmark::DoNotOptimize(PlayMove(position, probe.pawn, probe.steps));
    benchmark::DoNotOptimize(position);
  });
}
BENCHMARK(BM_MoveAndLanding);

// The landing resolution on its own, as a pawn component calls it.
void BM_Landing(benchmark::State& state) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> seat(0, Board::kSeats - 1), crowd(0, 4);
  std::vector<std::vector<int>> squares(4096);
  for (auto& occupants : squares) {
    occupants.resize(crowd(random));
    for (int& s : occupants) s = seat(random);
  }
  size_t next = 0;
  for (auto _ : state) {
    LandingInput landing;
    landing.occupantSeats = squares[next++ & 4095];
    landing.moverSeat = static_cast<int>(next & 3);
    landing.safeSquare = (next & 7) == 0;
    benchmark::DoNotOptimize(ResolveLanding(landing));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Landing);

}  // namespace
}  // namespace zelmora
