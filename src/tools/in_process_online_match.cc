/*
 * Plays one online match inside the process. It creates a device per seat, attaches a trace to the
 * first device, gathers the devices, sets the match up and only then starts a driver for each seat
 * and plays on. The seats and colours of the match are filled in as the devices are made, so their
 * order is the seat order.
 */
#include "tools/in_process_online_match.h"

#include <memory>
#include <string>

#include "board/match_observer.h"
#include "core/config/game_enums.h"
#include "progress/avatar_db.h"
#include "tools/match_trace.h"
#include "tools/online/online_match_harness.h"
#include "tools/vs_computer_match.h"

namespace zelmora {

namespace {

// Each seat's driver draws from its own dice of fate, apart from the game's.
constexpr uint64_t kDriverSeedMix = 0x9E3779B97F4A7C15ull;
constexpr int kStake = 500;
// Indexed by seat, so a match can have at most four players.
constexpr MyGameColor kColors[] = {MyGameColor::Blue, MyGameColor::Red, MyGameColor::Yellow,
                                   MyGameColor::Green};

}  // namespace

MatchResult PlayInProcessOnlineMatch(const SimOptions& options, int game) {
  MatchResult result = NewMatchResult(options, game);
  OnlineMatchHarness world(options.frameSeconds, result.seed);
  world.SetTimeJumps(true);
  world.SetUnseen(true);
  HarnessMatch match;
  match.type = MyGameType::OnlineRandom;
  match.mode = options.mode;
  match.stake = kStake;
  for (int seat = 0; seat < options.players; ++seat) {
    // Multiplying by four keeps the values of neighbouring matches apart: seed 5 gives 20 to 23
    // and seed 6 starts at 24.
    auto& device = world.AddDevice("sim" + std::to_string(game) + "-" + std::to_string(seat),
                                   result.seed * 4 + static_cast<uint64_t>(seat));
    MakeUnattended(device.app());
    engine::AppContext::Scope scope(device.app());
    // Set on each device within its own scope; the simulator's avatars are loaded only when the
    // options bring none.
    AvatarDB::Instance().avatars = options.avatars ? *options.avatars : *LoadSimAvatars();
    match.seats.push_back({seat, 0, "Player " + std::to_string(seat + 1), 2000});
    match.colors.push_back(kColors[seat]);
  }
  auto& app = world.device(0).app();
  // The trace writes straight into result.trace. With a null target it still counts rolls and
  // checks the match.
  auto trace = std::make_shared<MatchTrace>(app.clock(), result.seed,
                                            options.trace ? &result.trace : nullptr);
  app.Set<MatchObserver>(trace);
  {
    engine::AppContext::Scope scope(app);
    match.first = app.random().Range(0, options.players);
  }
  // When the devices do not gather, the result goes back as it stands, with no match set up or
  // driven.
  if (!world.Gather(options.players)) return result;
  world.SetUpMatch(match);
  for (int seat = 0; seat < options.players; ++seat)
    world.Drive(seat, (result.seed ^ kDriverSeedMix) + static_cast<uint64_t>(seat));
  PlayOpenedMatches(world, *trace, options.limitSeconds, result);
  return result;
}

}  // namespace zelmora
