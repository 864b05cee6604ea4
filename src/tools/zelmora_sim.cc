// zelmora-sim: plays whole pass-and-play or computer matches on the
// headless engine and prints what happened; with --online, random online
// matches against a game server on the wall clock (see tools/online_sim.h). The summary on stdout
// (and the trace file) depend only on the options, never on --jobs; the rate goes to stderr.

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <map>

#include "tools/bench_signature.h"
#include "tools/level_match.h"
#include "tools/online_sim.h"
#include "tools/simulator.h"

namespace {

std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void RequestStop(int) {
  stopRequested.store(true);
}

// What the command line asks for: the options of the simulations and the
// texts and switches they are derived from.
struct CommandLine {
  zelmora::SimOptions sim;
  zelmora::OnlineSimOptions net;
  std::string mode = "classic", policy = "smart", type = "pass-play", tracePath;
  std::string kind = "random", privateRole = "host";
  std::string level = "normal";  // with --type vs-computer
  std::string levels;            // with --levels: computer levels on the pure rules
  bool online = false;
  bool benchSignature = false;
};

// Registers every option of zelmora-sim on `cli`, writing into `line`.
void AddOptions(CLI::App& cli, CommandLine& line) {
  zelmora::SimOptions& options = line.sim;
  zelmora::OnlineSimOptions& net = line.net;
  cli.add_option("--type", line.type,
                 "pass-play; vs-computer: one seat against computer players; online: "
                 "people only, one device a seat, on the in-process services")
      ->check(CLI::IsMember({"pass-play", "vs-computer", "online"}));
  cli.add_option("--games", options.games, "Matches to play (with --online, 0: no limit)")
      ->check(CLI::Range(0, 100000000));
  cli.add_option("--players", options.players, "Players per match")->check(CLI::Range(2, 4));
  cli.add_option("--mode", line.mode, "Board")->check(CLI::IsMember({"classic", "mini"}));
  cli.add_option("--seed", options.seed, "Seed of the first match; match i uses seed + i");
  cli.add_option("--trace", line.tracePath, "Write every match's trace as JSON Lines to this file");
  cli.add_option("--jobs", options.jobs, "Threads playing matches")->check(CLI::Range(1, 256));
  cli.add_option("--policy", line.policy, "How the players choose a pawn")
      ->check(CLI::IsMember({"first", "random", "smart"}));
  cli.add_option("--frame", options.frameSeconds, "Seconds of a frame")
      ->check(CLI::Range(0.001, 1.0));
  cli.add_option("--level", line.level,
                 "With --type vs-computer: the computer players' level (easy, normal, hard)")
      ->check(CLI::IsMember({"easy", "normal", "hard"}));
  cli.add_option("--levels", line.levels,
                 "Computer players of these levels, one a seat (e.g. hard,normal,normal,normal), "
                 "on the pure rules with a fair die");
  cli.add_flag("--online", line.online,
               "Random online matches on a game server, in real time (one device)");
  cli.add_option("--server", net.server,
                 "With --online: the game server, ws://HOST:PORT; none starts one in the process");
  cli.add_option("--data-dir", net.dataDir,
                 "With --online and no --server: the in-process server's folder "
                 "(default $XDG_DATA_HOME/zelmora)");
  cli.add_flag("--in-memory", net.inMemory,
               "With --online and no --server: the in-process server keeps nothing on disk");
  cli.add_option("--speed", net.speed,
                 "With --online: device seconds per real second (1 is real time)")
      ->check(CLI::Range(0.1, 100.0));
  cli.add_option("--stake", net.stake, "With --online: the stake of a match")
      ->check(CLI::Range(0, 1000000));
  cli.add_option("--start-at", net.startAtMs,
                 "With --online: wall clock (ms since the epoch) to wait for, once logged in, "
                 "before the first search");
  cli.add_option("--kind", line.kind,
                 "With --online: random, private (two devices by code) or computer")
      ->check(CLI::IsMember({"random", "private", "computer"}));
  cli.add_option("--private-role", line.privateRole,
                 "With --kind private: host (creates the rooms) or guest (joins them)")
      ->check(CLI::IsMember({"host", "guest"}));
  cli.add_option("--code-file", net.codeFile,
                 "With --kind private: the host writes each room's code here, the guest reads it");
  cli.add_option("--until-ms", net.untilMs,
                 "With --online: wall clock (ms since the epoch) after which no new search starts");
  cli.add_flag("--keep-going", net.keepGoing,
               "With --online: a match or search that fails is reported and the next one starts");
  cli.add_option("--log", net.logFile, "With --online: also write the device's log to this file");
  cli.add_flag("--bench-signature", line.benchSignature,
               "Play the fixed bench set and print its signature (a digest of the traces)");
}

// Plays the fixed bench set and prints its signature; 2 when a match of it
// did not finish.
int RunBenchSignature(const CommandLine& line) {
  const zelmora::BenchSignature signature = zelmora::ComputeBenchSignature(line.sim.jobs);
  std::fputs(
      fmt::format("bench signature: {} ({} matches, {} rolls)\n",
                  zelmora::FormatDigest(signature.digest), signature.matches, signature.rolls)
          .c_str(),
      stdout);
  return signature.unfinished > 0 ? 2 : 0;
}

// The level run: computer players of the given levels on the pure rules;
// 1 for a list that is not 2 … 4 levels.
int RunLevels(const CommandLine& line) {
  const auto levels = zelmora::ParseComputerLevels(line.levels);
  if (!levels) {
    std::fputs("zelmora-sim: --levels needs 2 to 4 of easy, normal, hard, comma-separated\n",
               stderr);
    return 1;
  }
  const auto board = line.mode == "mini" ? zelmora::BoardKind::Mini : zelmora::BoardKind::Classic;
  std::fputs(zelmora::RunLevelMatches(*levels, board, line.sim.games, line.sim.seed).c_str(),
             stdout);
  return 0;
}

// The online run: one device's matches against a game server, stopped by
// SIGTERM or SIGINT; 1 for options that do not fit, 2 when the run failed.
int RunOnline(const CLI::App& cli, CommandLine& line) {
  const zelmora::SimOptions& options = line.sim;
  zelmora::OnlineSimOptions& net = line.net;
  net.games = options.games;
  net.seed = options.seed;
  net.kind = line.kind == "private"    ? zelmora::OnlineSimKind::Private
             : line.kind == "computer" ? zelmora::OnlineSimKind::Computer
                                       : zelmora::OnlineSimKind::Random;
  net.privateHost = line.privateRole == "host";
  net.tracePath = line.tracePath;
  if (net.kind == zelmora::OnlineSimKind::Private && net.codeFile.empty()) {
    std::fputs("zelmora-sim: --kind private needs --code-file\n", stderr);
    return 1;
  }
  if (cli.count("--players")) net.players = options.players;
  // SIGTERM or SIGINT ends the run: the running match is given up and the
  // report still follows.
  net.stop = &stopRequested;
  std::signal(SIGTERM, RequestStop);
  std::signal(SIGINT, RequestStop);
  // Online defaults: the small board and 30 frames a second.
  if (cli.count("--mode")) net.mode = options.mode;
  if (cli.count("--frame")) net.frameSeconds = options.frameSeconds;
  const zelmora::OnlineSimReport report = zelmora::RunOnlineSimulation(net);
  std::fputs(report.Format().c_str(), stdout);
  std::fputs(report.FormatJson().c_str(), stdout);
  std::fflush(stdout);
  return report.error.empty() ? 0 : 2;
}

// The headless run: pass-and-play or computer matches, the summary on
// stdout, the rate on stderr and the trace in its file; 1 when the trace
// cannot be written, 2 when a match did not finish.
int RunMatches(const CommandLine& line) {
  const zelmora::SimOptions& options = line.sim;
  const std::string& tracePath = line.tracePath;
  std::ofstream trace;
  if (options.trace) {
    trace.open(tracePath, std::ios::binary | std::ios::trunc);
    if (!trace) {
      std::fprintf(stderr, "zelmora-sim: cannot write %s\n", tracePath.c_str());
      return 1;
    }
  }

  zelmora::SimSummary summary;
  const auto started = std::chrono::steady_clock::now();
  zelmora::RunSimulation(options, [&](zelmora::MatchResult& result) {
    summary.Add(result, options.players);
    if (options.trace) trace << result.trace;
    for (const std::string& what : result.disagreements)
      std::fprintf(stderr, "zelmora-sim: match %d: %s\n", result.game, what.c_str());
  });
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (options.trace) {
    trace.close();
    if (!trace) {
      std::fprintf(stderr, "zelmora-sim: writing %s failed\n", tracePath.c_str());
      return 1;
    }
  }
  std::fputs(summary.Format(options).c_str(), stdout);
  std::fflush(stdout);  // the summary first, then the rate
  std::fputs(fmt::format("matches per second: {:.1f} ({} in {:.2f} s wall, {} job{})\n",
                         wall > 0 ? summary.games / wall : 0.0, summary.games, wall, options.jobs,
                         options.jobs == 1 ? "" : "s")
                 .c_str(),
             stderr);
  return summary.unfinished > 0 ? 2 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"Plays pass-and-play or computer matches of Zelmora headless and summarises them."};
  CommandLine line;
  AddOptions(cli, line);
  CLI11_PARSE(cli, argc, argv);
  if (line.benchSignature) return RunBenchSignature(line);
  if (!line.levels.empty()) return RunLevels(line);
  zelmora::SimOptions& options = line.sim;
  if (options.games == 0 && !line.online) {
    std::fputs("zelmora-sim: --games 0 needs --online\n", stderr);
    return 1;
  }
  options.type = line.type == "vs-computer" ? zelmora::MyGameType::VsComputer
                 : line.type == "online"    ? zelmora::MyGameType::OnlineRandom
                                            : zelmora::MyGameType::PassNPlay;
  options.mode = line.mode == "mini" ? zelmora::MyGameMode::Mini : zelmora::MyGameMode::Classic;
  options.policy = *zelmora::ParsePlayPolicy(line.policy);
  options.level = zelmora::ComputerLevelOrNormal(line.level);
  options.trace = !line.tracePath.empty();
  return line.online ? RunOnline(cli, line) : RunMatches(line);
}
