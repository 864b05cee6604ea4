/*
 * Plays a run of online games on one simulated device and reports on it. RunOnlineSimulation uses
 * the server named in the options or starts an embedded one, logs in as a guest, lets SimRun play,
 * then copies the coins, write records and connection counts into the report. Failures to start or
 * log in come back in report.error with the rest left unfilled. Format and FormatJson work from
 * the report alone, so they can be called after the device and server are gone.
 */
#include "tools/online_sim.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/config/settings.h"
#include "server/embedded_server.h"
#include "tools/recording_backend.h"
#include "tools/sim_device.h"
#include "tools/sim_run.h"

namespace zelmora {

const char* ToString(OnlineSimKind kind) {
  switch (kind) {
    case OnlineSimKind::Random:
      return "random";
    case OnlineSimKind::Private:
      return "private";
    case OnlineSimKind::Computer:
      return "computer";
  }
  return "random";
}

OnlineSimReport RunOnlineSimulation(const OnlineSimOptions& options) {
  OnlineSimReport report;
  std::unique_ptr<server::EmbeddedServer> embedded;
  std::string address = options.server;
  if (address.empty()) {
    const Settings defaults;
    server::EmbeddedServerOptions serverOptions;
    serverOptions.data_dir = options.dataDir;
    serverOptions.in_memory = options.inMemory;
    serverOptions.title_id = defaults.backendTitleId;
    serverOptions.app_id = defaults.roomServiceAppId;
    try {
      embedded = std::make_unique<server::EmbeddedServer>(serverOptions);
    } catch (const std::exception& e) {
      report.error = std::string("the in-process server did not start: ") + e.what();
      return report;
    }
    address = embedded->Address();
  }
  report.server = embedded ? "in-process server " + address : address;

  {
    // The block ends the device's life before embedded->Stop(), so the client is gone while its
    // server still runs. The early return keeps that order too, since `embedded` was declared
    // first and is destroyed last.
    SimDevice device(options, address);
    if (!options.logFile.empty()) device.app().log().AddFileSink(options.logFile);
    device.Step();
    if (!device.headless().Tap("btnGuest") ||
        !device.RunUntil([&] { return device.InMenu(); }, 30)) {
      report.error = "the guest login did not reach the menu";
      return report;
    }
    report.playerId = device.PlayerId();
    // The wait comes after the login, so runs given the same start time begin playing together
    // however long each login took. Zero or less starts at once.
    if (options.startAtMs > 0) WaitForWallClock(device, options.startAtMs);
    SimRun(options, device, report).Play();
    report.storedCoins = device.ReadStoredCoins();
    const RecordingBackend::Log& writes = device.writes();
    // Each key gets its acknowledged state, and `later` gets the values still pending for it when
    // the run ended.
    for (const auto& [key, entry] : writes.keys) {
      AckedKey& out = report.acked[key];
      out = entry.state;
      for (const auto& pending : entry.pending) out.later.push_back(pending.second);
    }
    report.writesSent = writes.sent;
    report.writesAcked = writes.acked;
    report.writesFailed = writes.failed;
    report.disconnects = device.connection().disconnects;
    report.reconnects = device.connection().reconnects;
  }
  if (embedded) embedded->Stop();
  return report;
}

std::string OnlineSimReport::Format() const {
  std::string out = fmt::format("server: {}\nplayer: {}\n", server, playerId);
  int finished = 0;
  double wall = 0;
  std::map<int, int> places;
  for (size_t i = 0; i < games.size(); ++i) {
    const OnlineGameResult& game = games[i];
    if (game.finished) {
      ++finished;
      places[game.place] += 1;
    }
    wall += game.wallSeconds;
    out += fmt::format("game {}: {} seats, place {}, coins {} -> {}, {:.1f} s\n", i + 1, game.seats,
                       game.finished ? std::to_string(game.place) : "unfinished", game.coinsBefore,
                       game.coinsAfter, game.wallSeconds);
  }
  out += fmt::format("games: {} finished of {}\nplaces:", finished, games.size());
  for (const auto& [place, count] : places) out += fmt::format(" {}:{}", place, count);
  out += "\n";
  std::vector<double> answers;
  for (const OnlineGameResult& game : games)
    answers.insert(answers.end(), game.rollAnswerMs.begin(), game.rollAnswerMs.end());
  if (!answers.empty()) {
    std::sort(answers.begin(), answers.end());
    // Picks an element of the sorted list and does not average. For 10, 20, 30, 40 the median is
    // index 2, so 30, and p99 is index 3, so 40. The min keeps a share of 1 from reaching past the
    // end.
    const auto at = [&](double share) {
      return answers[std::min(answers.size() - 1, static_cast<size_t>(share * answers.size()))];
    };
    out += fmt::format("roll answers: {}, median {:.2f} ms, p99 {:.2f} ms, max {:.2f} ms\n",
                       answers.size(), at(0.5), at(0.99), answers.back());
  }
  if (!games.empty())
    out += fmt::format("coins: {} -> {}\n", games.front().coinsBefore, games.back().coinsAfter);
  out += fmt::format("stored coins: {}\n", storedCoins);
  // Unfinished games add their time but not to the count: three games of 60 s with two finished
  // give 2 * 60 / 180, printed as 0.67.
  if (wall > 0) out += fmt::format("matches per minute: {:.2f}\n", finished * 60 / wall);
  if (!error.empty()) out += "stopped: " + error + "\n";
  return out;
}

// Writes one line per game and a device line last, which is there even when no game was played.
// dump() without an indent keeps each object on a single line, so the prefixes are enough to pick
// them out of other output.
std::string OnlineSimReport::FormatJson() const {
  using nlohmann::json;
  std::string out;
  for (size_t i = 0; i < games.size(); ++i) {
    const OnlineGameResult& game = games[i];
    // A default json value is null; starting from an array makes a game without long gaps print []
    // instead. Each gap becomes an array of seconds, start and end.
    json gaps = json::array();
    for (const TurnGap& gap : game.longGaps) gaps.push_back({gap.seconds, gap.fromMs, gap.toMs});
    const json line = {{"player", playerId},
                       {"game", i + 1},
                       {"room", game.room},
                       {"seat_ids", game.seatIds},
                       {"kind", ToString(game.kind)},
                       {"seats", game.seats},
                       {"stake", game.stake},
                       {"stake_taken", game.stakeTaken},
                       {"place", game.place},
                       {"prize", game.prize},
                       {"finished", game.finished},
                       {"why", game.why},
                       {"coins_before", game.coinsBefore},
                       {"coins_after", game.coinsAfter},
                       {"start_ms", game.startMs},
                       {"end_ms", game.endMs},
                       {"device_seconds", game.deviceSeconds},
                       {"turns", game.turns},
                       {"longest_gap", game.longestGap},
                       {"long_gaps", gaps},
                       {"rejoins", game.rejoins}};
    out += "match-json: " + line.dump() + "\n";
  }
  json keys = json::object();
  // A key with no acknowledged write gets null, which keeps it apart from one whose acknowledged
  // value is an empty string.
  for (const auto& [key, entry] : acked)
    keys[key] = {{"acked", entry.acked ? json(entry.value) : json(nullptr)},
                 {"later", entry.later}};
  const json device = {{"player", playerId},
                       {"error", error},
                       {"searches_abandoned", searchesAbandoned},
                       {"disconnects", disconnects},
                       {"reconnects", reconnects},
                       {"writes_sent", writesSent},
                       {"writes_acked", writesAcked},
                       {"writes_failed", writesFailed},
                       {"stored_coins", storedCoins},
                       {"keys", keys}};
  out += "device-json: " + device.dump() + "\n";
  return out;
}

}  // namespace zelmora
