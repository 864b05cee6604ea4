#pragma once
// `zelmora-sim --online`: one headless device with the network clients
// plays random online matches against whoever else is searching and the
// computer seats that fill the room, through the real login, waiting room,
// board and finish window, against a game server (a configured one, or one
// started inside the process).
//
// Time: the network is real, so the device's frames run on the wall clock.
// Each frame advances the device by `frameSeconds` and then sleeps until
// `frameSeconds / speed` of real time has passed since the previous frame.
// A device that wakes late makes up at most 50 ms of real time by running
// frames back to back, so devices on a busy machine keep one pace (their
// clocks time each other's turns); one further behind (stopped, starved)
// goes on from where it is instead of bursting. `speed` applies only while a
// board is open: in the menu and the waiting room the device runs in real
// time, so the five device seconds before computers fill a room remain five
// real seconds for another device to join. On the board a higher speed is
// safe as long as a loopback round trip stays short beside the players'
// and computers' waits (tenths of device seconds).

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/config/game_enums.h"

namespace zelmora {

// Which match a device looks for: a random room (filled by computers after
// five seconds), a private room of two by its code, or a computer room.
enum class OnlineSimKind { Random, Private, Computer };
const char* ToString(OnlineSimKind kind);

struct OnlineSimOptions {
  // "ws://HOST:PORT"; empty starts a server in the process.
  std::string server;
  // The in-process server's folder; empty: its default data folder.
  std::string dataDir;
  // The in-process server keeps nothing on disk.
  bool inMemory = false;
  // Every line of the device's log also goes to this file.
  std::string logFile;
  // Each match's trace, as the device saw it (the simulator's JSON Lines
  // trace format, as the server's match journal writes it), is appended to
  // this file once the match is over; empty: none.
  std::string tracePath;
  // Matches to play; 0: no limit (until `untilMs` or `stop`).
  int games = 1;
  OnlineSimKind kind = OnlineSimKind::Random;
  // Seats of a random or computer room (a private room has two).
  int players = 4;
  // Private rooms: the host creates each room and writes its 8-digit code
  // to `codeFile`; the other device joins the room named by the code there.
  bool privateHost = true;
  std::string codeFile;
  // Seeds the device: its guest identity and its seat driver.
  uint64_t seed = 1;
  MyGameMode mode = MyGameMode::Mini;
  int stake = 500;
  double frameSeconds = 1.0 / 30;
  double speed = 1;  // while a board is open
  // Wall clock (ms since the epoch) before which the first search does not
  // start, so that devices started together search in a known order.
  int64_t startAtMs = 0;
  // Wall clock (ms since the epoch) after which no new search starts; 0: none.
  int64_t untilMs = 0;
  // A match, search or failure that ends early is reported and the device
  // goes on with the next search instead of stopping the run.
  bool keepGoing = false;
  // Wall seconds a device may be out of its match's room before it gives the
  // match up (longer than the game's own rejoin attempts).
  double abandonAfterSeconds = 45;
  // Set (from a signal handler) to end the run: a running match or search is
  // given up and the report follows.
  const std::atomic<bool>* stop = nullptr;
  // Device seconds one match may take before it counts as unfinished.
  double matchLimitSeconds = 3 * 3600;
};

// One gap between two turn starts or rolls longer than the turn clock: its
// device seconds and the wall clock (ms since the epoch) it began and ended.
struct TurnGap {
  double seconds = 0;
  int64_t fromMs = 0;
  int64_t toMs = 0;
};

struct OnlineGameResult {
  bool finished = false;
  int place = 0;  // 1 = first; 0 when unfinished
  int seats = 0;
  int coinsBefore = 0;
  int coinsAfter = 0;
  double wallSeconds = 0;
  // The room and its seats (player ids, sorted), so reports of several
  // devices can be grouped by match.
  std::string room;
  std::vector<std::string> seatIds;
  OnlineSimKind kind = OnlineSimKind::Random;
  int stake = 0;
  // Coins the match's set-up showed taken (the server takes them), and what
  // it paid (the earnings it added, as read back from the server).
  int stakeTaken = 0;
  int prize = 0;
  // "finish window", or why the device gave the match up.
  std::string why;
  int64_t startMs = 0;
  int64_t endMs = 0;
  // Device seconds from the match view's opening to its end.
  double deviceSeconds = 0;
  int turns = 0;
  // The longest time without a turn start or a roll, in device seconds.
  double longestGap = 0;
  std::vector<TurnGap> longGaps;
  // Wall milliseconds from each of the device's roll requests to its answer.
  std::vector<double> rollAnswerMs;
  // Times the device came back into this match's room after losing it.
  int rejoins = 0;
};

// What the backend answered for one data key: the last acknowledged value,
// and the values written after it that were not (or not yet) acknowledged,
// any of which the store may hold instead.
struct AckedKey {
  bool acked = false;
  std::string value;
  std::vector<std::string> later;
};

struct OnlineSimReport {
  std::string server;
  std::string playerId;
  std::vector<OnlineGameResult> games;
  // The backend's stored coins after the last game, read back from the
  // server once every earlier write was answered; −1 when not read.
  int storedCoins = -1;
  // Why the run stopped early; empty when it did not.
  std::string error;
  // Searches given up before a match started, by reason.
  std::map<std::string, int> searchesAbandoned;
  // Room connection: losses by cause, and connections made again after one.
  std::map<std::string, int> disconnects;
  int reconnects = 0;
  std::map<std::string, AckedKey> acked;
  int writesSent = 0;
  int writesAcked = 0;
  int writesFailed = 0;

  std::string Format() const;
  // One JSON object per line: "match-json: {...}" per game, then
  // "device-json: {...}" with the counters and the acknowledged values.
  std::string FormatJson() const;
};

OnlineSimReport RunOnlineSimulation(const OnlineSimOptions& options);

}  // namespace zelmora
