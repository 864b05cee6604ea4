#pragma once
// Whole pass-and-play matches on headless devices, played through the real
// screens by PersonDriver: the simulator behind zelmora-sim and the tests.
// Match i of a run with seed S is played on a device seeded with S + i, so
// it is the same match whichever thread plays it and however many run.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <memory>

#include "core/config/game_enums.h"
#include "engine/picture.h"
#include "rules/computer_level.h"
#include "tools/person_driver.h"

namespace zelmora {

// The avatar pictures the seats wear, read once and shared by every device
// of a run (pictures never change once made).
using SimAvatars = std::shared_ptr<const std::vector<engine::Picture>>;
// Named placeholders, one per avatar of the art.
SimAvatars LoadSimAvatars();

namespace engine {
class AppContext;
}

// Sets a simulated device up for nobody: its log only on stderr and only
// errors, no log capture, no pictures, no music and no sounds.
void MakeUnattended(engine::AppContext& app);

struct SimOptions {
  // PassNPlay, VsComputer: one seat played by the person, the others by
  // computer players, on the in-process services, or OnlineRandom: people
  // only, one device per seat, on the in-process services.
  MyGameType type = MyGameType::PassNPlay;
  int games = 1;
  int players = 4;  // 2 … 4
  MyGameMode mode = MyGameMode::Classic;
  uint64_t seed = 1;
  bool trace = false;  // keep each match's trace lines
  int jobs = 1;        // threads, each playing whole matches on its own devices
  PlayPolicy policy = PlayPolicy::Smart;
  // VsComputer: the level the set-up chose for the computer seats.
  ComputerLevel level = ComputerLevel::Normal;
  // Seconds of a frame. Every wait of the rules (0.1 s start, 0.3 s steps,
  // 0.5 s base moves, 0.6 s roll, 1 s pass, 15 s and 20 s of the clock) is a
  // whole number of 0.1 s frames, and the person's waits are tenths too.
  double frameSeconds = 0.1;
  // A match still running after this much simulated time is given up.
  double limitSeconds = 6 * 3600;
  // Read by RunSimulation when not given.
  SimAvatars avatars;
};

struct MatchResult {
  int game = 0;
  uint64_t seed = 0;
  bool finished = false;
  int rolls = 0;
  double seconds = 0;      // simulated, from the start tap to the finish window
  std::vector<int> order;  // seats in finishing order
  std::string trace;       // JSON Lines, when asked for
  // What the board did that the match state refused or has otherwise.
  std::vector<std::string> disagreements;
};

// Match `game` of a run before it is played: its number and its seed.
MatchResult NewMatchResult(const SimOptions& options, int game);

// Plays match `game` of a run from the main menu to the finish window.
MatchResult PlayMatch(const SimOptions& options, int game);

// Plays every match of the run on `options.jobs` threads and hands each
// result to `sink` in game order, on the calling thread.
void RunSimulation(SimOptions options, const std::function<void(MatchResult&)>& sink);

// Totals of a run for its summary.
struct SimSummary {
  int games = 0;
  int unfinished = 0;
  long long rolls = 0;
  double seconds = 0;
  // places[seat][place − 1]: how often the seat finished in that place.
  std::vector<std::vector<int>> places;

  void Add(const MatchResult& result, int players);
  // The summary text: games, mean rolls, mean simulated duration and the
  // finishing places by seat. The same run always gives the same text.
  std::string Format(const SimOptions& options) const;
};

}  // namespace zelmora
