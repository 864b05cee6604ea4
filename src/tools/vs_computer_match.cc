#include "tools/vs_computer_match.h"

#include <memory>
#include <string>

#include "board/match_observer.h"
#include "core/config/game_config.h"
#include "core/game_manager.h"
#include "match/online/online_turn_controller.h"
#include "progress/avatar_db.h"
#include "rules/bot_script.h"
#include "tools/match_trace.h"
#include "tools/online/online_match_harness.h"
#include "tools/online/online_seat_driver.h"

namespace zelmora {

namespace {

// The person's own dice of fate, apart from the game's.
constexpr uint64_t kPersonSeedMix = 0x9E3779B97F4A7C15ull;
constexpr int kStake = 500;

SeatPolicy SeatPolicyOf(PlayPolicy policy) {
  switch (policy) {
    case PlayPolicy::First:
      return SeatPolicy::First;
    case PlayPolicy::Random:
      return SeatPolicy::Random;
    case PlayPolicy::Smart:
      break;
  }
  return SeatPolicy::Smart;
}

}  // namespace

void PlayOpenedMatches(OnlineMatchHarness& world, const MatchTrace& trace, double limitSeconds,
                       MatchResult& result) {
  const double start = world.now();
  world.OpenMatches();
  world.RunUntil([&] { return trace.ended(); }, limitSeconds);
  // Let the finish window's own frame run, as a player would see it.
  world.Step();

  result.finished = trace.ended();
  result.rolls = trace.rolls();
  result.disagreements = trace.disagreements();
  result.seconds = world.now() - start;
  result.order = trace.order();
}

MatchResult PlayVsComputerMatch(const SimOptions& options, int game) {
  MatchResult result = NewMatchResult(options, game);
  OnlineMatchHarness world(options.frameSeconds, result.seed);
  // Nothing a frame left out could end a step of the match early.
  world.SetTimeJumps(true);
  // Nobody looks at it: no pictures drawn, from the scene's start.
  world.SetUnseen(true);
  auto& device = world.AddDevice("sim" + std::to_string(game), result.seed);
  auto& app = device.app();
  MakeUnattended(app);
  auto trace = std::make_shared<MatchTrace>(app.clock(), result.seed,
                                            options.trace ? &result.trace : nullptr);
  app.Set<MatchObserver>(trace);

  HarnessMatch match;
  match.type = MyGameType::VsComputer;
  match.mode = options.mode;
  match.stake = kStake;
  match.level = options.level;
  match.seats.push_back({0, 0, "Player"});
  for (int slot = 0; slot + 1 < options.players; ++slot)
    match.seats.push_back({-1, slot, "Computer " + std::to_string(slot + 1), 1000});
  {
    engine::AppContext::Scope scope(app);
    AvatarDB::Instance().avatars = options.avatars ? *options.avatars : *LoadSimAvatars();
    // The room's creator makes the script (no think times in a computer
    // match) and draws the first player, as the computer-match room does.
    BotScriptGenerator generator;
    const auto parsed =
        ParseBotScript(generator.Generate(false, GameManager::Instance().playerTime, app.random()));
    if (parsed.script) {
      match.botDiceValues = parsed.script->diceValues;
      match.botDelays = parsed.script->delays;
    }
    match.first = app.random().Range(0, options.players);
  }
  if (!world.Gather(options.players, false)) return result;
  world.SetUpMatch(match);
  {
    engine::AppContext::Scope scope(app);
    app.scene().CreateChild("Person").AddComponent<OnlineSeatDriver>(SeatPolicyOf(options.policy),
                                                                     result.seed ^ kPersonSeedMix);
  }
  PlayOpenedMatches(world, *trace, options.limitSeconds, result);
  return result;
}

}  // namespace zelmora
