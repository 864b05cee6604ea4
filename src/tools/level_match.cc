/*
 * Plays matches between computer levels on a bare MatchState and tabulates the places.
 * PlayLevelMatch loops over turns until fewer than two seats are playing, RunLevelMatches repeats
 * it with consecutive seeds, and ParseComputerLevels turns a text list into the levels both take.
 * The die is driven by a generator seeded once per match.
 */
#include "tools/level_match.h"

#include <fmt/format.h>

#include <random>

#include "rules/computer_turns.h"

namespace zelmora {
namespace {

// More turns than any match has: a match still running is reported as such.
constexpr int kMaxTurns = 100000;

// One turn of the current seat, on a fair die; true when the seat finished.
bool PlayTurn(MatchState& state, ComputerLevel level, std::mt19937_64& random) {
  // Read before the turn is played, so the chooser keeps picking for the seat that began it.
  const int seat = state.current();
  std::uniform_int_distribution<int> die(1, 6);
  return PlayComputerTurnWith(
      state, [&] { return die(random); },
      [&](const std::vector<int>& pawns, int value, int) {
        return ChooseComputerMoveIn(state, seat, pawns, value, level);
      });
}

}  // namespace

std::vector<int> PlayLevelMatch(std::span<const ComputerLevel> levels, BoardKind board,
                                uint64_t seed) {
  MatchSetup setup;
  setup.board = board;
  for (size_t i = 0; i < levels.size(); ++i)
    setup.seats.push_back({"_BOT" + std::to_string(i), SeatKind::Computer, static_cast<int>(i)});
  MatchState state(setup);
  std::mt19937_64 random(seed);
  for (int turns = 0; turns < kMaxTurns && state.PlayingCount() >= 2; ++turns) {
    const int seat = state.current();
    // A seat that finished gets no TurnEndEvent of its own; the loop goes on with whichever seat
    // the state then names. Otherwise the turn must be ended here, or the same seat would play
    // again.
    if (PlayTurn(state, levels[seat], random)) continue;
    if (state.PlayingCount() >= 2) state.Apply(TurnEndEvent{seat});
  }
  // Two or more seats still playing means the turn limit was reached. The empty order is how
  // RunLevelMatches recognises an unfinished match.
  if (state.PlayingCount() >= 2) return {};
  std::vector<int> order = state.finishingOrder();
  // At most one seat is left here and takes the last place: a finishing order of 2, 0, 3 becomes
  // 2, 0, 3, 1.
  for (int seat = 0; seat < state.seatCount(); ++seat)
    if (state.Playing(seat)) order.push_back(seat);
  return order;
}

std::optional<std::vector<ComputerLevel>> ParseComputerLevels(std::string_view list) {
  std::vector<ComputerLevel> levels;
  for (;;) {
    const size_t comma = list.find(',');
    // Without a comma the count is npos, so substr takes the whole rest. "hard,normal" yields
    // "hard", then drops five characters and yields "normal".
    const auto level = ParseComputerLevel(list.substr(0, comma));
    if (!level) return std::nullopt;
    levels.push_back(*level);
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  if (levels.size() < 2 || levels.size() > Board::kSeats) return std::nullopt;
  return levels;
}

std::string RunLevelMatches(std::span<const ComputerLevel> levels, BoardKind board, int games,
                            uint64_t seed) {
  const size_t seats = levels.size();
  // Indexed as places[seat][place], both from 0; the printed place headings start at 1.
  std::vector<std::vector<int>> places(seats, std::vector<int>(seats, 0));
  int unfinished = 0;
  for (int game = 0; game < games; ++game) {
    const std::vector<int> order = PlayLevelMatch(levels, board, seed + game);
    if (order.size() != seats) {
      ++unfinished;
      continue;
    }
    for (size_t place = 0; place < seats; ++place) ++places[order[place]][place];
  }
  std::string out =
      fmt::format("level matches: {} ({} unfinished)\nplaces by seat:", games, unfinished);
  for (size_t place = 1; place <= seats; ++place)
    fmt::format_to(std::back_inserter(out), " {:>6}", place);
  out += "   first\n";
  for (size_t seat = 0; seat < seats; ++seat) {
    fmt::format_to(std::back_inserter(out), "  seat {} {:<6}", seat,
                   ComputerLevelName(levels[seat]));
    for (const int count : places[seat]) fmt::format_to(std::back_inserter(out), " {:>6}", count);
    // The share is taken over all games, unfinished ones included: 4 first places in 10 games with
    // 2 unfinished print 40.0%, not 50.0%.
    fmt::format_to(std::back_inserter(out), "  {:5.1f}%\n",
                   games > 0 ? 100.0 * places[seat][0] / games : 0.0);
  }
  return out;
}

}  // namespace zelmora
