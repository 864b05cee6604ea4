#pragma once
// `zelmora-sim --online`: one headless device with the network clients
// plays random online matches against whoever else is searching and the
// computer seats that fill the room, through the real login, waiting room,
// board and finish window, against a game server (a configured one, or one
// started inside the process).
//
// Time: the network is real, so the device's frames run on the wall clock.
// Each frame advances the device by `frameSeconds` and then sleeps until
// `frameSeconds / speed` of real time has passed since the previous frame;
// a device that falls behind does not burst to catch up, so its clock only
// ever runs slower than asked, never faster. `speed` applies only while a
// board is open: in the menu and the waiting room the device runs in real
// time, so the five device seconds before computers fill a room remain five
// real seconds for another device to join. On the board a higher speed is
// safe as long as a loopback round trip stays short beside the players'
// and computers' waits (tenths of device seconds).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/config/game_enums.h"

namespace zelmora {

struct OnlineSimOptions {
  // "ws://HOST:PORT"; empty starts a server in the process.
  std::string server;
  // The in-process server's folder; empty: its default data folder.
  std::string dataDir;
  // The in-process server keeps nothing on disk.
  bool inMemory = false;
  int games = 1;
  // Seeds the device: its guest identity and its seat driver.
  uint64_t seed = 1;
  MyGameMode mode = MyGameMode::Mini;
  int stake = 500;
  double frameSeconds = 1.0 / 30;
  double speed = 1;  // while a board is open
  // Wall clock (ms since the epoch) before which the first search does not
  // start, so that devices started together search in a known order.
  int64_t startAtMs = 0;
  // Device seconds one match may take before it counts as unfinished.
  double matchLimitSeconds = 3 * 3600;
};

struct OnlineGameResult {
  bool finished = false;
  int place = 0;  // 1 = first; 0 when unfinished
  int seats = 0;
  int coinsBefore = 0;
  int coinsAfter = 0;
  double wallSeconds = 0;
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

  std::string Format() const;
};

OnlineSimReport RunOnlineSimulation(const OnlineSimOptions& options);

}  // namespace zelmora
