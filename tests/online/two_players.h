#pragma once
// Two people on two devices in one random four-player Mini match with two
// computer seats, and what they saw: the board at every turn start.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "../online_match/online_match_fixture.h"
#include "board/match_observer.h"
#include "match/online/online_turn_controller.h"
#include "online_world.h"

namespace zelmora::testing {

// The board at every turn start of one device, and the moves and passes it
// made or saw, by seat.
class TurnBoards : public MatchObserver {
 public:
  explicit TurnBoards(OnlineDevice& device) : device_(device) {}
  void OnTurn(int) override {
    if (OnlineTurnController* game = Match(device_)) boards.push_back(ReadBoard(*game));
  }
  void OnMove(int seat, int, int, int) override { ++moves[seat]; }
  void OnPass(int seat, PassReason) override { ++passes[seat]; }
  std::vector<BoardState> boards;
  std::map<int, int> moves, passes;

 private:
  OnlineDevice& device_;
};

struct Players {
  OnlineWorld world;
  OnlineDevice& a = world.AddDevice("a", 71, "unused", AppWithMatch(171));
  OnlineDevice& b = world.AddDevice("b", 72, "unused", AppWithMatch(172));
  std::shared_ptr<TurnBoards> turnsA = std::make_shared<TurnBoards>(a);
  std::shared_ptr<TurnBoards> turnsB = std::make_shared<TurnBoards>(b);
  int startA = 0, startB = 0;
  // Events each device received once its match was up.
  EventLog eventsA, eventsB;

  // Both log in as guests and meet in a random four-player Mini match with
  // two computer seats.
  void StartMatch() {
    world.Step();
    ASSERT_TRUE(a.Tap("btnGuest"));
    ASSERT_TRUE(b.Tap("btnGuest"));
    ASSERT_TRUE(world.RunUntil([&] { return a.InMenu() && b.InMenu(); }, 15));
    startA = a.gm().myPlayerData->GetCoins();
    startB = b.gm().myPlayerData->GetCoins();
    a.app().Set<MatchObserver>(turnsA);
    b.app().Set<MatchObserver>(turnsB);
    // b asks first: he creates the room and is its master, so his drop
    // hands the role to a during the match.
    ASSERT_TRUE(AskForRandomMiniMatch(world, {&b, &a}));
    ASSERT_TRUE(world.RunUntil(
        [&] {
          return Match(a) && Match(b) && Match(a)->AllPlayersReady && Match(b)->AllPlayersReady;
        },
        20));
    a.rooms().AddListener(&eventsA);
    b.rooms().AddListener(&eventsB);
  }

  int SeatOfB() { return Match(a)->GetPlayerPosition(b.online()->BackendPlayerId); }

  // Runs until b, dropped, is back in the room and rebuilds its board; the
  // number of b's turns before that, or nothing when it took over 20 s.
  std::optional<size_t> RunUntilBRebuilds() {
    size_t turns = 0;
    const bool rebuilt = world.RunUntil(
        [&] {
          if (b.Logged("Rejoined the room: rebuilding")) return true;
          turns = turnsB->boards.size();
          return false;
        },
        20);
    if (!rebuilt) return std::nullopt;
    return turns;
  }
};

// From turn `from` of one device on, every turn of it (`boards`) starts on
// a board the other device had at a turn start (`others`), in the same order.
inline void ExpectSameTurnsFrom(const std::vector<BoardState>& boards,
                                const std::vector<BoardState>& others, size_t from) {
  ASSERT_GT(boards.size(), from + 10);
  size_t at = 0;
  for (size_t i = from; i < boards.size(); ++i) {
    auto found = std::find(others.begin() + static_cast<long>(at), others.end(), boards[i]);
    ASSERT_NE(found, others.end()) << "turn " << i << ": " << Describe(boards[i]);
    at = static_cast<size_t>(found - others.begin());
  }
}

}  // namespace zelmora::testing
