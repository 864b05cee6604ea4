/*
 * Plays whole matches on simulated devices and adds up their results. PlayMatch hands computer and
 * online matches to their own players and taps a pass-and-play match through the menus itself,
 * with a MatchTrace telling it when the match has ended. RunSimulation spreads the matches over
 * threads but delivers them in game order. SimSummary then counts them one by one, and its Format
 * turns the totals into text.
 */
#include "tools/simulator.h"

#include <fmt/format.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "board/match_observer.h"
#include "core/config/game_config.h"
#include "engine/app_context.h"
#include "engine/headless/headless_device.h"
#include "progress/avatar_db.h"
#include "tools/in_process_online_match.h"
#include "tools/match_trace.h"
#include "tools/pass_play_app.h"
#include "tools/vs_computer_match.h"

namespace zelmora {

namespace {

// The person's own dice of fate, apart from the game's.
constexpr uint64_t kPersonSeedMix = 0x9E3779B97F4A7C15ull;

// The small margin absorbs rounding: ten steps of 0.1 add up to slightly less than 1, and without
// it an eleventh frame would run.
void StepUntil(engine::headless::HeadlessDevice& device, double frame, double until) {
  while (device.app().clock().time() + 1e-9 < until) device.Step(frame);
}

}  // namespace

SimAvatars LoadSimAvatars() {
  // Nobody looks at a simulated match: named pictures without pixels serve,
  // as many as the art has.
  constexpr int kAvatars = 18;
  auto pictures = std::make_shared<std::vector<engine::Picture>>();
  // The names run from Avatar0 to Avatar17.
  for (int i = 0; i < kAvatars; ++i)
    pictures->push_back(engine::MakePicture("Avatar" + std::to_string(i), 0, 0));
  return pictures;
}

void MakeUnattended(engine::AppContext& app) {
  app.log().SetStderrLevel(engine::LogLevel::Error);
  // Nobody reads its log but on stderr, looks at it or listens to it.
  app.log().capture().SetLimit(0);
  app.SetUnseen(true);
  app.prefs().SetInt(std::string(GameConfig::MusicKey), 0);
  app.prefs().SetInt(std::string(GameConfig::SoundsKey), 0);
}

MatchResult NewMatchResult(const SimOptions& options, int game) {
  MatchResult result;
  result.game = game;
  result.seed = options.seed + static_cast<uint64_t>(game);
  return result;
}

MatchResult PlayMatch(const SimOptions& options, int game) {
  if (options.type == MyGameType::VsComputer) return PlayVsComputerMatch(options, game);
  if (options.type == MyGameType::OnlineRandom) return PlayInProcessOnlineMatch(options, game);
  // Declared before the device, because the trace the app holds may have a pointer to result.trace
  // and the result must outlive it.
  MatchResult result = NewMatchResult(options, game);
  engine::headless::HeadlessDevice device("sim" + std::to_string(game), result.seed);
  auto& app = device.app();
  // Entered before AvatarDB::Instance() is called and kept for the rest of the match.
  engine::AppContext::Scope scope(app);
  MakeUnattended(app);
  auto trace = std::make_shared<MatchTrace>(app.clock(), result.seed,
                                            options.trace ? &result.trace : nullptr);
  app.Set<MatchObserver>(trace);

  // RunSimulation fills the avatars in for the whole run; a direct call without them makes its own
  // set here.
  AvatarDB::Instance().avatars = options.avatars ? *options.avatars : *LoadSimAvatars();
  BuildPassPlayApp(app.scene());
  app.scene().CreateChild("Person").AddComponent<PersonDriver>(options.policy,
                                                               result.seed ^ kPersonSeedMix);
  const double frame = options.frameSeconds;
  device.Step(frame);
  device.Tap("MainMenu/BtnPassPlay");
  device.Step(frame);
  device.Tap("PassPlay/Panel/Players" + std::to_string(options.players));
  if (options.mode == MyGameMode::Mini) device.Tap("PassPlay/Panel/BtnMini");
  // Read just before the start tap, so the time spent in the menus is left out.
  const double start = app.clock().time();
  device.Tap("PassPlay/Panel/BtnStart");

  const double limit = start + options.limitSeconds;
  // Nothing a frame left out could end the match, so the trace only needs
  // looking at after frames that ran.
  while (!trace->ended() && app.clock().time() < limit) device.StepToNextEvent(frame, limit);
  // Let the finish window's own frame run, as a player would see it.
  StepUntil(device, frame, app.clock().time() + frame);

  // False when the limit came first; the rolls, order and time below then describe the match as
  // far as it got.
  result.finished = trace->ended();
  result.rolls = trace->rolls();
  result.disagreements = trace->disagreements();
  result.seconds = app.clock().time() - start;
  result.order = trace->order();
  return result;
}

void RunSimulation(SimOptions options, const std::function<void(MatchResult&)>& sink) {
  // Done once before any thread starts, so the matches share one set; the options are a copy, so
  // the caller's stay unchanged.
  if (!options.avatars) options.avatars = LoadSimAvatars();
  // Eight jobs for three games become three, and zero jobs or zero games still give one.
  const int jobs = std::max(1, std::min(options.jobs, options.games));
  if (jobs == 1) {
    for (int game = 0; game < options.games; ++game) {
      MatchResult result = PlayMatch(options, game);
      sink(result);
    }
    return;
  }
  std::vector<std::optional<MatchResult>> done(options.games);
  std::mutex mutex;
  std::condition_variable ready;
  std::atomic<int> next{0};
  std::vector<std::thread> workers;
  for (int worker = 0; worker < jobs; ++worker) {
    workers.emplace_back([&] {
      // Each thread claims the next number atomically, so no game is played twice; a thread ends
      // when its number is past the last game.
      for (int game = next++; game < options.games; game = next++) {
        MatchResult result = PlayMatch(options, game);
        // Locked only after the match is played, so the threads hold each other up just for the
        // hand-over.
        std::lock_guard lock(mutex);
        done[game] = std::move(result);
        ready.notify_all();
      }
    });
  }
  for (int game = 0; game < options.games; ++game) {
    std::optional<MatchResult> result;
    {
      std::unique_lock lock(mutex);
      // Game 0 is awaited even if game 1 is done already; early results stay in their slots until
      // their turn.
      ready.wait(lock, [&] { return done[game].has_value(); });
      result = std::move(done[game]);
      done[game].reset();
    }
    // Called without the lock, so a slow sink does not block the workers.
    sink(*result);
  }
  for (auto& worker : workers) worker.join();
}

void SimSummary::Add(const MatchResult& result, int players) {
  // The first result sizes the table, so later calls need the same number of players.
  if (places.empty()) places.assign(players, std::vector<int>(players, 0));
  ++games;
  rolls += result.rolls;
  seconds += result.seconds;
  // An unfinished match still counts towards games, rolls and seconds, but not towards the places.
  if (!result.finished) {
    ++unfinished;
    return;
  }
  for (size_t place = 0; place < result.order.size(); ++place) {
    const int seat = result.order[place];
    // An order of 2, 0, 1 raises places[2][0], places[0][1] and places[1][2].
    if (seat >= 0 && seat < players && static_cast<int>(place) < players) ++places[seat][place];
  }
}

std::string SimSummary::Format(const SimOptions& options) const {
  // Indexed by the number of the PlayPolicy value, so the order here has to match the enum.
  static constexpr const char* kPolicies[] = {"first", "random", "smart"};
  std::string out;
  // Keeps the means at 0 instead of dividing by zero when no match was added.
  const double n = games > 0 ? games : 1;
  if (options.type != MyGameType::PassNPlay)
    fmt::format_to(std::back_inserter(out), "type: {}\n", ToString(options.type));
  if (options.type == MyGameType::VsComputer)
    fmt::format_to(std::back_inserter(out), "level: {}\n", ComputerLevelName(options.level));
  fmt::format_to(std::back_inserter(out),
                 "games: {}\nplayers: {}\nmode: {}\npolicy: {}\nseed: {}\nframe: {} s\n", games,
                 options.players, ToString(options.mode),
                 kPolicies[static_cast<int>(options.policy)], options.seed, options.frameSeconds);
  if (unfinished > 0) fmt::format_to(std::back_inserter(out), "unfinished: {}\n", unfinished);
  fmt::format_to(std::back_inserter(out), "mean rolls: {:.1f}\nmean simulated duration: {:.1f} s\n",
                 rolls / n, seconds / n);
  out += "finishing places by seat:";
  for (int place = 1; place <= options.players; ++place)
    fmt::format_to(std::back_inserter(out), " {:>6}", fmt::format("#{}", place));
  out += '\n';
  for (size_t seat = 0; seat < places.size(); ++seat) {
    fmt::format_to(std::back_inserter(out), "  seat {}:                 ", seat);
    for (int count : places[seat]) fmt::format_to(std::back_inserter(out), " {:>6}", count);
    out += '\n';
  }
  return out;
}

}  // namespace zelmora
