// zelmora-dice: rolls the server's dice the way matches do (a fresh die per
// seat and match, the computer seats' script per computer match) and prints
// the statistics GET /stats/dice would answer, so the dice can be checked
// over millions of rolls.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "referee/dice_stats.h"
#include "referee/room_dice.h"

int main(int argc, char** argv) {
  using namespace zelmora;
  CLI::App app{"Rolls the server's dice and prints their statistics."};
  int64_t rolls = 10'000'000;
  int seats = 4;
  int perSeat = 40;
  uint64_t seed = 1;
  app.add_option("--rolls", rolls, "human rolls in all");
  app.add_option("--seats", seats, "human seats per match")->check(CLI::Range(1, 4));
  app.add_option("--rolls-per-seat", perSeat, "rolls of each seat in one match")
      ->check(CLI::Range(1, 100000));
  app.add_option("--seed", seed, "the server's seed");
  CLI11_PARSE(app, argc, argv);

  referee::DiceStats stats;
  const services::RoomKind kinds[] = {services::RoomKind::Random, services::RoomKind::Private,
                                      services::RoomKind::Computer};
  int64_t done = 0;
  for (uint64_t match = 0; done < rolls; ++match) {
    const services::RoomKind kind = kinds[match % 3];
    referee::RoomDice dice(seed * 1'000'003 + match, kind, stats);
    if (kind == services::RoomKind::Computer) dice.ScriptValues();
    for (int r = 0; r < perSeat && done < rolls; ++r)
      for (int s = 0; s < seats && done < rolls; ++s, ++done) dice.Roll(s);
  }
  std::puts(nlohmann::json::parse(stats.Report()).dump(2).c_str());
  return 0;
}
